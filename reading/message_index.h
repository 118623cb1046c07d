// The message index: the list of the current area's messages, in which the
// user moves the current message, steps into the neighbouring areas, picks
// another area and marks summary entries for retrieval.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// Row text of the message at list position: the retrieval mark (a check
// mark, "-" for text not in the packet), the position + 1 right-aligned to
// cell 5, a bullet in cell 7 when unread, the subject from cell 8.
std::string messageRowText(std::int32_t position, std::uint16_t status, const std::string& subject,
                           bool unread = false);
constexpr char kGlyphUnread = '\x07';

// Runs the list; R marks the current message read or unread. On return currentMessage and currentArea hold the user's
// choice, or what they were at entry when the user cancelled.
void messageIndex();

// toggleRetrievalMarks, saying when the change could not be written.
void toggleRetrievalMarksSaid(bool allMessages);

}  // namespace kestrune
