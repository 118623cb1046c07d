/*
 * Moves a stretch of a block to or from an open channel piece by piece; a read is cut to fit the
 * block, while a write needs the whole stretch inside.
 */
#include "core/memblock_file.h"

#include <algorithm>

namespace kestrune {

namespace {
constexpr std::int32_t kPieceSize = 32768;
}

std::int32_t readFileIntoBlock(platform::FileChannel& file, MemBlock& block, std::int32_t offset,
                               std::int32_t length) {
  if (length <= 0 || offset < 0 || offset >= block.size()) return 0;
  length = std::min(length, block.size() - offset);
  std::int32_t done = 0;
  while (done < length) {
    const std::int32_t piece = std::min(kPieceSize, length - done);
    const std::int32_t got = file.read(block.span(offset + done, piece), piece);
    done += got;
    // A short piece ends the read; 40000 bytes are asked for as 32768 and then 7232.
    if (got < piece) break;
  }
  return done;
}

bool writeBlockToFile(platform::FileChannel& file, const MemBlock& block, std::int32_t offset,
                      std::int32_t length) {
  // Zero bytes succeed here, because span would answer nullptr for them.
  if (length <= 0) return length == 0;
  if (!block.span(offset, length)) return false;
  for (std::int32_t done = 0; done < length;) {
    const std::int32_t piece = std::min(kPieceSize, length - done);
    if (!file.write(block.span(offset + done, piece), piece)) return false;
    done += piece;
  }
  return true;
}

}  // namespace kestrune
