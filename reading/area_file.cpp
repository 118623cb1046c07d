/*
 * Finds and decodes message records in a loaded area image in two steps: messageRecordLength
 * checks that a whole record lies at an offset, and readMessageRecord then decodes it without
 * reporting damage. Offset plus length is where the next record starts.
 */
#include "reading/area_file.h"

#include <cstdio>

namespace kestrune {

std::string areaFileName(std::int32_t areaNumber) {
  char name[16];
  std::snprintf(name, sizeof name, "%X.DAT", static_cast<unsigned>(static_cast<std::uint32_t>(areaNumber)));
  return name;
}

std::int32_t messageRecordLength(ByteView image, std::int64_t offset, ParseResult& damage) {
  std::int32_t length = 0;
  if (!image.longInt(offset + kMessageLengthOffset, length)) {
    noteDamage(damage, ParseStatus::Truncated, offset, "recordLength");
    return 0;
  }
  // This also refuses zero and negative lengths, with which a walk would stand still or run
  // backwards.
  if (length < kMinMessageRecordLength) {
    noteDamage(damage, ParseStatus::BadLength, offset, "recordLength");
    return 0;
  }
  if (!image.holds(offset, length)) {
    noteDamage(damage, ParseStatus::Truncated, offset, "recordLength");
    return 0;
  }
  return length;
}

void readMessageRecord(ByteView image, std::int64_t offset, MessageHeader& out) {
  std::int32_t length = 0;
  image.longInt(offset + kMessageLengthOffset, length);
  const ByteView record = image.part(offset, length);
  record.word(kMessageStatusOffset, out.status);
  record.word(kMessageDateOffset, out.date);
  record.word(kMessageTimeOffset, out.time);
  ByteCursor strings(record, kMessageStringsOffset);
  out.toName.clear();
  out.fromName.clear();
  out.subject.clear();
  out.text.clear();
  strings.countedCut(out.toName, "toName");
  strings.countedCut(out.fromName, "fromName");
  strings.countedCut(out.subject, "subject");
  // The text has no count of its own: in a 40-byte record whose three strings total 12 bytes it
  // starts at 25 and is 15 long.
  if (!strings.atEnd()) record.bytes(strings.position, static_cast<std::int64_t>(record.size) - strings.position, out.text);
}

}  // namespace kestrune
