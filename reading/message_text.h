// Message text decoding: the bytes of a message turned into 80-column lines
// of characters and colour attributes (ANSI escape sequences, PCBoard "@"
// codes, word wrap, message cleaning), and those lines drawn on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/memblock.h"

namespace kestrune {

constexpr int kLineWidth = 80;  // cells of one decoded line
// The most lines one message decodes into: one per text byte and
// kSpareDecodedLines more, and never more than kMaxDecodedLines. Cursor moves
// and text past the last line stay on it, so that a few bytes of cursor
// moves cannot ask for gigabytes.
constexpr std::int32_t kMaxDecodedLines = 1 << 20;
constexpr std::int32_t kSpareDecodedLines = 4096;

// Attribute byte of a cell (CellAttribute):
//   BITS  DESCRIPTION
//   0-2   background colour number 0-7 (ANSI order: black red green yellow
//         blue magenta cyan white)
//   3-5   foreground colour number 0-7
//   6     high intensity of the foreground
//   7     always 0
constexpr std::uint8_t kDefaultAttribute = 56;  // white on black, normal intensity
constexpr std::uint8_t kIntensityBit = 64;
constexpr int inkComponentOf(std::uint8_t attribute) { return (attribute / 8) % 16; }
constexpr int paperComponentOf(std::uint8_t attribute) { return attribute % 8; }

struct DecodedText {
  MemBlock characters;  // row n (0-based) at offset 80 x n
  MemBlock attributes;  // same layout
  std::int32_t lineCount = 0;
  bool colourUsed = false;  // an ANSI "m" sequence or a valid "@X" code was seen
};

// What decodeText interprets besides plain text.
enum DecodeFlags {
  DecodeAnsi = 1,      // ESC "[" sequences and PCBoard "@" codes
  DecodeCleaning = 2,  // drop Internet header blocks and blank or control lines around the text
};

// The current message's text, rebuilt by every decode.
extern DecodedText decodedText;
// The viewer's two switches, both on at start-up.
extern bool ansiOn;
extern bool cleaningOn;
// The upper-cased text being located; every occurrence is highlighted.
extern std::string searchText;

// Decodes the text bytes into decoded (replacing what it held).
void decodeText(std::string_view text, int flags, DecodedText& decoded);
// Decodes the message at currentMessage with the switches ansiOn and
// cleaningOn: the working MessageHeader gets its fields and text, decodedText
// its lines. Without such a message both are empty (one blank line).
void decodeMessage();

// Characters of line n with trailing blanks removed; "" past the end.
std::string messageLine(const DecodedText& decoded, std::int32_t n);
std::string messageLine(std::int32_t n);

// Draws line n at pixel row y0 + 16 x (n - top) of the draw page, all 640
// pixels wide, with searchText highlighted.
void drawMessageLine(const DecodedText& decoded, std::int32_t n, std::int32_t top, int y0);
void drawMessageLine(std::int32_t n, std::int32_t top, int y0);

}  // namespace kestrune
