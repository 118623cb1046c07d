// The QWK reply packet: the user's replies as ID.MSG, packed into ID.REP in
// the reply packet path for the board to take, and such a packet read back
// into the reply store.
//
// ID.MSG is 128-byte blocks. Block 0 holds the system identifier,
// blank-padded. Then per reply one header block and its text blocks.
//
// Header block (ASCII, fields left-aligned and blank-padded unless said):
//   OFFSET SIZE DESCRIPTION
//        0    1 status: "*" private, " " public; read: "*" or "+" is private
//        1    7 conference number, decimal
//        8    8 date MM-DD-YY of the stored reply (year modulo 100)
//       16    5 time HH:MM
//       21   25 To, a-z upper-cased, cut at 25
//       46   25 From, a-z upper-cased, cut at 25
//       71   25 Subject as stored, cut at 25
//       96   12 blanks (password)
//      108    8 the number of the message the reply answers, blanks for none
//      116    6 block count: the header and the text blocks, decimal
//      122    1 0xE1: active
//      123    2 conference number, 16-bit little-endian
//      125    2 the reply's 0-based position in the packet, 16-bit little-endian
//      127    1 blank
//
// Text blocks: the reply's lines, each ended by 0xE3, then the tear line
// ("___ " product " - " version, ended likewise): directly after a last
// line starting "... " (a tagline), else after one empty line. Padded with
// blanks to (text bytes div 128) + 1 blocks, so a text that fills its last
// block exactly is followed by one block of blanks.
//
// To a board whose packet showed it reads more (HEADERS.DAT, QWKE lines or
// TOREADER.EXT in it), each reply also carries what its header cannot:
// QWKE lines "To: " and "Subject: " heading the text, with an empty line
// after them, for a recipient or subject over 25 characters, and its
// section in HEADERS.DAT beside ID.MSG (headers_dat.h), named by its
// header's offset in ID.MSG, with Utf8, WhenWritten, To and Subject as
// typed. To a board that showed it takes UTF-8 (a "Utf8: true" section),
// the text, the QWKE lines and the header's fields are UTF-8, lines ending
// in LF, since 0xE3 begins many UTF-8 characters; a field is cut between
// two characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"
#include "packets/qwk/headers_dat.h"
#include "packets/reply_packets.h"
#include "packets/textutil.h"

namespace kestrune {

constexpr int kReplyConference = 1, kReplyConferenceSize = 7;
constexpr int kReplyPosition = 125;
constexpr int kReplyLastBlank = 127;
constexpr std::uint8_t kReplyActive = 0xE1;
constexpr int kReplyIdSize = 8;  // the identifier as read back from block 0
constexpr std::int32_t kMaxReplyConference = 65535;
static_assert(kReplyConference + kReplyConferenceSize == 8);
static_assert(kReplyPosition + 2 == kReplyLastBlank);

// One reply as the .MSG holds it.
struct QwkReply {
  bool isPrivate = false;
  std::int32_t conference = 0;  // read back: kNoReplyArea when outside 0-65535
  PackedDate date = 0;
  PackedTime time = 0;
  std::string to, from, subject;
  std::string text;  // lines ending in CR; written: the tear line included
  std::int32_t reference = 0;  // the number of the message it answers; 0: none
  // Written for a board that reads the extensions, and one that takes UTF-8.
  bool extended = false, utf8 = false;
};

// The reply's section of HEADERS.DAT, for the header at offset of ID.MSG.
std::string qwkReplySection(const QwkReply& reply, std::int64_t offset);

// "___ Kestrune Reader - 1.5" and its CR.
std::string qwkTearLine();
// The text as written: the lines, each given a CR when it has none, and
// the tear line after them.
std::string qwkReplyText(const std::vector<std::string>& lines);
// The text as read back: this program's own tear line at its end, and the
// empty line before it, removed.
std::string withoutTearLine(const std::string& text);

std::string qwkReplyIdBlock(const std::string& packetId);
// The header and text blocks of the reply at a 0-based position.
std::string qwkReplyBlocks(const QwkReply& reply, int position);

// Every reply of a reply file image, up to the first damage, in file order:
// a block count that is not a number above 0, or one that runs past the end
// of the file, ends the reading there. Texts are held to textLimit bytes.
// A reply's QWKE lines and its HEADERS.DAT section, when headers are given,
// give back its whole recipient and subject (and its text's character set).
ParseResult parseQwkReplies(ByteView file, std::int32_t textLimit, std::vector<QwkReply>& replies,
                            const HeadersDat* headers = nullptr);

// Builds ID.MSG of the loaded QWK system's replies in the temporary
// directory and packs it into ID.REP in the reply packet path, replacing an
// older one whole, and shows where it went. A reply with no conference is
// left out, and the user is told which. True when the replies are safe:
// there are none, or the packet was made. False when they are not in a
// packet (no identifier, the file could not be written, no archiver, the
// archiver failed).
bool writeQwkReplies();
// The path writeQwkReplies gives the reply packet ("" without identifier).
std::string qwkReplyPacketPath();
// The loader for a QWK reply packet chosen on the System screen; next
// becomes the Reply menu when replies were read. A reply file without its
// identifier is known by its name; one that holds no replies is said so
// and changes nothing.
void loadQwkReplies(const std::string& directory, const std::string& fileName, int compression, int& next);
// Adds every reply of the reply file (a DOS path) to the reply store; the
// number stored, -1 when a save failed (said). The area list is all areas.
std::int32_t readQwkReplies(const std::string& file);
// The same for a reply file already in memory.
std::int32_t readQwkReplyImage(ByteView file, const HeadersDat* headers = nullptr);

}  // namespace kestrune
