// Loading a SYSTEM.DAT and an area file made of arbitrary bytes, shared by
// the fuzz target and the replay of its corpus in the tests. The input is a
// 16-bit little-endian size, that many bytes of SYSTEM.DAT and the rest as
// the area file of the first listed area. Checks the promises of the
// loaders: every listed record and message lies inside its
// image, walks end, positions stay inside their lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/directories.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_files.h"

namespace kestrune::fuzzing {

inline const char* listsBroken() {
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

// workDirectory and systemsDirectory must name existing directories. What
// broke, or null when every promise held.
inline const char* loadSystemFiles(const std::uint8_t* data, std::size_t size) {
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

}  // namespace kestrune::fuzzing
