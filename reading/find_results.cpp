/*
 * Converts between FindResults and the blocks of FIND.DAT. parseFindFile takes the search string
 * from block 0 and passes each later block to readResult, which fills an entry or notes the damage
 * at its offset in the file; a dropped block does not stop the ones after it. findFileImage starts
 * from zeroed blocks, so the bytes behind each string are zero.
 */
#include "reading/find_results.h"

namespace kestrune {

namespace {

// One result block; false (damage noted) when it cannot be trusted.
bool readResult(ByteView block, std::int64_t at, std::int32_t areaCount, FindResult& out, ParseResult& damage) {
  std::uint8_t length = 0;
  if (!block.longInt(kResultAreaOffset, out.areaPosition) || !block.longInt(kResultRecordOffset, out.recordOffset) ||
      !block.byte(kResultSubjectOffset, length)) {
    noteDamage(damage, ParseStatus::Truncated, at, "result block");
    return false;
  }
  // With 3 areas, positions 0 to 2 pass; with none, every result is dropped.
  if (out.areaPosition < 0 || out.areaPosition >= areaCount) {
    noteDamage(damage, ParseStatus::BadField, at + kResultAreaOffset, "areaPosition");
    return false;
  }
  if (out.recordOffset < 0) {
    noteDamage(damage, ParseStatus::BadField, at + kResultRecordOffset, "recordOffset");
    return false;
  }
  // The limit needs its own test: a count of 61 would still fit the block, as 8 + 1 + 61 = 70.
  if (length > kMaxResultSubject || !block.counted(kResultSubjectOffset, out.subject)) {
    noteDamage(damage, ParseStatus::BadLength, at + kResultSubjectOffset, "subject");
    return false;
  }
  return true;
}

void putLong(std::string& block, int offset, std::int32_t value) {
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first: 0x1234 is stored as 34 12 00 00.
    block[static_cast<std::size_t>(offset + i)] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
  }
}

void putCounted(std::string& block, int offset, const std::string& text, std::size_t most) {
  // Cutting first keeps the count byte true to the bytes copied. The caller's limit must fit the
  // block, or replace would lengthen it.
  const std::string kept = text.substr(0, most);
  block[static_cast<std::size_t>(offset)] = static_cast<char>(kept.size());
  block.replace(static_cast<std::size_t>(offset) + 1, kept.size(), kept);
}

}  // namespace

ParseResult parseFindFile(ByteView image, std::int32_t areaCount, FindResults& out) {
  out = FindResults{};
  ParseResult damage;
  const ByteView head = image.part(0, kFindBlockSize);
  // An empty image gives empty results without damage; 1 to 69 bytes are a cut block 0.
  if (head.size != kFindBlockSize) {
    if (image.size > 0) noteDamage(damage, ParseStatus::Truncated, 0, "searchString");
    return damage;
  }
  if (!head.counted(kSearchStringOffset, out.searchString)) {
    noteDamage(damage, ParseStatus::BadLength, kSearchStringOffset, "searchString");
  }
  const std::int64_t blocks = static_cast<std::int64_t>(image.size) / kFindBlockSize;
  if (static_cast<std::int64_t>(image.size) % kFindBlockSize != 0) {
    noteDamage(damage, ParseStatus::Truncated, blocks * kFindBlockSize, "result block");
  }
  // A 250-byte image has 3 whole blocks, thus results 1 and 2, and 40 bytes noted as damage. The
  // limit counts kept entries, so dropped blocks use up no places.
  for (std::int64_t n = 1; n < blocks && out.entries.size() < kMaxFindResults; ++n) {
    const std::int64_t at = n * kFindBlockSize;
    FindResult entry;
    if (readResult(image.part(at, kFindBlockSize), at, areaCount, entry, damage)) out.entries.push_back(std::move(entry));
  }
  return damage;
}

std::string findFileImage(const FindResults& results) {
  std::string image(kFindBlockSize, '\0');
  putCounted(image, kSearchStringOffset, results.searchString, kFindBlockSize - 1);
  for (const FindResult& entry : results.entries) {
    std::string block(kFindBlockSize, '\0');
    putLong(block, kResultAreaOffset, entry.areaPosition);
    putLong(block, kResultRecordOffset, entry.recordOffset);
    putCounted(block, kResultSubjectOffset, entry.subject, kMaxResultSubject);
    image += block;
  }
  return image;
}

}  // namespace kestrune
