// TAGLINE.DAT, TEMPTAG.DAT and the text files taglines are imported from.
//
// TAGLINE.DAT: the user's taglines, records back to back, no header,
// little-endian:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       4      recordLength, signed: bytes of the whole record,
//                  textLength + 5 (written as a 16-bit value and 16 zero bits)
//   4       1      textLength n
//   5       n      text, code page 437, no terminator
//
// TEMPTAG.DAT: the taglines found by a steal or an import, waiting to be
// picked; 82-byte records, no header; the count is the file length / 82:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       1      textLength n, at most 80
//   1       n      text
//   1+n     80-n   zero
//   81      1      keepMark: 0 in the file
//
// Damage: a TAGLINE.DAT record whose length is shorter than its fixed
// fields, whose text runs past the record, or whose record runs past the
// image ends the walk; the records before it stay. A TEMPTAG.DAT record
// whose length byte is above 80 ends its walk the same way; a piece shorter
// than a record at the end is no record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/byteview.h"

namespace kestrune {

constexpr const char* kTaglineFileName = "TAGLINE.DAT";
constexpr const char* kTempTagFileName = "TEMPTAG.DAT";

constexpr int kTaglineLengthOffset = 0;
constexpr int kTaglineLengthSize = 4;
constexpr int kTaglineTextLengthOffset = 4;
constexpr int kTaglineTextOffset = 5;
constexpr int kMaxTaglineText = 255;  // one length byte
static_assert(kTaglineLengthOffset + kTaglineLengthSize == kTaglineTextLengthOffset);
static_assert(kTaglineTextLengthOffset + 1 == kTaglineTextOffset);

constexpr int kTempTagRecordSize = 82;
constexpr int kTempTagLengthOffset = 0;
constexpr int kTempTagTextOffset = 1;
constexpr int kMaxTempTagText = 80;
constexpr int kTempTagKeepOffset = 81;
static_assert(kTempTagTextOffset + kMaxTempTagText == kTempTagKeepOffset);
static_assert(kTempTagKeepOffset + 1 == kTempTagRecordSize);

// What the screens let a tagline be: the prompts take 75 characters.
constexpr int kTaglineFieldWidth = 75;
// The most taglines the list holds, and the most a steal or an import
// offers.
constexpr std::int32_t kMaxTaglines = 100000;
constexpr std::int32_t kMaxFoundTaglines = 20000;

// The taglines of a TAGLINE.DAT image, in file order. A file of more than
// kMaxTaglines gives the first ones and the status TooMany.
enum class TaglineCount { Whole, TooMany };
ParseResult parseTaglineFile(ByteView image, std::vector<std::string>& taglines,
                             TaglineCount* count = nullptr);
// The image of TAGLINE.DAT for these taglines (each cut to 255).
std::string taglineFileImage(const std::vector<std::string>& taglines);

// The taglines of a TEMPTAG.DAT image, at most kMaxFoundTaglines.
ParseResult parseTempTagFile(ByteView image, std::vector<std::string>& taglines);
// One TEMPTAG.DAT record: the text without the double quotes around it,
// cut to 80.
std::string tempTagRecord(std::string_view text);

// The lines of an imported text file: CR LF, LF and CR end a line, a line
// longer than 80 keeps its first 80 characters, an empty one is kept as
// such (the selection list drops it). At most kMaxFoundTaglines lines.
std::vector<std::string> importedLines(std::string_view text);

// The tagline a decoded message line holds, trimmed, cut to 80; empty when
// it holds none: "... " and the saying; "* ", a name, "*" and the saying;
// byte 254, a name, byte 254 and the saying.
std::string taglineOfLine(std::string_view line);

}  // namespace kestrune
