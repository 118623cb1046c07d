/*
 * Turns the bytes of FIND.DAT into a list of results and back. Reading hands parseResultBlocks a
 * callback that knows the area count, so each block is checked on its own and a bad one is dropped
 * without ending the walk. Writing starts each block as zeros and lets the two put functions fill
 * in the fields, which leaves the unused rest zero.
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
  // With no areas loaded every result is dropped, as no position is below 0.
  if (out.areaPosition < 0 || out.areaPosition >= areaCount) {
    noteDamage(damage, ParseStatus::BadField, at + kResultAreaOffset, "areaPosition");
    return false;
  }
  if (out.recordOffset < 0) {
    noteDamage(damage, ParseStatus::BadField, at + kResultRecordOffset, "recordOffset");
    return false;
  }
  // A count of 61 would still end inside the block (8 + 1 + 61 = 70), so the limit of 60 needs its
  // own test.
  if (length > kMaxResultSubject || !block.counted(kResultSubjectOffset, out.subject)) {
    noteDamage(damage, ParseStatus::BadLength, at + kResultSubjectOffset, "subject");
    return false;
  }
  return true;
}

}  // namespace

ParseResult parseFindFile(ByteView image, std::int32_t areaCount, FindResults& out) {
  // Entries are appended and counted towards the limit, so leftovers would take the place of new
  // ones.
  out = FindResults{};
  return parseResultBlocks(image, out.searchString, out.entries, kMaxFindResults,
                           [areaCount](ByteView block, std::int64_t at, FindResult& entry, ParseResult& damage) {
                             return readResult(block, at, areaCount, entry, damage);
                           });
}

std::string findFileImage(const FindResults& results) {
  std::string image(kFindBlockSize, '\0');
  putBlockCounted(image, kSearchStringOffset, results.searchString, kFindBlockSize - 1);
  for (const FindResult& entry : results.entries) {
    std::string block(kFindBlockSize, '\0');
    putBlockLong(block, kResultAreaOffset, static_cast<std::uint32_t>(entry.areaPosition));
    putBlockLong(block, kResultRecordOffset, static_cast<std::uint32_t>(entry.recordOffset));
    putBlockCounted(block, kResultSubjectOffset, entry.subject, kMaxResultSubject);
    image += block;
  }
  return image;
}

void putBlockLong(std::string& block, int offset, std::uint32_t value) {
  // Lowest byte first: 258 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(offset + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putBlockCounted(std::string& block, int offset, const std::string& text, std::size_t most) {
  const std::string kept = text.substr(0, most);
  block[static_cast<std::size_t>(offset)] = static_cast<char>(kept.size());
  // Replaces as many bytes as it writes, so the block keeps its size as long as offset + 1 + most
  // stays within it.
  block.replace(static_cast<std::size_t>(offset) + 1, kept.size(), kept);
}

}  // namespace kestrune
