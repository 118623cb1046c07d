// FIND.DAT on arbitrary bytes: no crash, no read outside the image, at most
// 999 entries, each fitting the area count and its block; what is kept
// writes back as blocks of 70 bytes and reads back the same. The first byte
// picks the number of areas of the packet.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_check.h"
#include "reading/find_results.h"

using namespace kestrune;

namespace {

using kestrune::fuzzing::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t areas = data[0] % 64;
  FindResults results;
  parseFindFile(ByteView(data + 1, size - 1), areas, results);
  check(results.entries.size() <= static_cast<std::size_t>(kMaxFindResults));
  for (const FindResult& entry : results.entries) {
    check(entry.areaPosition >= 0 && entry.areaPosition < areas);
    check(entry.recordOffset >= 0);
    check(entry.subject.size() <= static_cast<std::size_t>(kMaxResultSubject));
  }
  const std::string image = findFileImage(results);
  check(image.size() == static_cast<std::size_t>(kFindBlockSize) * (results.entries.size() + 1));
  FindResults again;
  check(parseFindFile(ByteView(image), areas, again).ok());
  check(again.searchString == results.searchString && again.entries == results.entries);
  return 0;
}
