// SOUP message files as the format lays them out, for the tests that make
// SOUP packets and reply archives.
#pragma once

#include <cstddef>
#include <string>

namespace kestrune::test {

// A news batch message: its "#! rnews" line with the byte count, then the bytes.
inline std::string rnews(const std::string& message) {
  return "#! rnews " + std::to_string(message.size()) + "\n" + message;
}

// A binary message: a big-endian byte count (which may lie), then the bytes.
inline std::string binary(const std::string& message, std::size_t length) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
  return out + message;
}
inline std::string binary(const std::string& message) { return binary(message, message.size()); }

}  // namespace kestrune::test
