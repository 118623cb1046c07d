// Reading a Bluewave packet that is unpacked in the temporary directory: the
// system and its areas (*.INF), where each area's headers are (*.MIX), the
// headers (*.FTI) and the texts (*.DAT), all little-endian records. The text
// files the .INF names, and a NEWFILES.* list, become the bulletins.
//
// Text fields are NUL-terminated inside their width; a field that fills its
// width ends there, never in the next field.
//
// *.INF header (kInfHeaderSize bytes; a shorter file reads as zeros past its
// end):
//   OFFSET SIZE DESCRIPTION
//        0    1 version
//        1   65 five reader file names, 13 bytes each
//       66    9 registration number
//       75    1 mash type
//       76   43 user name
//      119   43 alias name
//      162   21 password
//      183    1 password type
//      184    8 zone, net, node, point
//      192   41 sysop name
//      233    2 control flags
//      235   65 system name
//      300  676 door options (not read)
//      976    2 INF header length: offset of the first area record; 0 = 1230
//      978    2 area record length; 0 = 80
//      980    2 MIX record length; 0 = 14
//      982    2 FTI record length; 0 = 186
//      984    1 door takes .UPL replies: 0 no (.UPI only), else yes; both are
//               written either way
//      985    2 from/to and subject lengths (not read)
//      987    9 packet identifier
//      996  234 not read
//
// *.INF area record (area record length bytes each, from the INF header
// length on):
//   OFFSET SIZE DESCRIPTION
//        0    6 area number text: the key the .MIX uses
//        6   21 echo tag
//       27   50 area title
//       77    3 area flags, network type (not read)
//
// *.MIX record (MIX record length bytes each):
//   OFFSET SIZE DESCRIPTION
//        0    6 area number text
//        6    2 message count
//        8    2 personal messages (not read)
//       10    4 offset in the .FTI of the area's first header
//
// *.FTI record (FTI record length bytes each, an area's consecutive):
//   OFFSET SIZE DESCRIPTION
//        0   36 from
//       36   36 to
//       72   72 subject
//      144   20 date and time
//      164    2 message number
//      166    2 the number of the message it answers
//      168    2 the number of its first reply (not read)
//      170    4 offset of the text in the .DAT
//      174    4 length of the text, with its leading space
//      178    2 flags: bit 0 private
//      180    6 origin address (not read)
//
// *.DAT (named like the .FTI): the texts, each a space byte and then the
// text.
#pragma once

#include <cstdint>

#include "core/byteview.h"

namespace kestrune {

constexpr std::int64_t kInfHeaderSize = 1230;
constexpr std::int64_t kInfReaderFiles = 1;
constexpr std::int64_t kInfReaderFileWidth = 13;
constexpr int kInfReaderFileCount = 5;
constexpr std::int64_t kInfUserName = 76;
constexpr std::int64_t kInfUserNameWidth = 43;
constexpr std::int64_t kInfSysop = 192;
constexpr std::int64_t kInfSysopWidth = 41;
constexpr std::int64_t kInfSystemName = 235;
constexpr std::int64_t kInfSystemNameWidth = 65;
constexpr std::int64_t kInfHeaderLength = 976;
constexpr std::int64_t kInfAreaLength = 978;
constexpr std::int64_t kInfMixLength = 980;
constexpr std::int64_t kInfFtiLength = 982;
constexpr std::int64_t kInfReplyFormat = 984;
constexpr std::int64_t kInfPacketId = 987;
constexpr std::int64_t kInfPacketIdWidth = 9;
static_assert(kInfReaderFiles + kInfReaderFileCount * kInfReaderFileWidth <= kInfUserName);
static_assert(kInfPacketId + kInfPacketIdWidth <= kInfHeaderSize);

constexpr std::int64_t kAreaRecordSize = 80;
constexpr std::int64_t kAreaNumber = 0;
constexpr std::int64_t kAreaNumberWidth = 6;
constexpr std::int64_t kAreaEchoTag = 6;
constexpr std::int64_t kAreaEchoTagWidth = 21;
constexpr std::int64_t kAreaTitle = 27;
constexpr std::int64_t kAreaTitleWidth = 50;
static_assert(kAreaTitle + kAreaTitleWidth <= kAreaRecordSize);

constexpr std::int64_t kMixRecordSize = 14;
constexpr std::int64_t kMixAreaNumber = 0;
constexpr std::int64_t kMixAreaNumberWidth = 6;
constexpr std::int64_t kMixMessageCount = 6;
constexpr std::int64_t kMixFtiOffset = 10;
static_assert(kMixFtiOffset + 4 <= kMixRecordSize);

constexpr std::int64_t kFtiRecordSize = 186;
constexpr std::int64_t kFtiFrom = 0;
constexpr std::int64_t kFtiFromWidth = 36;
constexpr std::int64_t kFtiTo = 36;
constexpr std::int64_t kFtiToWidth = 36;
constexpr std::int64_t kFtiSubject = 72;
constexpr std::int64_t kFtiSubjectWidth = 72;
constexpr std::int64_t kFtiDate = 144;
constexpr std::int64_t kFtiDateWidth = 20;
constexpr std::int64_t kFtiNumber = 164;
constexpr std::int64_t kFtiReplyTo = 166;
constexpr std::int64_t kFtiTextOffset = 170;
constexpr std::int64_t kFtiTextLength = 174;
constexpr std::int64_t kFtiFlags = 178;
constexpr std::uint16_t kFtiPrivate = 1;
static_assert(kFtiFlags + 2 <= kFtiRecordSize);

// The steps of the import the frame runs (packets/packet_loading.h), in the
// temporary directory: the system of the .INF header, its areas and the
// bulletin area, the messages, the bulletins.
ParseResult readBluewaveSystem();
ParseResult readBluewaveAreas();
ParseResult importBluewaveBulletins();
// Whether the unpacked packet's .INF describes a system: a name to show or
// at least one area record.
bool bluewavePacketDescribed();
// The messages of the areas the import has made.
ParseResult importBluewaveMessages();

}  // namespace kestrune
