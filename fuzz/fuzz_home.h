// A reader home of a fuzz target's own under $TMPDIR (else /tmp) as drive C:,
// removed when the target ends. A TMPDIR in memory (/dev/shm) spares the
// saves their waits for the disk.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "config/directories.h"
#include "platform/dosfs.h"

namespace kestrune::fuzzing {

inline char fuzzHome[4096] = "";

// Plain file calls: the file layer's own state is gone at exit.
inline void removeFuzzHome() {
  std::error_code ignored;
  std::filesystem::remove_all(fuzzHome, ignored);
}

inline bool makeFuzzHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::snprintf(fuzzHome, sizeof fuzzHome, "%s/kestrune-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (mkdtemp(fuzzHome) == nullptr) return false;
  std::atexit(removeFuzzHome);
  setenv("KESTRUNE_HOME", fuzzHome, 1);
  platform::initDrives();
  return true;
}

// The fuzz home with its work and systems directories, named as the reader
// names them.
inline bool makeFuzzSystemsHome() {
  if (!makeFuzzHome()) return false;
  platform::makeDirectory("C:\\WORK");
  platform::makeDirectory("C:\\WORK\\SYSTEMS");
  workDirectory = "C:\\WORK\\";
  systemsDirectory = "C:\\WORK\\SYSTEMS\\";
  return true;
}

// A broken rule ends the run, so the fuzzer keeps the input that broke it.
inline void stopIfBroken(const char* broken) {
  if (broken == nullptr) return;
  std::fprintf(stderr, "broken: %s\n", broken);
  std::abort();
}

}  // namespace kestrune::fuzzing
