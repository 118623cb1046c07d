// The archive header readers of the archiver stand-ins on archives made by
// the real tools (levels 0 to 3, ZIP64, a self-extractor's stub in front):
// names and stated sizes in archive order, and whether the archive is whole.
#include "platform/archivers/entry_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace kestrune::archivers;

namespace {

const fs::path kCorpus = fs::path(KESTRUNE_SOURCE_DIR) / "fuzz" / "corpus" / "archive_headers";

using Entries = std::vector<std::pair<std::string, std::uint64_t>>;

Entries entriesOf(const Listing& listing) {
  Entries all;
  for (const StatedEntry& e : listing.entries) all.emplace_back(e.name, e.size);
  return all;
}

}  // namespace

TEST(ArchiveEntries, NamesAndSizesAsTheHeadersStateThem) {
  const Entries two = {{"CONTROL.DAT", 14}, {"MESSAGES.DAT", 300}};
  struct Case {
    const char* file;
    bool zip;
    ListingStatus status;
    Entries entries;
  } cases[] = {
      {"l0.lzh", false, ListingStatus::Whole, two},
      {"l1.lzh", false, ListingStatus::Whole, two},
      {"l2.lzh", false, ListingStatus::Whole, two},
      {"l3.lzh", false, ListingStatus::Whole, {{"DOOR.ID", 13}}},
      {"endmark.lzh", false, ListingStatus::Whole, {}},
      {"cut.lzh", false, ListingStatus::CutShort, {{"CONTROL.DAT", 14}}},  // what came before the cut
      {"plain.zip", true, ListingStatus::Whole, two},
      {"z64.zip", true, ListingStatus::Whole, two},
      {"sfx.zip", true, ListingStatus::Whole, two},
      {"l2.lzh", true, ListingStatus::Damaged, {}},  // no ZIP at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const FileSource source(kCorpus / c.file);
    ASSERT_TRUE(source.isOpen());
    const Listing listing = c.zip ? listZipArchive(source) : listLhaArchive(source);
    EXPECT_EQ(listing.status, c.status) << listing.problem;
    EXPECT_EQ(entriesOf(listing), c.entries);
  }
}

TEST(ArchiveEntries, AZipCutShortOrWithFewerEntriesThanItSaysIsNotWhole) {
  const FileSource whole(kCorpus / "plain.zip");
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(whole.read(0, static_cast<std::size_t>(whole.size()), bytes));
  // Every cut loses the end record or part of the directory it points back to.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    const MemorySource source(bytes.data(), cut);
    EXPECT_NE(listZipArchive(source).status, ListingStatus::Whole) << "cut at " << cut;
  }
  // The end record claims a third entry.
  std::vector<unsigned char> more = bytes;
  more[more.size() - 22 + 10] = 3;
  more[more.size() - 22 + 8] = 3;
  const MemorySource source(more.data(), more.size());
  EXPECT_EQ(listZipArchive(source).status, ListingStatus::Damaged);
}
