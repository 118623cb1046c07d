// The archive listings on arbitrary bytes: no crash, no hang, and never a
// name the bytes do not hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "packets/archive_listing.h"
#include "packets/systems.h"

using namespace kestrune;

namespace {

using kestrune::fuzzing::check;

// Every entry costs its header at least: 46 bytes of central directory or
// 30 of local header in a ZIP, 22 bytes of header in an LHA archive.
void checkListing(const std::vector<std::string>& names, std::size_t size, std::size_t perEntry) {
  std::size_t nameBytes = 0;
  for (const std::string& name : names) {
    nameBytes += name.size();
    for (char c : name) check(!(c >= 'a' && c <= 'z'));
  }
  check(names.size() * perEntry + nameBytes <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ArchiveReader reader = readerOf(data, size);
  std::vector<std::string> names;
  listZipArchive(reader, names);
  checkListing(names, size, 30);
  names.clear();
  listLhaArchive(reader, names);
  checkListing(names, size, 22);
  if (size > kSignatureBytes) {
    const int compression = compressionOf(data, static_cast<std::int64_t>(size));
    check(compression == CompressionZip || compression == CompressionLha || compression == CompressionNone);
  }
  return 0;
}
