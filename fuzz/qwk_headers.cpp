// The QWK import of a board of today on arbitrary HEADERS.DAT and
// MESSAGES.DAT: the HEADERS.DAT reader, the QWKE and control lines at the
// top of each text and the UTF-8 conversion. No crash, no hang, nothing
// written but SYSTEM.DAT, area files and their notes in the work
// directory, and every stored string within its counted length.
//
// Input: a 32-bit little-endian length of HEADERS.DAT (cut to what the
// input holds), HEADERS.DAT, then MESSAGES.DAT. CONTROL.DAT names
// conferences 0 and 1; TOREADER.EXT is there when the input's first byte is
// odd.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/import_home.h"
#include "packets/file_ops.h"
#include "packets/packet_loading.h"
#include "packets/qwk/headers_dat.h"
#include "packets/qwk/qwk_import.h"
#include "packets/systems.h"

using namespace kestrune;

using kestrune::fuzzing::check;
using kestrune::fuzzing::lengthAt;

namespace {

const std::string kControl =
    "Fuzz BBS\r\nNowhere\r\n000\r\nSysop, Sysop\r\n0,FUZZ\r\n01-01-2024,00:00:00\r\nReader\r\n\r\n0\r\n0\r\n1\r\n"
    "0\r\nMain\r\n1\r\nOther\r\n\r\n\r\n\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = fuzzing::prepareImportHome();
  if (!ready || size < 4) return 0;
  const std::size_t headersLength = std::min(lengthAt(data), size - 4);
  const std::uint8_t* headers = data + 4;
  const std::uint8_t* messages = headers + headersLength;
  // The reader alone first: every section it keeps is within its bounds.
  HeadersDat parsed;
  parseHeadersDat(std::string_view(reinterpret_cast<const char*>(headers), headersLength), parsed);
  for (const auto& [offset, section] : parsed.sections) {
    check(offset >= 0);
    for (const std::string* value : {&section.subject, &section.to, &section.sender, &section.messageId,
                                     &section.inReplyTo, &section.whenWritten}) {
      check(value->size() <= kMaxHeadersValue);
    }
  }
  deleteAllFiles(temporaryDirectory);
  deleteAllFiles(workDirectory);
  fuzzing::writeTemporaryFile("CONTROL.DAT", reinterpret_cast<const std::uint8_t*>(kControl.data()), kControl.size());
  fuzzing::writeTemporaryFile("HEADERS.DAT", headers, headersLength);
  fuzzing::writeTemporaryFile("MESSAGES.DAT", messages, static_cast<std::size_t>(data + size - messages));
  if (data[0] & 1) fuzzing::writeTemporaryFile("TOREADER.EXT", data, 1);
  clearSystemRecord();
  importMessagePacket(kQwkFormat);
  fuzzing::checkImportWrites();
  return 0;
}
