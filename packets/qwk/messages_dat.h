// MESSAGES.DAT, the messages of a QWK packet, in 128-byte blocks: block 0
// belongs to the door that made the packet; then each message is a header
// block followed by its text blocks. Text lines end with 0xE3; the last
// block is padded with blanks (or NULs).
//
// Header block (ASCII unless said):
//   OFFSET SIZE DESCRIPTION
//        0    1 status: "+" or "*" mark a private message
//        1    7 message number
//        8    8 date, MM-DD-YY
//       16    5 time, HH:MM
//       21   25 To, padded with blanks (or NULs)
//       46   25 From, padded likewise
//       71   25 Subject, padded likewise
//       96   12 password (not used)
//      108    8 reference number: the message this one answers
//      116    6 block count: the message's blocks, header included, decimal
//      122    1 active flag: 0xE1 or 0xFF (not used: killed messages are
//                read too)
//      123    2 conference number, 16-bit little-endian binary
//      125    3 not used
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/byteview.h"
#include "packets/textutil.h"

namespace kestrune {

constexpr int kQwkBlockSize = 128;
constexpr int kQwkStatus = 0;
constexpr int kQwkNumber = 1, kQwkNumberSize = 7;
constexpr int kQwkDate = 8, kQwkDateSize = 8;
constexpr int kQwkTime = 16, kQwkTimeSize = 5;
constexpr int kQwkTo = 21, kQwkFrom = 46, kQwkSubject = 71, kQwkNameSize = 25;
constexpr int kQwkPassword = 96, kQwkPasswordSize = 12;
constexpr int kQwkReference = 108, kQwkReferenceSize = 8;
constexpr int kQwkBlockCount = 116, kQwkBlockCountSize = 6;
constexpr int kQwkActive = 122;
constexpr int kQwkConference = 123;
static_assert(kQwkSubject + kQwkNameSize == kQwkPassword);
static_assert(kQwkBlockCount + kQwkBlockCountSize == kQwkActive);
static_assert(kQwkConference + 2 + 3 == kQwkBlockSize);
constexpr std::uint8_t kQwkLineEnd = 0xE3;

// A header block as the importer uses it.
struct QwkHeader {
  bool isPrivate = false;
  std::string toName, fromName, subject;  // trimmed, subject cleaned
  PackedDate date = 0;
  PackedTime time = 0;
  // 0 when blank, not a number, or outside 1..2^31-1.
  std::int32_t number = 0, reference = 0;
  // The block count as written: 0 for a blank field or one that is not a
  // number, negative when it says so.
  std::int64_t blockCount = 0;
  std::uint8_t conferenceLow = 0, conferenceHigh = 0;
};

// The numeric value of a text field: blanks around it ignored, an optional
// sign, then the leading digits (none: 0). Far too large values stay far too
// large (they are kept within 64 bits).
std::int64_t fieldValue(std::string_view text);

// Reads one header block; a block shorter than kQwkBlockSize is truncated
// (the fields it holds are read).
ParseResult parseQwkHeader(ByteView block, QwkHeader& header);

// The conference a header means: both bytes, or only the low one when both
// together pass the highest area number of the packet (some doors store
// one byte there).
std::int32_t qwkConference(const QwkHeader& header, std::int32_t highestArea);

// The text of a message without what pads it: trailing blanks, NULs and
// line ends go, but the first byte always stays.
std::size_t trimmedTextLength(const std::uint8_t* text, std::size_t length, std::uint8_t lineEnd = kQwkLineEnd);
// A QWK text as the area file keeps it: every line end (0xE3) made a CR,
// appended to record. A text file of a QWK board is stored the same way.
void appendQwkText(std::string& record, const std::string& text);

// One message as QWK blocks (header and text), for the packets this program
// makes itself: fields are cut to their widths, lines end with 0xE3.
struct QwkMessageFields {
  char status = ' ';
  int number = 0;
  std::string date = "01-01-00", time = "00:00";
  std::string toName, fromName, subject;
  std::uint16_t conference = 0;
  std::string text;  // lines ending in CR
};
std::string qwkMessageBlocks(const QwkMessageFields& message);
// The 128-byte block 0 of a packet.
std::string qwkProducerBlock(const std::string& producer);

}  // namespace kestrune
