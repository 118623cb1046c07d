/*
 * Reads and writes files in one piece, with sizes held to a signed 32-bit integer.
 */
#include "reading/message_files.h"

#include <limits>

#include "core/memblock_file.h"
#include "platform/dosfs.h"

namespace kestrune {

bool readWholeFile(const std::string& path, MemBlock& block, std::int32_t& size) {
  freeBlock(block);
  size = 0;
  platform::FileChannel file;
  if (!file.openInput(path)) return false;
  const std::int64_t length = file.length();
  // An empty file succeeds with an empty block; one over 2147483647 bytes fails before anything is
  // allocated.
  if (length <= 0 || length > std::numeric_limits<std::int32_t>::max()) return length == 0;
  allocUnclearedBlock(block, static_cast<std::int32_t>(length));
  // A short read frees the block, so callers get the whole file or nothing.
  if (block.size() != length || readFileIntoBlock(file, block, 0, block.size()) != length) {
    freeBlock(block);
    return false;
  }
  size = block.size();
  return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
  // Tested before opening, so oversized input leaves the old file alone.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  platform::FileChannel file;
  if (!file.openOutput(path)) return false;
  const bool written = file.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return file.close() && written;
}

}  // namespace kestrune
