/*
 * Shrinks an arbitrary byte range to the page bounds inside it and passes them to madvise, whose
 * result is ignored; where MADV_HUGEPAGE is not defined, the call does nothing.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kestrune::platform {

void preferLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || !data) return;
  const auto pageSize = static_cast<std::uintptr_t>(page);
  // Start rounds up and end down: with 4096-byte pages, address 5000 and size 10000 give 8192 to
  // 12288. A range holding no whole page makes no call.
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + pageSize - 1) / pageSize * pageSize;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / pageSize * pageSize;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace kestrune::platform
