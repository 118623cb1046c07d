// The fields of Bluewave's little-endian records, as the packet and the
// reply index hold them: text NUL-terminated inside its width, a text that
// fills its width ending there, never in the next field.
#pragma once

#include <cstdint>
#include <string>

#include "core/byteview.h"

namespace kestrune::bluewave {

// A text field: up to its first NUL inside its width; what lies past the end
// of the view reads as NUL.
inline std::string textField(const ByteView& record, std::int64_t offset, std::int64_t width) {
  std::string out;
  std::uint8_t byte = 0;
  for (std::int64_t i = 0; i < width && record.byte(offset + i, byte) && byte != 0; ++i) {
    out += static_cast<char>(byte);
  }
  return out;
}

inline std::uint16_t wordField(const ByteView& record, std::int64_t offset) {
  std::uint16_t value = 0;
  return record.word(offset, value) ? value : 0;
}

inline std::int32_t longField(const ByteView& record, std::int64_t offset) {
  std::int32_t value = 0;
  return record.longInt(offset, value) ? value : 0;
}

}  // namespace kestrune::bluewave
