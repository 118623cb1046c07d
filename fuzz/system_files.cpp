// SYSTEM.DAT and an area file of arbitrary bytes: loading, listing, the
// sorted message list, retrieval marks, system copies and the area sort never
// read outside an image, never loop and keep every listed record whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_home.h"
#include "fuzz/system_files_load.h"
#include "platform/dosfs.h"

using namespace kestrune;

namespace {

bool prepare() {
  if (!fuzzing::makeFuzzHome()) return false;
  platform::makeDirectory("C:\\WORK");
  platform::makeDirectory("C:\\WORK\\SYSTEMS");
  workDirectory = "C:\\WORK\\";
  systemsDirectory = "C:\\WORK\\SYSTEMS\\";
  initMessageBase();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready) return 0;
  if (const char* broken = fuzzing::loadSystemFiles(data, size)) {
    std::fprintf(stderr, "broken: %s\n", broken);
    std::abort();
  }
  return 0;
}
