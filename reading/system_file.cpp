/*
 * Decodes the header length and single area records from a SYSTEM.DAT image, checking each length
 * before relying on it. The header length is the first record's offset, and adding a recordLength
 * to its record's offset gives the next.
 */
#include "reading/system_file.h"

namespace kestrune {

std::int32_t headerLengthOf(ByteView image) {
  std::int32_t length = 0;
  if (!image.longInt(kHeaderLengthOffset, length)) return -1;
  if (length < kMinHeaderLength || !image.holds(0, length)) return -1;
  return length;
}

bool readAreaRecord(ByteView image, std::int64_t offset, AreaRecord& out, ParseResult& damage) {
  std::uint8_t length = 0;
  if (!image.byte(offset + kAreaLengthOffset, length)) {
    noteDamage(damage, ParseStatus::Truncated, offset, "recordLength");
    return false;
  }
  // A recordLength of 0 would also leave a walk over the records stuck at the same offset.
  if (length < kMinAreaRecordLength) {
    noteDamage(damage, ParseStatus::BadLength, offset, "recordLength");
    return false;
  }
  const ByteView record = image.part(offset, length);
  if (record.size == 0) {
    noteDamage(damage, ParseStatus::Truncated, offset, "recordLength");
    return false;
  }
  std::uint8_t flags = 0;
  record.byte(kAreaFlagsOffset, flags);
  out.offset = static_cast<std::int32_t>(offset);
  out.recordLength = length;
  out.areaFlags = flags;
  record.longInt(kAreaNumberOffset, out.areaNumber);
  record.longInt(kAreaCountOffset, out.messageCount);
  ByteCursor names(record, kAreaNameOffset);
  names.countedCut(out.areaName, "areaName");
  // Bytes left after the name mean an alias: a 5-byte name ends at 16, so a recordLength of 20 has
  // one.
  out.hasAlias = !names.atEnd();
  out.areaAlias.clear();
  if (out.hasAlias) names.countedCut(out.areaAlias, "areaAlias");
  // The cursor counts from the record's start, so offset is added to give a position in the image.
  if (!names.result.ok()) noteDamage(damage, names.result.status, offset + names.result.offset, names.result.field);
  return true;
}

}  // namespace kestrune
