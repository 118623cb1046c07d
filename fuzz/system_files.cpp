// SYSTEM.DAT and an area file of arbitrary bytes: loading, listing, the
// sorted message list, retrieval marks, system copies and the area sort never
// read outside an image, never loop and keep every listed record whole, and
// positions stay inside their lists.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/directories.h"
#include "fuzz/fuzz_home.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_files.h"

using namespace kestrune;

namespace {


const char* listsBroken() {
  const ByteView system = systemView();
  for (std::int32_t offset : messageBase.areaList) {
    std::uint8_t length = 0;
    if (!system.byte(offset, length) || length < kMinAreaRecordLength || !system.holds(offset, length)) {
      return "an area record outside the image";
    }
  }
  const ByteView area = areaView();
  for (std::int32_t offset : messageBase.messageList) {
    std::int32_t length = 0;
    if (!area.longInt(offset, length) || length < kMinMessageRecordLength || !area.holds(offset, length)) {
      return "a message record outside the image";
    }
  }
  const auto messages = static_cast<std::int32_t>(messageBase.messageList.size());
  if (messages > 0 && (messageBase.currentMessage < 0 || messageBase.currentMessage >= messages)) {
    return "currentMessage outside the list";
  }
  return nullptr;
}

// The input is a 16-bit little-endian size, that many bytes of SYSTEM.DAT
// and the rest as the area file of the first listed area. What broke, or
// null when every promise held.
const char* loadSystemFiles(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return nullptr;
  const std::size_t systemSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string_view system(reinterpret_cast<const char*>(data) + 2, systemSize);
  const std::string_view area(reinterpret_cast<const char*>(data) + 2 + systemSize, size - 2 - systemSize);
  if (!writeWholeFile(systemFilePath(), system)) return "SYSTEM.DAT not written";
  loadSystem(AllAreas);
  AreaRecord first;
  if (areaAt(0, first) && !writeWholeFile(workDirectory + areaFileName(first.areaNumber), area)) {
    return "area file not written";
  }
  loadSystem(AreasWithMessages);
  if (const char* broken = listsBroken()) return broken;
  // Only areas with messages are listed, and each has its file.
  for (std::int32_t position = 0; position < areaCount(); ++position) {
    AreaRecord record;
    if (!areaAt(position, record) || record.messageCount < 1) return "an area without messages listed for reading";
    if (record.areaNumber != first.areaNumber) writeWholeFile(workDirectory + areaFileName(record.areaNumber), "");
  }
  openReadingPosition(static_cast<std::int32_t>(systemSize % 3) - 1, static_cast<std::int32_t>(size % 5) - 1);
  if (const char* broken = listsBroken()) return broken;
  MessageHeader header;
  for (std::int32_t i = 0; messageAt(i, header); ++i) {
    if (header.toName.size() > 255 || header.subject.size() > 255) return "a string longer than 255 bytes";
  }
  toggleRetrievalMarks(true);
  // The copy and its restoration walk the same records.
  const std::string id = systemRecord.packetId;
  if (saveSystemCopy() && restoreSystem(id)) {
    loadSystem(AllAreas);
    for (std::int32_t position = 0; position < areaCount(); ++position) {
      AreaRecord record;
      if (areaAt(position, record) && record.messageCount != 0) return "a count left by restoring";
    }
  }
  platform::removeFile(systemCopyPath(id));
  loadSystem(AllAreas);
  sortAreas();
  return listsBroken();
}


bool prepare() {
  if (!fuzzing::makeFuzzSystemsHome()) return false;
  initMessageBase();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready) return 0;
  fuzzing::stopIfBroken(loadSystemFiles(data, size));
  return 0;
}
