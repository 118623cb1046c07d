// The SOUP import on arbitrary AREAS, message and index files: no crash, no
// hang, and nothing written but SYSTEM.DAT and area files in the work
// directory.
//
// Input: a 32-bit little-endian length of AREAS (cut to what the input
// holds), AREAS, then the rest is both 1.MSG and 1.IDX, so that every
// encoding an AREAS line names for prefix 1 reads it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/directories.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_home.h"
#include "fuzz/import_home.h"
#include "packets/file_ops.h"
#include "packets/packet_loading.h"
#include "packets/soup/soup_import.h"
#include "packets/systems.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "reading/message_base.h"
#include "screen/input.h"
#include "screen/textscreen.h"

using namespace kestrune;
namespace fs = std::filesystem;

namespace {

void cleanUp() { shutdownScreen(); }

using kestrune::fuzzing::check;

bool prepare() {
  if (!fuzzing::makeFuzzHome()) return false;
  platform::setClockOverride("06/15/2024 10:20:30");
  screenBackend = platform::Backend::Headless;
  if (!initScreen()) return false;
  std::atexit(cleanUp);
  initMessageBase();
  fs::create_directories(fs::path(fuzzing::fuzzHome) / "WORK" / "TEMP");
  fs::create_directories(fs::path(fuzzing::fuzzHome) / "WORK" / "SYSTEMS");
  workDirectory = "C:\\WORK\\";
  temporaryDirectory = "C:\\WORK\\TEMP\\";
  systemsDirectory = "C:\\WORK\\SYSTEMS\\";
  // Prompt boxes end at once, as when the window is closing.
  input.quitRequested = -1;
  return true;
}

void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  platform::FileChannel out;
  check(out.openOutput(temporaryDirectory + name) && out.write(data, static_cast<std::int32_t>(size)) && out.close());
}

std::size_t lengthAt(const std::uint8_t* data) {
  return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::size_t>(data[3]) << 24);
}

// Only SYSTEM.DAT and area files in the work directory; the packet's files in
// TEMP; the message archive (with its log) in the home; nothing anywhere else.
void checkWrites() {
  for (const auto& e : fs::recursive_directory_iterator(fuzzing::fuzzHome)) {
    const fs::path rel = fs::relative(e.path(), fuzzing::fuzzHome);
    if (rel.parent_path().empty() && rel.string().rfind("ARCHIVE.DB", 0) == 0 && e.is_regular_file()) continue;
    check(rel.begin()->string() == "WORK");
    if (rel.parent_path() == "WORK" && e.is_regular_file()) check(fuzzing::areaFileName(rel.filename().string()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready || size < 4) return 0;
  const std::size_t areasLength = std::min(lengthAt(data), size - 4);
  const std::uint8_t* areas = data + 4;
  const std::uint8_t* rest = areas + areasLength;
  const std::size_t restLength = static_cast<std::size_t>(data + size - rest);
  deleteAllFiles(temporaryDirectory);
  deleteAllFiles(workDirectory);
  writeFile("AREAS", areas, areasLength);
  writeFile("1.MSG", rest, restLength);
  writeFile("1.IDX", rest, restLength);
  // The check the load makes before the work directory is emptied reads
  // the same files; it must leave the system record as it found it.
  clearSystemRecord();
  soupPacketDescribed();
  check(systemRecord.packetId.empty() && systemRecord.systemName.empty());
  importMessagePacket(kSoupFormat);
  checkWrites();
  check(systemRecord.packetId == "SOUP");
  return 0;
}
