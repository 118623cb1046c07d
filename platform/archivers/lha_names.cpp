#include "platform/archivers/lha_names.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace kestrune::archivers {

namespace {

// Far more entries than any packet holds; a hostile archive of tiny headers
// ends here.
constexpr std::size_t kMaxEntries = 65536;
// Level 3 headers state their size in 32 bits; none real is near this.
constexpr std::uint64_t kMaxHeaderSize = 1 << 20;
constexpr std::uint64_t kFixedPart = 21;  // up to and including the level byte

using Bytes = std::vector<unsigned char>;

std::uint64_t littleEndian(const Bytes& bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

bool readAt(std::ifstream& in, std::uint64_t at, std::uint64_t count, Bytes& out) {
  out.assign(static_cast<std::size_t>(count), 0);
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
  return in && static_cast<std::uint64_t>(in.gcount()) == count;
}

// Extended headers: [type][data][size of the next one], each `size` bytes in
// all, the first one's size given by the caller. A file name (type 1) found
// there replaces `name`. False when one reaches past `limit`.
bool readExtendedHeaders(std::ifstream& in, std::uint64_t at, std::uint64_t limit, std::uint64_t size,
                         int sizeBytes, std::string& name) {
  Bytes ext;
  while (size != 0) {
    if (size < 1 + static_cast<std::uint64_t>(sizeBytes) || size > limit - at || !readAt(in, at, size, ext))
      return false;
    const std::size_t dataEnd = ext.size() - static_cast<std::size_t>(sizeBytes);
    if (ext[0] == 1) name.assign(ext.begin() + 1, ext.begin() + static_cast<std::ptrdiff_t>(dataEnd));
    at += size;
    size = littleEndian(ext, dataEnd, sizeBytes);
  }
  return true;
}

std::string lastComponent(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\\xFF");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

}  // namespace

std::vector<std::string> lhaStoredNames(const std::filesystem::path& archive) {
  std::vector<std::string> names;
  std::error_code ec;
  const std::uint64_t fileSize = std::filesystem::file_size(archive, ec);
  std::ifstream in(archive, std::ios::binary);
  if (ec || !in) return names;
  std::uint64_t at = 0;
  Bytes h;
  while (names.size() < kMaxEntries && fileSize - at > kFixedPart && readAt(in, at, kFixedPart, h)) {
    // The end mark, a 0 byte, reads as a header too short to be one.
    const int level = h[20];
    const std::uint64_t packed = littleEndian(h, 7, 4);
    std::uint64_t headerSize = 0;
    std::string name;
    if (level == 0 || level == 1) {
      headerSize = 2 + static_cast<std::uint64_t>(h[0]);
      if (!readAt(in, at, headerSize, h)) break;
      const std::uint64_t nameLength = h.size() > 21 ? h[21] : 0;
      // Name and CRC; level 1 adds the system byte and the first extension size.
      if (headerSize < 22 + nameLength + (level == 0 ? 2 : 5)) break;
      name.assign(h.begin() + 22, h.begin() + 22 + static_cast<std::ptrdiff_t>(nameLength));
      if (level == 1) {
        // The extensions follow the header and count in the packed size.
        const std::uint64_t start = at + headerSize;
        if (packed > fileSize - std::min(start, fileSize) ||
            !readExtendedHeaders(in, start, start + std::min(packed, kMaxHeaderSize),
                                 littleEndian(h, headerSize - 2, 2), 2, name))
          break;
      }
    } else if (level == 2 || level == 3) {
      Bytes fixed;
      if (!readAt(in, at, level == 2 ? 26 : 32, fixed)) break;
      headerSize = level == 2 ? littleEndian(fixed, 0, 2) : littleEndian(fixed, 24, 4);
      const std::uint64_t baseSize = fixed.size();
      if (headerSize < baseSize || headerSize > kMaxHeaderSize || headerSize > fileSize - at) break;
      const int sizeBytes = level == 2 ? 2 : 4;
      if (!readExtendedHeaders(in, at + baseSize, at + headerSize, littleEndian(fixed, baseSize - sizeBytes, sizeBytes),
                               sizeBytes, name))
        break;
    } else {
      break;
    }
    const std::string last = lastComponent(name);
    if (!last.empty()) names.push_back(last);
    if (packed > fileSize) break;
    at += headerSize + packed;
    if (at >= fileSize) break;
  }
  return names;
}

}  // namespace kestrune::archivers
