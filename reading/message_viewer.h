// The message viewer, where the loaded packet is read: the header of the
// current message above a 20-line window onto its decoded text, stepping
// through messages and areas, the indexes, Locate, Export, the information
// box, the decoding switches and the retrieval marks.
#pragma once

#include <cstdint>
#include <string>

#include "reading/archive.h"
#include "reading/area_file.h"

namespace kestrune {

constexpr int kViewerRows = 20;
// Messages longer than this say "Extracting Message..." while they decode.
constexpr std::int32_t kLongRecordLength = 15000;

// The header's display strings: "12/3/1998" (no leading zeros), "09:05 pm".
std::string shownDate(std::uint16_t packedDate);
std::string shownTime(std::uint16_t packedTime);

// The screen of MenuId 2: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void messageViewer(int& menuId);

// Loads and shows the message at currentMessage.
void loadCurrentMessage();
// The box with everything known of the current message; waits for "OK".
void showMessageInformation();
// Shows an archived message read-only in the "Archive" area the next time
// the viewer opens, until it is left or a step or index moves on; replies
// answer it when ofLoadedBoard, else the packet's own message.
void showArchivedMessage(const ArchivedMessage& message, bool ofLoadedBoard);
// The message the reply side answers and quotes: the one the viewer showed
// last, an archived one of the loaded board too, with the board's number of
// it. False when there is none.
bool viewedMessage(MessageHeader& out);
// Decodes that message into the working header and decodedText.
void decodeViewedMessage();

}  // namespace kestrune
