// What the fuzz targets of the packet imports share: a headless reader on a
// drive of its own with the work directories, and the check that an import
// wrote nothing but SYSTEM.DAT and area files in the work directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/directories.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_home.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "reading/message_base.h"
#include "screen/input.h"
#include "screen/textscreen.h"

namespace kestrune::fuzzing {


inline bool prepareImportHome() {
  namespace fs = std::filesystem;
  if (!makeFuzzHome()) return false;
  platform::setClockOverride("06/15/2024 10:20:30");
  screenBackend = platform::Backend::Headless;
  if (!initScreen()) return false;
  std::atexit([] { shutdownScreen(); });
  initMessageBase();
  fs::create_directories(fs::path(fuzzHome) / "WORK" / "TEMP");
  fs::create_directories(fs::path(fuzzHome) / "WORK" / "SYSTEMS");
  workDirectory = "C:\\WORK\\";
  temporaryDirectory = "C:\\WORK\\TEMP\\";
  systemsDirectory = "C:\\WORK\\SYSTEMS\\";
  // Prompt boxes end at once, as when the window is closing.
  input.quitRequested = -1;
  return true;
}

inline void writeTemporaryFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  platform::FileChannel out;
  check(out.openOutput(temporaryDirectory + name) && out.write(data, static_cast<std::int32_t>(size)) && out.close());
}

inline std::size_t lengthAt(const std::uint8_t* data) {
  return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::size_t>(data[3]) << 24);
}

inline bool areaFileName(const std::string& name) {
  // The notes of the messages sit beside the area files.
  if (name == "SYSTEM.DAT" || name == "MESSAGES.NTS") return true;
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot > 4 || name.substr(dot) != ".DAT") return false;
  return std::all_of(name.begin(), name.begin() + static_cast<long>(dot),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Only SYSTEM.DAT and area files in the work directory, and the message
// archive (with its log) in the home; nothing new anywhere else.
inline void checkImportWrites() {
  namespace fs = std::filesystem;
  for (const auto& e : fs::recursive_directory_iterator(fuzzHome)) {
    const fs::path rel = fs::relative(e.path(), fuzzHome);
    if (rel.parent_path().empty() && rel.string().rfind("ARCHIVE.DB", 0) == 0 && e.is_regular_file()) continue;
    check(rel.begin()->string() == "WORK");
    if (rel.parent_path() == "WORK" && e.is_regular_file()) check(areaFileName(rel.filename().string()));
  }
}

}  // namespace kestrune::fuzzing
