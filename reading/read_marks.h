// Read marks and the personal mail of the loaded packet.
//
// A message is read once the viewer has shown it. The marks of a system live
// in a side file of its own in the systems directory (its name given by
// whoever opens it), never in SYSTEM.DAT or the area files. A message is known
// by its area and the board's number where the packet gives one, else by a
// hash of its header (from, to, subject, date, time). A new packet of the
// system starts unread but for the messages that come again.
//
// Side file (little-endian), written whole:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     magic "KRRM"
//   4       2     version, 1
//   6       2     0
//   8       4     system key: hash of the upper-cased packet identifier
//   12      8     packet key: hash of SYSTEM.DAT (its flags word left out)
//                 and the length of every area file
//   20      4     areaCount, one entry for each area record of SYSTEM.DAT
//   24      4     bodyLength: bytes of the area entries
//   28      ...   area entries, back to back:
//                   0  4  areaNumber
//                   4  4  messageCount n (as in SYSTEM.DAT)
//                   8  1  keyKind: 0 the board's number of every message,
//                         in file order; 1 the header hashes of the read ones,
//                         ascending
//                   9  4  keyCount (n for kind 0)
//                   13 4  keyBytes
//                   17    read bits, (n + 7) / 8 bytes, message i in bit
//                         i % 8 of byte i / 8 (file order)
//                   ..    personal bits, the same
//                   ..    keyBytes: each key as a varint (7 bits a byte,
//                         the low ones first, bit 7 set on all but the
//                         last) of its difference to the one before (the
//                         first to 0); zigzagged for board numbers, which
//                         may go down, as it is for the ascending hashes
//   28+body 4     CRC-32 of every byte before it
//
// Damage (a field past the end, a length or count that does not add up, a
// wrong checksum, another system or another packet): the file is ignored and
// every message is unread; the next change writes a sound file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"
#include "reading/area_file.h"

namespace kestrune {

constexpr std::uint32_t kReadMarksMagic = 0x4D52524B;  // "KRRM"
constexpr std::uint16_t kReadMarksVersion = 1;
constexpr int kReadMarksHeaderSize = 28;
constexpr int kReadMarksEntryHead = 17;
constexpr int kReadMarksChecksumSize = 4;
// More messages than an area file of 32-bit offsets can hold records.
constexpr std::int32_t kMaxMarkedMessages = 0x7FFFFFFF / kMinMessageRecordLength;

enum ReadMarkKeys : std::uint8_t { KeysBoardNumbers = 0, KeysReadHashes = 1 };

struct AreaMarks {
  std::int32_t areaNumber = 0;
  std::int32_t count = 0;
  std::uint8_t keyKind = KeysReadHashes;
  std::vector<std::uint8_t> read;      // bits, file order
  std::vector<std::uint8_t> personal;  // bits, file order
  std::vector<std::int64_t> keys;      // board numbers, or the read hashes ascending
};

struct ReadMarksFile {
  std::uint32_t systemKey = 0;
  std::uint64_t packetKey = 0;
  std::vector<AreaMarks> areas;
};

// The side file's bytes, or false (damage noted) when anything in them does
// not hold.
bool parseReadMarks(ByteView bytes, ReadMarksFile& out, ParseResult& damage);
std::string formatReadMarks(const ReadMarksFile& marks);
// The CRC-32 the file ends with, of the bytes before it.
std::uint32_t readMarksChecksum(ByteView bytes);

std::uint32_t readMarksSystemKey(const std::string& packetId);
// The key of a message without a board number: its header fields as the
// area file keeps them.
std::uint32_t messageHeaderHash(const MessageHeader& header);
// The address of "Name <address>", or the text itself, blanks trimmed.
std::string addressPart(const std::string& text);

// Forgets the marks, the notes and the side file (with the message base).
void resetReadMarks();
// The loaded system: its side file (path empty: none) and its packet
// identifier. Reads the file; a file that does not belong to the loaded
// packet leaves every message unread and is not trusted.
void openReadMarks(const std::string& path, const std::string& packetId);
// Every import's stored message, in store order; the area file does not keep
// the board's number.
void noteStoredMessage(std::int32_t areaNumber, const MessageHeader& header);
// The end of an import: the new marks from the notes, read where the same
// message of the system's last packet was read; personal where it is
// addressed to userName (case ignored) or, in a mail area, to userAddress.
// Written whole to path; false when the file could not be written.
bool settleImportedMarks(const std::string& path, const std::string& packetId, const std::string& userName,
                         const std::string& userAddress);

// --- the loaded area and the reading screens -----------------------------

bool messageRead(std::int32_t listPosition);
// Sets the mark of the current area's message at listPosition and saves;
// false (said once) when the side file could not be written.
bool setMessageRead(std::int32_t listPosition, bool read);
// Unread messages of the area numbered so; personal messages of the packet.
std::int32_t unreadInArea(std::int32_t areaNumber);

struct PersonalMessage {
  std::int32_t areaNumber = 0;
  std::int32_t ordinal = 0;  // in file order
};
std::vector<PersonalMessage> personalMessages();
bool personalRead(const PersonalMessage& message);
// Makes the personal message's area current, loaded, with the message current.
bool openPersonalMessage(const PersonalMessage& message);
// The next unread message after the current one, through the following areas
// and round to it; false when no message is unread.
bool goToNextUnread();

}  // namespace kestrune
