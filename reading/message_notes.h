// What a packet told of its messages beyond the area file's record: the
// board's message number (a reply's reference to the message it answers)
// and the character set the text came in. The area file keeps neither, and
// its layout stays as every version reads it; so each area with such notes
// has a file beside its area file in the work directory, written as the
// import stores the messages, read when a message needs them.
//
// The notes of area n: the hexadecimal digits of n (as its area file) and
// ".NTS". Entries back to back, in the order of the records they note,
// only for messages with something to note (little-endian):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     offset of the message's record in the area file
//   4       4     the board's number of the message, signed; 0 none
//   8       1+n   the character set the text came in, counted string;
//                 empty: code page 437, as stored
//
// Damage: an entry cut short by the end of the file ends the walk.
#pragma once

#include <cstdint>
#include <string>

#include "reading/area_file.h"

namespace kestrune {

constexpr int kNoteRecordOffset = 0;
constexpr int kNoteNumberOffset = 4;
constexpr int kNoteCharsetOffset = 8;

struct MessageNote {
  std::int32_t number = 0;
  std::string charset;
};

// "1A.NTS" for area 0x1A.
std::string areaNotesFileName(std::int32_t areaNumber);
// Notes the stored message whose record starts at recordOffset of its area
// file; kept in memory until writeMessageNotes.
void keepMessageNote(std::int32_t areaNumber, std::int64_t recordOffset, const MessageHeader& header);
// Appends the notes kept to their files; false when one could not be
// written whole. The notes kept are gone either way.
bool writeMessageNotes();
// The notes of the record at recordOffset of the area's file; false (out
// empty) when there are none.
bool messageNoteAt(std::int32_t areaNumber, std::int32_t recordOffset, MessageNote& out);
// The same for the message at a position of the loaded area's list.
bool messageNoteOf(std::int32_t position, MessageNote& out);

}  // namespace kestrune
