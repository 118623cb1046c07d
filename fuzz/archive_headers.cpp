// The archive header readers of the archiver stand-ins on arbitrary bytes,
// read as LHA and as ZIP: no crash, no hang, no read past the file, and
// the promises the listings make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_check.h"
#include "platform/archivers/entry_list.h"

using namespace kestrune::archivers;

namespace {

using kestrune::fuzzing::check;

void checkListing(const Listing& listing, std::size_t size) {
  check(listing.entries.size() <= kMaxListedEntries);
  check((listing.status == ListingStatus::Whole) == listing.problem.empty());
  for (const StatedEntry& entry : listing.entries) {
    // A last component: no separator is left in it.
    check(!entry.name.empty());
    check(entry.name.find('/') == std::string::npos);
  }
  // Every LHA entry takes a header of at least 22 bytes; a ZIP entry 46.
  check(listing.entries.size() <= size / 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemorySource source(data, size);
  checkListing(listLhaArchive(source), size);
  checkListing(listZipArchive(source), size);
  return 0;
}
