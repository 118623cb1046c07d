// ASCII-only letter case for names on the host and in archives, where code
// page 437's accented letters must keep their bytes. Header-only, since the
// archiver stand-ins share it without linking the reader's library.
#pragma once

#include <string>
#include <string_view>

namespace kestrune::platform {

constexpr char upperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char lowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Upper-cases ASCII letters only; other bytes are kept as they are.
inline std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAsciiChar(c);
  return out;
}

inline std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAsciiChar(c);
  return out;
}

}  // namespace kestrune::platform
