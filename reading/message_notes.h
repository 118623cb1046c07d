// What a packet told of its messages beyond the area file's record: the
// board's message number (a reply's reference to the message it answers)
// and the character set the text came in. The area file keeps neither, and
// its layout stays as every version reads it; so the notes of every area
// go into one file beside the area files in the work directory (one file,
// not one an area: a packet of thousands of conferences would otherwise
// cost a second file each), written as the import ends its storing, read
// when a message needs them.
//
// MESSAGES.NTS: entries back to back, each area's in the order of the
// records they note, only for messages with something to note
// (little-endian):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     the area's number, as its area file is named
//   4       4     offset of the message's record in the area file
//   8       4     the board's number of the message, signed; 0 none
//   12      1+n   the character set the text came in, counted string;
//                 empty: code page 437, as stored
//
// Damage: an entry cut short by the end of the file ends the walk.
#pragma once

#include <cstdint>
#include <string>

#include "reading/area_file.h"

namespace kestrune {

constexpr const char* kMessageNotesFileName = "MESSAGES.NTS";
constexpr int kNoteAreaOffset = 0;
constexpr int kNoteRecordOffset = 4;
constexpr int kNoteNumberOffset = 8;
constexpr int kNoteCharsetOffset = 12;

struct MessageNote {
  std::int32_t number = 0;
  std::string charset;
};

// Notes the stored message whose record starts at recordOffset of its area
// file; kept in memory until writeMessageNotes.
void keepMessageNote(std::int32_t areaNumber, std::int64_t recordOffset, const MessageHeader& header);
// Appends the notes kept to MESSAGES.NTS; false when they could not be
// written whole. The notes kept are gone either way.
bool writeMessageNotes();
// The notes of the record at recordOffset of the area's file; false (out
// empty) when there are none.
bool messageNoteAt(std::int32_t areaNumber, std::int32_t recordOffset, MessageNote& out);
// The same for the message at a position of the loaded area's list.
bool messageNoteOf(std::int32_t position, MessageNote& out);

}  // namespace kestrune
