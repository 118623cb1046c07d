// Code page 437, the character set the program holds all text in.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune::platform {

// Unicode code point of a code page 437 byte (0 maps to 0; 1-31 and 127 are
// the PC's pictures, as the font draws them).
char32_t cp437ToUnicode(std::uint8_t byte);
// The byte for a code point, or -1 when code page 437 has no such character.
int unicodeToCp437(char32_t codePoint);

std::string cp437ToUtf8(const std::string& text);
// Characters code page 437 lacks are dropped; invalid UTF-8 bytes too.
std::string utf8ToCp437(const std::string& text);

}  // namespace kestrune::platform
