// A reader home of a fuzz target's own under /tmp as drive C:, removed when
// the target ends.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "platform/dosfs.h"

namespace kestrune::fuzzing {

inline char fuzzHome[] = "/tmp/kestrune-fuzz-XXXXXX";

// Plain file calls: the file layer's own state is gone at exit.
inline void removeFuzzHome() {
  std::error_code ignored;
  std::filesystem::remove_all(fuzzHome, ignored);
}

inline bool makeFuzzHome() {
  if (mkdtemp(fuzzHome) == nullptr) return false;
  std::atexit(removeFuzzHome);
  setenv("KESTRUNE_HOME", fuzzHome, 1);
  platform::initDrives();
  return true;
}

}  // namespace kestrune::fuzzing
