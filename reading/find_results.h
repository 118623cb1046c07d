// FIND.DAT: the last search and its results, kept in the systems directory
// so that the list outlives the Find screen and the program.
//
// A sequence of 70-byte blocks, little-endian, no header of its own. The
// number of results is (file size / 70) - 1, rounded down.
//
// Block 0:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       1+n    searchString, counted string (upper case, typed up to 45)
//   1+n     rest   zero
//
// Blocks 1 ... n, one result each:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       4      areaPosition, signed: position in the area list of the
//                  areas with messages
//   4       4      recordOffset, signed: byte offset of the message's record
//                  in its area file
//   8       1+n    subject, counted string, n at most 60
//   9+n     rest   zero
//
// Damage: a file left from another packet, or cut short, is never trusted
// as it stands. A result block whose area position lies outside the area
// list, whose record offset is negative, whose subject claims more than 60
// bytes, or that is cut short is dropped; nothing is read outside its block.
// A block 0 whose string runs past it (or that is cut short) gives an empty
// search string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"

namespace kestrune {

constexpr int kFindBlockSize = 70;
constexpr int kSearchStringOffset = 0;
constexpr int kResultAreaOffset = 0;
constexpr int kResultRecordOffset = 4;
constexpr int kResultSubjectOffset = 8;
constexpr int kMaxResultSubject = 60;
constexpr int kMaxSearchString = 45;  // what the prompt lets the user type
constexpr int kMaxFindResults = 999;
static_assert(kResultSubjectOffset + 1 + kMaxResultSubject <= kFindBlockSize);
static_assert(kSearchStringOffset + 1 + kMaxSearchString <= kFindBlockSize);

struct FindResult {
  std::int32_t areaPosition = 0;
  std::int32_t recordOffset = 0;
  std::string subject;  // cut to 60
  bool operator==(const FindResult&) const = default;
};

struct FindResults {
  std::string searchString;
  std::vector<FindResult> entries;
};

// Reads a FIND.DAT image; entries that do not fit areaCount areas (or their
// block) are dropped, at most 999 are taken. The result says the first
// damage seen.
ParseResult parseFindFile(ByteView image, std::int32_t areaCount, FindResults& out);
// The image of FIND.DAT for these results, block by block.
std::string findFileImage(const FindResults& results);

// The frame FIND.DAT shares with the archive's results file: a first block
// holding the search text, then one block a result, at most `most` taken;
// a last block cut short is damage. readBlock(block, offset, damage) gives
// the entry of one block, or nothing for one it drops.
template <typename Entry, typename ReadBlock>
ParseResult parseResultBlocks(ByteView image, std::string& searchString, std::vector<Entry>& entries,
                              std::size_t most, ReadBlock readBlock) {
  ParseResult damage;
  const ByteView head = image.part(0, kFindBlockSize);
  if (head.size != kFindBlockSize) {
    if (image.size > 0) noteDamage(damage, ParseStatus::Truncated, 0, "searchString");
    return damage;
  }
  if (!head.counted(kSearchStringOffset, searchString)) {
    noteDamage(damage, ParseStatus::BadLength, kSearchStringOffset, "searchString");
  }
  const std::int64_t blocks = static_cast<std::int64_t>(image.size) / kFindBlockSize;
  if (static_cast<std::int64_t>(image.size) % kFindBlockSize != 0) {
    noteDamage(damage, ParseStatus::Truncated, blocks * kFindBlockSize, "result block");
  }
  for (std::int64_t n = 1; n < blocks && entries.size() < most; ++n) {
    const std::int64_t at = n * kFindBlockSize;
    Entry entry;
    if (readBlock(image.part(at, kFindBlockSize), at, entry, damage)) entries.push_back(std::move(entry));
  }
  return damage;
}
// A block's fields as both files write them: little-endian, and a counted
// string cut to `most`.
void putBlockLong(std::string& block, int offset, std::uint32_t value);
void putBlockCounted(std::string& block, int offset, const std::string& text, std::size_t most);

}  // namespace kestrune
