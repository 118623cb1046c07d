// The Bluewave reply packet: the user's replies as an upload index in both
// layouts, ID.UPL (the newer) and ID.UPI (the older), and one text file per
// reply, packed into ID.NEW in the reply packet path for the door to take;
// and such a packet read back into the reply store.
//
// Little-endian records of fixed length; text fields NUL-terminated inside
// their width; every byte not named below is 0.
//
// ID.UPL header (kUplHeaderSize bytes):
//   OFFSET SIZE DESCRIPTION
//        0   10 registration number: 0
//       10   20 version text, trimmed, cut to 19, each byte's code + 10
//       30    1 reader's major version (1)
//       31    1 reader's minor version (5)
//       32   80 product name, a blank, version text
//      112    2 header length: 256; read: the first record's offset, at
//               least 256
//      114    2 record length: 320; read: the distance between records, at
//               least 320
//      116   44 user name of the system, cut to 43
//      160   44 alias: 0
//      204   16 short product name (the reader's tear name), cut to 15
//      220   36 0
//
// ID.UPL record (kUplRecordSize bytes, one a reply, in reply store order):
//   OFFSET SIZE DESCRIPTION
//        0   36 from, cut to 35, case as stored
//       36   36 to, cut to 35
//       72   72 subject, cut to 71
//      144    8 destination address: 0
//      152    2 message attributes: bit 1 (2) private
//      154    2 netmail attributes: 0
//      156    4 date and time as seconds since 1970 (packetSeconds)
//      160    4 reply-to message: 0
//      164   13 text file name, a bare 8.3 name
//      177   21 echo tag of the reply's area, at most 20
//      198  122 0 (only the first 198 bytes are read)
//
// ID.UPI header (kUpiHeaderSize bytes):
//   OFFSET SIZE DESCRIPTION
//        0    9 registration number: 0
//        9   13 the encoded version text of the .UPL header, cut to 12
//       22   33 0
//
// ID.UPI record (kUpiRecordSize bytes, one a reply):
//   OFFSET SIZE DESCRIPTION
//        0   36 from, cut to 35
//       36   36 to, cut to 35
//       72   72 subject, cut to 71
//      144    4 date and time in seconds, as in the .UPL record
//      148   13 text file name
//      161   21 echo tag
//      182    1 flags: bit 6 (0x40) private
//      183    1 0
//
// n.TXT, the text of the reply at store position n: every display line
// without its CR, each followed by CR LF; then a CR unless the last line is
// a tagline ("... "), the tear line "___ " product " - " version, CR, CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"
#include "packets/textutil.h"

namespace kestrune {

constexpr std::int64_t kUplHeaderSize = 256;
constexpr std::int64_t kUplVersion = 10;
constexpr std::int64_t kUplVersionWidth = 20;
constexpr std::int64_t kUplMajor = 30;
constexpr std::int64_t kUplMinor = 31;
constexpr std::int64_t kUplReaderName = 32;
constexpr std::int64_t kUplReaderNameWidth = 80;
constexpr std::int64_t kUplHeaderLength = 112;
constexpr std::int64_t kUplRecordLength = 114;
constexpr std::int64_t kUplUserName = 116;
constexpr std::int64_t kUplUserNameWidth = 44;
constexpr std::int64_t kUplTearName = 204;
constexpr std::int64_t kUplTearNameWidth = 16;
static_assert(kUplVersion + kUplVersionWidth == kUplMajor);
static_assert(kUplReaderName + kUplReaderNameWidth == kUplHeaderLength);
static_assert(kUplTearName + kUplTearNameWidth <= kUplHeaderSize);

constexpr std::int64_t kUplRecordSize = 320;
constexpr std::int64_t kIndexFrom = 0;
constexpr std::int64_t kIndexTo = 36;
constexpr std::int64_t kIndexNameWidth = 36;
constexpr std::int64_t kIndexSubject = 72;
constexpr std::int64_t kIndexSubjectWidth = 72;
constexpr std::int64_t kUplAttributes = 152;
constexpr std::uint16_t kUplPrivate = 2;
constexpr std::int64_t kUplSeconds = 156;
constexpr std::int64_t kUplFileName = 164;
constexpr std::int64_t kIndexFileNameWidth = 13;
constexpr std::int64_t kUplEchoTag = 177;
constexpr std::int64_t kIndexEchoTagWidth = 21;
constexpr std::int64_t kUplFieldsRead = 198;
static_assert(kIndexTo + kIndexNameWidth == kIndexSubject);
static_assert(kUplFileName + kIndexFileNameWidth == kUplEchoTag);
static_assert(kUplEchoTag + kIndexEchoTagWidth == kUplFieldsRead);
static_assert(kUplFieldsRead <= kUplRecordSize);

constexpr std::int64_t kUpiHeaderSize = 55;
constexpr std::int64_t kUpiVersion = 9;
constexpr std::int64_t kUpiVersionWidth = 13;
constexpr std::int64_t kUpiRecordSize = 184;
constexpr std::int64_t kUpiSeconds = 144;
constexpr std::int64_t kUpiFileName = 148;
constexpr std::int64_t kUpiEchoTag = 161;
constexpr std::int64_t kUpiFlags = 182;
constexpr std::uint8_t kUpiPrivate = 0x40;
static_assert(kUpiVersion + kUpiVersionWidth <= kUpiHeaderSize);
static_assert(kIndexSubject + kIndexSubjectWidth == kUpiSeconds);
static_assert(kUpiFileName + kIndexFileNameWidth == kUpiEchoTag);
static_assert(kUpiEchoTag + kIndexEchoTagWidth == kUpiFlags);
static_assert(kUpiFlags + 2 == kUpiRecordSize);

// One reply as the index records hold it.
struct BluewaveReply {
  bool isPrivate = false;
  std::string from, to, subject;
  std::uint32_t seconds = 0;
  std::string fileName;  // read back: a bare 8.3 name, upper-cased
  std::string echoTag;
};

// The exact seconds from 1 January 1970 to the date and time (leap years
// counted, no seconds), in 64 bits; a month outside 1-12 counts as the
// nearest one, day 0 as day 1.
std::int64_t secondsSince1970(PackedDate date, PackedTime time);
// What the records hold of that: its low 32 bits.
std::uint32_t packetSeconds(PackedDate date, PackedTime time);

// The echo tag of an area alias: after its first NUL; a whole alias
// without one.
std::string echoTagOf(const std::string& alias);

// n.TXT of a reply from its display lines.
std::string bluewaveReplyText(const std::vector<std::string>& lines);
// The text of n.TXT as the reply store holds it again: CR LF as CR, the
// last byte dropped when it is a CR, this program's tear line at its end
// and the empty line before it removed.
std::string bluewaveStoredText(const std::string& bytes);

std::string uplHeader(const std::string& userName);
std::string uplRecord(const BluewaveReply& reply);
std::string upiHeader();
std::string upiRecord(const BluewaveReply& reply);

// Every whole record of an index image in file order; a record with an
// empty echo tag or a text file name that is no bare 8.3 name is left out
// (noted as damage), as is a last record cut short.
ParseResult parseUplReplies(ByteView file, std::vector<BluewaveReply>& replies);
ParseResult parseUpiReplies(ByteView file, std::vector<BluewaveReply>& replies);

// Builds the index files and text files of the loaded Bluewave system's
// replies in the temporary directory and packs them into ID.NEW in the
// reply packet path, replacing an older one whole, and shows where it
// went. A reply whose area is not in the packet (or has no echo tag) is
// left out, and the user is told which. True when the replies are safe: there are none, or the packet was
// made; false when they are not in a packet (no identifier, a file could
// not be written, no archiver, the archiver failed).
bool writeBluewaveReplies();
// The path writeBluewaveReplies gives the reply packet ("" without
// identifier).
std::string bluewaveReplyPacketPath();
// The loader for a Bluewave reply packet chosen on the System screen; next
// becomes the Reply menu when the reply store holds replies afterwards.
void loadBluewaveReplies(const std::string& directory, const std::string& fileName, int compression, int& next);
// Add the replies of the first .UPL (or .UPI) of the temporary directory to
// the reply store, each whose text file is there, in the area its echo tag
// names (case ignored) or, when the packet has no such area, in none; the
// number stored, -1 when a save failed (said). The area list is all areas
// afterwards. Where the index file is damaged, damage (when given) says so;
// the replies before it are stored.
std::int32_t readUplReplies(ParseResult* damage = nullptr);
std::int32_t readUpiReplies(ParseResult* damage = nullptr);

}  // namespace kestrune
