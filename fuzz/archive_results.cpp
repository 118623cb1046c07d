// ARCHFIND.DAT on arbitrary bytes: no crash, no read outside the image, at
// most 999 entries, each with an id above 0 and a row of at most 60 bytes;
// what is kept writes back as blocks of 70 bytes and reads back the same.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_check.h"
#include "reading/archive_results.h"

using namespace kestrune;

namespace {

using kestrune::fuzzing::check;

bool same(const ArchiveResults& a, const ArchiveResults& b) {
  if (a.searchString != b.searchString || a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (a.entries[i].id != b.entries[i].id || a.entries[i].row != b.entries[i].row) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ArchiveResults results;
  parseArchiveResults(ByteView(data, size), results);
  check(results.entries.size() <= static_cast<std::size_t>(kMaxArchiveHits));
  for (const ArchiveHit& hit : results.entries) {
    check(hit.id > 0);
    check(hit.row.size() <= static_cast<std::size_t>(kArchiveRowCells));
  }
  const std::string image = archiveResultsImage(results);
  check(image.size() == 70 * (results.entries.size() + 1));
  ArchiveResults again;
  check(parseArchiveResults(ByteView(image), again).ok());
  check(same(again, results));
  return 0;
}
