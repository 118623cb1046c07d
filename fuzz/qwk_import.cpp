// The QWK import on arbitrary CONTROL.DAT, DOOR.ID and MESSAGES.DAT: no
// crash, no hang, and nothing written but SYSTEM.DAT and area files in the
// work directory.
//
// Input: two 32-bit little-endian lengths, of CONTROL.DAT and of DOOR.ID
// (each cut to what the input holds), those files, then MESSAGES.DAT.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/import_home.h"
#include "packets/file_ops.h"
#include "packets/packet_loading.h"
#include "packets/qwk/qwk_import.h"
#include "packets/systems.h"

using namespace kestrune;

using kestrune::fuzzing::check;
using kestrune::fuzzing::lengthAt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = fuzzing::prepareImportHome();
  if (!ready || size < 8) return 0;
  const std::size_t controlLength = std::min(lengthAt(data), size - 8);
  const std::size_t doorLength = std::min(lengthAt(data + 4), size - 8 - controlLength);
  const std::uint8_t* control = data + 8;
  const std::uint8_t* door = control + controlLength;
  const std::uint8_t* messages = door + doorLength;
  deleteAllFiles(temporaryDirectory);
  deleteAllFiles(workDirectory);
  fuzzing::writeTemporaryFile("CONTROL.DAT", control, controlLength);
  fuzzing::writeTemporaryFile("DOOR.ID", door, doorLength);
  fuzzing::writeTemporaryFile("MESSAGES.DAT", messages, static_cast<std::size_t>(data + size - messages));
  // The check the load makes before the work directory is emptied reads
  // the same files; it must leave the system record as it found it.
  clearSystemRecord();
  qwkPacketDescribed();
  check(systemRecord.packetId.empty() && systemRecord.systemName.empty());
  importMessagePacket(kQwkFormat);
  fuzzing::checkImportWrites();
  check(systemRecord.packetId.size() <= 8);
  return 0;
}
