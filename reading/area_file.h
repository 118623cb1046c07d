// Area files: the messages of one area, one record after another.
//
// The messages of area n live in the work directory in the file named by the
// hexadecimal digits of n (upper case, no leading zeros) and ".DAT": 0.DAT,
// 1A.DAT, FFFF.DAT for the bulletins. The file holds message records back to
// back in the order they were stored, nothing before, between or after them.
//
// Message record (little-endian):
//
//   OFFSET     SIZE   DESCRIPTION
//   0          4      recordLength, signed: bytes of the whole record,
//                     13 + the three string lengths + the text length
//   4          2      status: 2 private, 4 text not in the packet,
//                     8 marked for retrieval
//   6          2      date: (year - 1980) * 512 + month * 32 + day; 0 unknown
//   8          2      time: hour * 64 + minute; 0 unknown
//   10         1+a    toName, counted string
//   11+a       1+b    fromName, counted string
//   12+a+b     1+c    subject, counted string
//   13+a+b+c   rest   text to the end of the record; lines end in CR alone
//
// Damage: a recordLength below 13 or running past the end of the file ends
// the walk over the records; the records before it stay usable. Strings that
// claim more than their record holds are cut at its end.
#pragma once

#include <cstdint>
#include <string>

#include "core/byteview.h"

namespace kestrune {

constexpr int kMessageLengthOffset = 0;
constexpr int kMessageStatusOffset = 4;
constexpr int kMessageDateOffset = 6;
constexpr int kMessageTimeOffset = 8;
constexpr int kMessageHeadSize = 10;
constexpr int kMessageStringsOffset = kMessageHeadSize;
constexpr int kMinMessageRecordLength = kMessageHeadSize + 3;  // three empty strings, no text

enum MessageStatus : std::uint16_t {
  StatusPrivate = 2,
  StatusTextNotInPacket = 4,
  StatusMarkedForRetrieval = 8,
};

// The header and text of one message: filled by an importer before
// storeMessage, or from a record of the loaded area.
struct MessageHeader {
  std::uint16_t status = 0;
  std::uint16_t date = 0;  // PackedDate
  std::uint16_t time = 0;  // PackedTime
  std::string toName;
  std::string fromName;
  std::string subject;
  std::string text;  // lines end in CR
  // What the packet tells of the message beyond the record; the area file
  // does not keep it.
  std::int32_t number = 0;   // the board's message number; 0: none given
  std::int32_t replyTo = 0;  // the number of the message it answers; 0: none
  std::string messageId;     // as the packet gives them, empty when it does not
  std::string inReplyTo;
  // The character set the text came in, by name, when it was not code page
  // 437 as stored; kept beside the area file (reading/message_notes.h).
  std::string charset;
};

// "0.DAT", "1A.DAT", "FFFF.DAT". Numbers are taken as unsigned 32-bit.
std::string areaFileName(std::int32_t areaNumber);
// The recordLength at offset when it is sound and the record lies wholly in
// the image; 0 (damage noted) otherwise.
std::int32_t messageRecordLength(ByteView image, std::int64_t offset, ParseResult& damage);
// The fields of the record at offset (which messageRecordLength accepted).
void readMessageRecord(ByteView image, std::int64_t offset, MessageHeader& out);

}  // namespace kestrune
