/*
 * Passes emptying and searching straight to the platform layer, and builds copying from its
 * channels, going through the existence check first.
 */
#include "packets/file_ops.h"

#include <algorithm>
#include <cstdint>

#include "platform/dosfs.h"

namespace kestrune {

void deleteAllFiles(const std::string& directory) { platform::removeAllFiles(directory); }

bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  platform::FindState state;
  return platform::findFirst(path, 0x3F, state);
}

bool copyFile(const std::string& source, const std::string& destination) {
  if (!fileExists(source)) return false;
  platform::FileChannel from, to;
  if (!from.openInput(source) || !to.openOutput(destination)) return false;
  const std::int64_t length = from.length();
  std::int64_t copied = 0;
  char block[32768];
  while (copied < length) {
    // The minimum is taken in 64 bits, so the narrowing cast never sees more than 32768: 70000
    // bytes go as 32768, 32768 and 4464.
    const std::int32_t got = from.read(block, static_cast<std::int32_t>(std::min<std::int64_t>(length - copied, sizeof block)));
    if (got <= 0 || !to.write(block, got)) return false;  // an unfinished copy leaves no file
    copied += got;
  }
  from.close();
  // Success hangs on this close, which the early returns above never reach.
  return to.close();
}

}  // namespace kestrune
