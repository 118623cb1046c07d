// Reading a SOUP packet of Internet mail and news that is unpacked in the
// temporary directory: the AREAS list, one message file (or, for areas sent
// as a summary, one index file) per area, and the areas remembered from
// earlier SOUP packets in the systems directory's SOUP.DAT.
//
// AREAS, a text file, one line per area, fields separated by tabs:
//   FIELD DESCRIPTION
//       1 prefix: the file's base name, a plain DOS name of 1 to 8 characters;
//         prefix + ".MSG" holds the messages, prefix + ".IDX" the index
//       2 area name
//       3 encoding: character 1 the message format, character 2 the index
//         format; further characters and fields are not read
//
// Message formats:
//   FORMAT DESCRIPTION                                            AREA FLAGS
//   "u"    news batch: each message after a "#! rnews COUNT" line   0
//   "b"    binary: each message after its 4-byte big-endian length  mail
//   "B"    binary as "b"                                            0
//   "i"    with index format "c": an index file, no message text    0
//   other  not read; the area stays empty ("m" and "M" are mail)
//
// Binary message file ("b", "B"), repeated to the end of the file:
//   OFFSET SIZE DESCRIPTION
//        0    4 length of the message, big-endian, unsigned
//        4    n the message: header lines, an empty line, the body
//
// Index file ("ic"), one line per message, at least eight tabs a line:
//   FIELD DESCRIPTION (0-based, between tabs)
//       1 subject
//       2 author
//       3 date, a mail Date value
//      8- everything after the eighth tab: the retrieval reference, stored as
//         the message's text
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"
#include "packets/textutil.h"

namespace kestrune::platform { struct FileChannel; }

namespace kestrune {

constexpr const char* kSoupPacketId = "SOUP";
constexpr const char* kSoupSystemName = "SOUP Format Message Packet";
// Text lines are read whole up to this many bytes; the rest of a longer line
// is passed over, so it never becomes a line of its own.
constexpr std::size_t kSoupLineLimit = 65536;
// The length field of a binary message.
constexpr int kSoupLengthSize = 4;
// The line that starts a message of a news batch, and the most digits its
// count is read from.
constexpr const char* kRnewsMarker = "#! rnews ";
constexpr std::size_t kRnewsDigits = 15;
// Fields of an index line before its retrieval reference.
constexpr int kSoupIndexTabs = 8;

// One line of the current message: where it starts in the text and its
// length without the line end.
struct SoupLine {
  std::int32_t offset = 0;
  std::int32_t length = 0;
};

// The message reader's state for one file, kept between calls.
struct SoupReader {
  std::int64_t position = 0;  // where the next message starts; 0 for a new file
  std::int64_t size = 0;      // of the file
  std::string text;           // the current message, each line ending in one CR
  std::vector<SoupLine> lines;  // MessageLineIndex: the complete lines of text
  // The first message that ran past the end of its file, or whose length
  // could not be right, since this was last reset.
  ParseResult damage;
};
extern SoupReader soupReader;

// The next whole line of the channel, without its line end (LF, CR LF or a
// lone CR); false at the end of the file. Bytes past kSoupLineLimit are
// passed over.
bool readSoupLine(platform::FileChannel& file, std::string& line);

// The steps of the import the frame runs (packets/packet_loading.h), in the
// temporary directory: the one SOUP system; the areas AREAS names, then
// those remembered from earlier packets; the messages of each AREAS line.
ParseResult readSoupSystem();
ParseResult readSoupAreas();
ParseResult importSoupMessages();
// Whether the unpacked packet's AREAS names at least one area. SOUP systems
// share one name, so an AREAS without areas describes nothing.
bool soupPacketDescribed();
// Stores every message of one message file in the area numbered areaNumber
// (whose list position is currentArea); the number stored.
std::int32_t readSoupMessages(const std::string& fileName, char encoding, std::int32_t areaNumber);
// One header-only message per line of an index file; the lines read.
std::int32_t readSoupIndex(const std::string& fileName, std::int32_t areaNumber);
// Reads the message at the reader's position into its text and lines and
// moves past it; an empty text when there was none there.
void readSoupMessage(const std::string& fileName, char encoding);
// The same from the file open on file, which the reader keeps between its
// messages.
void readSoupMessageFrom(platform::FileChannel& file, char encoding);
// The bytes of one message as the reader's current message: LF and CR LF
// become one CR and close an indexed line; a last line without LF gets no
// entry.
void takeSoupMessage(const std::string& bytes);
// The header of the current message. The message base's working status
// becomes 0.
void parseMailHeaders(std::string& newsgroup, std::string& toName, std::string& fromName, std::string& subject,
                      PackedDate& date, PackedTime& time);
// "Name <address>", "address (Name)" or a bare address or name.
void splitAddress(const std::string& value, std::string& name, std::string& address);
// An RFC 822 date ("Mon, 5 Jan 98 10:07:00 GMT", the weekday optional): date
// 0 when the day, month or year cannot be a packed date, time 0 when the
// hour or minute is out of range. The time is read as written.
void parseMailDate(const std::string& value, PackedDate& date, PackedTime& time);
// True for a prefix that may become a file name: a plain DOS name of 1 to 8
// characters, no extension.
bool soupPrefixUsable(const std::string& prefix);

}  // namespace kestrune
