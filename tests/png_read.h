// Reads back the PNGs the program writes, for tests that compare pictures.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kestrune::test {

// Walks the chunks of a PNG, joins the image data, inflates it in one call and drops each row's
// filter byte, which leaves packed RGB rows in the picture. A failure returns false with a
// message, and the picture may by then hold a new size without matching pixels, so use it only
// after true.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Gives 0xRRGGBB. Nothing checks the range, so x and y must lie inside the picture; at width 4,
  // (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// The casts matter where char is signed: a byte of 0x80 or more would otherwise extend its sign
// over the higher bytes.
inline std::uint32_t bigEndian32(const std::string& data, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(data[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(data[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(data[at + 2])} << 8) | static_cast<std::uint8_t>(data[at + 3]);
}

// Reads the program's PNGs: 8-bit RGB, no interlace, one zlib stream, filter
// 0 on every row. Anything else is reported.
inline bool decodePng(const std::string& file, Picture& picture, std::string& error) {
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return error = "not a PNG", false;
  std::string idat;
  bool header = false;
  // 12 is the size of a chunk without data: length, type and CRC, 4 bytes each.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = bigEndian32(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) return error = "truncated chunk " + type, false;
    const std::string data = file.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13) return error = "bad IHDR", false;
      picture.width = static_cast<int>(bigEndian32(data, 0));
      picture.height = static_cast<int>(bigEndian32(data, 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return error = "not 8-bit RGB without interlace", false;
      header = true;
    } else if (type == "IDAT") {
      // The zlib stream may be split between chunks at any byte, so it is inflated only once
      // joined.
      idat += data;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  // A size of 2^31 or more has turned negative in the cast to int and stops here too.
  if (!header || picture.width <= 0 || picture.height <= 0) return error = "no image header", false;
  if (idat.size() < 2) return error = "no image data", false;

  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  // The spare byte lets a stream one byte too long inflate and then fail the size check: 2 x 3
  // pixels need 21 bytes and get 22.
  std::string raw((rowBytes + 1) * static_cast<std::size_t>(picture.height) + 1, '\0');
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK) {
    return error = "the image data is not a whole zlib stream", false;
  }
  raw.resize(rawSize);

  if (raw.size() != (rowBytes + 1) * static_cast<std::size_t>(picture.height)) return error = "wrong data size", false;
  picture.rgb.resize(rowBytes * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * (rowBytes + 1);
    if (raw[row] != 0) return error = "row filter other than none", false;
    std::memcpy(&picture.rgb[static_cast<std::size_t>(y) * rowBytes], &raw[row + 1], rowBytes);
  }
  return true;
}

}  // namespace kestrune::test
