// The user's settings and OPTIONS.DAT, the file that keeps them between runs.
//
// OPTIONS.DAT lies in the systems directory: sixteen fields back to back, no
// header, no separators, nothing after them. Each field:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       1     n, the length of the field (0-255)
//   1       n     the field's bytes
//
// The fields, in file order:
//
//   FIELD  SIZE   DESCRIPTION
//   1      0-255  work directory, ends in a backslash
//   2      0-255  ZIP decompressor, full path
//   3      0-255  LHA decompressor
//   4      0-255  ZIP compressor
//   5      0-255  LHA compressor
//   6      0-255  last packet directory, ends in a backslash
//   7      0-255  reply packet path, ends in a backslash
//   8      0-255  last text-import directory
//   9      0-255  last text-export directory
//   10     0-255  default user name
//   11     0-255  tagline selection: "Random", "Manual" or "Disabled"
//   12     200    palette image: version word 0x0300, entry count word 50
//                 (little-endian), then entries 0-48 as red, green, blue, flags
//   13     0-11   current area position, decimal text
//   14     0-11   current message position, decimal text
//   15     0-255  board extensions: "Read and Write", "Read Only" or "Off"
//                 (long headers, character sets and the extension files
//                 read from packets, and written into reply packets)
//   16     0-3    message archive: "On" or "Off"
//   17     0-11   days the archive keeps a board's messages, decimal text;
//                 0 keeps them all
//
// Strings are code page 437 bytes without a terminator. A field missing at the
// end of the file, or of length 0, is empty (0 for the positions); a palette
// field of any other length than 200 leaves the palette alone. Fields past
// the fourteenth come after all of them, so a file of this version reads
// in one that knows fourteen; one missing there keeps its default. Fields 16
// and 17 are written only when the archive is off or keeps messages for a
// time: a file that ends before them has it on, keeping everything.
#pragma once

#include <cstdint>
#include <string>

#include "core/byteview.h"

namespace kestrune {

// The settings in the order of their fields in OPTIONS.DAT. Two of the
// fourteen live where the rest of the program reads them: the work directory
// (field 1) is workDirectory and the palette image (field 12) is the first
// 200 bytes of screen.palette.
struct Options {
  std::string zipDecompressor;         // 2: full paths of the archivers
  std::string lhaDecompressor;         // 3
  std::string zipCompressor;           // 4
  std::string lhaCompressor;           // 5
  std::string packetDirectory;         // 6: each of these ends in a backslash
  std::string replyPacketPath;         // 7
  std::string importDirectory;         // 8
  std::string exportDirectory;         // 9
  std::string defaultUserName;         // 10
  std::string taglineSelection;        // 11: "Random", "Manual" or "Disabled"
  std::int32_t currentAreaPosition = 0;     // 13
  std::int32_t currentMessagePosition = 0;  // 14
  std::string boardExtensions;              // 15: "Read and Write", "Read Only" or "Off"
  bool archiveOn = true;                    // 16
  std::int32_t archiveKeepDays = 0;         // 17: 0 keeps every message
};

constexpr const char* kExtensionsReadWrite = "Read and Write";
constexpr const char* kExtensionsReadOnly = "Read Only";
constexpr const char* kExtensionsOff = "Off";
// What the board extensions setting switches on: reading them from a
// packet, and writing them into its reply packet.
bool readBoardExtensions();
bool writeBoardExtensions();

extern Options options;
// Every setting empty or 0, as before the defaults are set.
void resetOptions();

constexpr int kOptionFieldCount = 17;
// The fields every version reads; those after them keep their defaults
// when the file ends before them.
constexpr int kClassicOptionFieldCount = 14;
// The archive's fields, written only when not at their defaults.
constexpr int kFirstArchiveField = 16;
constexpr int kOptionLengthOffset = 0;  // within a field
constexpr int kOptionLengthSize = 1;
constexpr int kOptionBytesOffset = kOptionLengthOffset + kOptionLengthSize;
constexpr int kMaxOptionFieldSize = 255;
constexpr int kPaletteFieldSize = 200;
constexpr int kPaletteField = 12;
constexpr int kAreaPositionField = 13;
constexpr int kMessagePositionField = 14;
constexpr int kBoardExtensionsField = 15;
constexpr int kArchiveOnField = 16;
constexpr int kArchiveDaysField = 17;
// No file the program writes is longer; bytes beyond are never read.
constexpr int kMaxOptionsFileSize = kOptionFieldCount * (kOptionLengthSize + kMaxOptionFieldSize);
static_assert(kPaletteFieldSize <= kMaxOptionFieldSize, "the palette fits its field");
constexpr const char* kOptionsFileName = "OPTIONS.DAT";

// Sets the defaults, then reads OPTIONS.DAT from the systems directory when
// it is there. A field cut off by the end of the file is empty (0 for the
// positions), except the work directory, which is never left empty. Says
// where a shortened or damaged file ended; a missing file is ok.
ParseResult loadOptions();
// The fields of an OPTIONS.DAT image into the settings, as loadOptions does.
ParseResult parseOptions(ByteView image);
// Writes the fields (16 and 17 only when not at their defaults); false when
// the file could not be written.
bool saveOptions();
// What a path setting names.
enum class SettingKind {
  File,       // a program: confirming without a file name leaves the setting as it was
  Directory,  // a directory: the chosen directory counts, with or without a file name
};
// Lets the user choose a file for a path setting with the file selector; the
// setting becomes the chosen directory and file name when the user confirms.
void locateSetting(const std::string& title, std::string& setting, SettingKind kind);

}  // namespace kestrune
