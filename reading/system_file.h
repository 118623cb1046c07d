// SYSTEM.DAT: the loaded system's header followed by its area records.
//
// Little-endian, no padding; the area records follow the header back to back
// in the order they were written. The same layout serves the copies kept in
// the systems directory.
//
// Header:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       4      headerLength, signed: bytes of the header, the offset of
//                  the first area record; 8 + the ten counted strings
//   4       1      packetKind, low byte (0 QWK, 1 or 2 Bluewave, 3 SOUP)
//   5       1      compression, low byte (0 ZIP, 1 LHA, 2 none)
//   6       2      systemFlags: 3 TMAIL door, 8 retrieval marks may exist,
//                  16 the board reads extended replies (its packet had
//                  HEADERS.DAT, QWKE lines or TOREADER.EXT), 32 it takes
//                  UTF-8 (a HEADERS.DAT section said so)
//   8       1+n    packetId, counted string (length byte, then n bytes)
//   ...     1+n    systemName
//   ...     1+n    location
//   ...     1+n    phone
//   ...     1+n    sysop
//   ...     1+n    userName
//   ...     1+n    door
//   ...     1+n    software
//   ...     1+n    controlName
//   ...     1+n    packetPath
//
// Area record:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       1      recordLength: bytes of the whole record, this byte included
//   1       1      areaFlags, low byte: 2 marks a mail area
//   2       4      areaNumber, signed; 65535 is the bulletin area
//   6       4      messageCount, signed; 0 when the record is written
//   10      1+n    areaName, counted string
//   11+n    1+m    areaAlias, counted string; only in records of 12 + n + m
//                  bytes (appended areas), absent in records of 11 + n bytes
//
// Damage: a record whose recordLength is shorter than its fixed fields or
// runs past the end of the image ends the walk over the records; the records
// before it stay usable. A headerLength outside the image means no records.
// Counted strings that claim more than their record holds are cut at its end.
#pragma once

#include <cstdint>
#include <string>

#include "core/byteview.h"

namespace kestrune {

constexpr const char* kSystemFileName = "SYSTEM.DAT";

constexpr int kHeaderLengthOffset = 0;
constexpr int kHeaderLengthSize = 4;
constexpr int kPacketKindOffset = 4;
constexpr int kCompressionOffset = 5;
constexpr int kSystemFlagsOffset = 6;
constexpr int kSystemFlagsSize = 2;
constexpr int kHeaderStringsOffset = 8;
constexpr int kHeaderStringCount = 10;
constexpr int kMinHeaderLength = kHeaderStringsOffset + kHeaderStringCount;  // ten empty strings
constexpr int kMaxStringLength = 255;
constexpr int kMaxHeaderLength = kHeaderStringsOffset + kHeaderStringCount * (1 + kMaxStringLength);
static_assert(kSystemFlagsOffset + kSystemFlagsSize == kHeaderStringsOffset, "flags end where the strings begin");

enum SystemFlags : std::uint16_t {
  SystemFlagsTmail = 3,
  SystemFlagsRetrievalMarks = 8,
  SystemFlagsExtendedBoard = 16,
  SystemFlagsUtf8Board = 32,
};

constexpr int kAreaLengthOffset = 0;
constexpr int kAreaFlagsOffset = 1;
constexpr int kAreaNumberOffset = 2;
constexpr int kAreaCountOffset = 6;
constexpr int kAreaCountSize = 4;
constexpr int kAreaNameOffset = 10;
constexpr int kMinAreaRecordLength = kAreaNameOffset + 1;  // an empty name, no alias
constexpr int kMaxAreaRecordLength = 255;                  // one length byte
// The two names of a record with an alias together, and a lone name.
constexpr int kMaxAreaNamesWithAlias = kMaxAreaRecordLength - kAreaNameOffset - 2;
constexpr int kMaxAreaNameAlone = kMaxAreaRecordLength - kAreaNameOffset - 1;
static_assert(kAreaCountOffset + kAreaCountSize == kAreaNameOffset, "the count ends where the name begins");

enum AreaFlags : std::uint8_t { AreaMail = 2 };
constexpr std::int32_t kBulletinAreaNumber = 65535;
// A NUL first, so the bulletins sort before every other area.
inline const std::string kBulletinAreaName("\0BULLETINS", 10);

// An area record as read from an image.
struct AreaRecord {
  std::int32_t offset = 0;  // of the record in the image
  int recordLength = 0;
  int areaFlags = 0;
  std::int32_t areaNumber = 0;
  std::int32_t messageCount = 0;
  std::string areaName;
  std::string areaAlias;
  bool hasAlias = false;
};

// The header's headerLength when it lies inside the image and is at least as
// long as ten empty strings; -1 otherwise.
std::int32_t headerLengthOf(ByteView image);
// The record at offset, when its recordLength is sound and it lies wholly in
// the image; its names cut at its end. False (damage noted) otherwise.
bool readAreaRecord(ByteView image, std::int64_t offset, AreaRecord& out, ParseResult& damage);

}  // namespace kestrune
