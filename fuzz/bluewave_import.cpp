// The Bluewave import on arbitrary .INF, .MIX, .FTI and .DAT files: no
// crash, no hang, and nothing written but SYSTEM.DAT and area files in the
// work directory.
//
// Input: three 32-bit little-endian lengths, of the .INF, the .MIX and the
// .FTI (each cut to what the input holds), those files, then the .DAT.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/import_home.h"
#include "packets/bluewave/bluewave_import.h"
#include "packets/file_ops.h"
#include "packets/packet_loading.h"
#include "packets/systems.h"

using namespace kestrune;

using kestrune::fuzzing::check;
using kestrune::fuzzing::lengthAt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = fuzzing::prepareImportHome();
  if (!ready || size < 12) return 0;
  const std::uint8_t* at = data + 12;
  const char* names[] = {"PKT.INF", "PKT.MIX", "PKT.FTI"};
  deleteAllFiles(temporaryDirectory);
  deleteAllFiles(workDirectory);
  for (int i = 0; i < 3; ++i) {
    const std::size_t length = std::min(lengthAt(data + 4 * i), static_cast<std::size_t>(data + size - at));
    fuzzing::writeTemporaryFile(names[i], at, length);
    at += length;
  }
  fuzzing::writeTemporaryFile("PKT.DAT", at, static_cast<std::size_t>(data + size - at));
  // The check the load makes before the work directory is emptied reads
  // the same files; it must leave the system record as it found it.
  clearSystemRecord();
  bluewavePacketDescribed();
  check(systemRecord.packetId.empty() && systemRecord.systemName.empty());
  importMessagePacket(kBluewaveFormat);
  fuzzing::checkImportWrites();
  check(systemRecord.packetId.size() <= 8);
  return 0;
}
