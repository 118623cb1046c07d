/*
 * Keeps the last archive search in archiveResults and in a file, and opens its hits in the viewer.
 * runArchiveSearch fills the global and writes it through archiveResultsImage; loadArchiveResults
 * replaces it from the file, with readHit checking the blocks for parseResultBlocks.
 * openArchiveResult takes an index into those entries, looks the message up by its id and passes
 * it to openArchivedInViewer, which also moves the reading position when the loaded packet holds
 * the message's area.
 */
#include "reading/archive_results.h"

#include "config/directories.h"
#include "config/options.h"
#include "reading/find_results.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/message_text.h"
#include "reading/message_viewer.h"
#include "screen/promptbox.h"

namespace kestrune {

bool findInArchive = false;
ArchiveResults archiveResults;

namespace {

constexpr int kBlockSize = kFindBlockSize;  // the frame FIND.DAT has
constexpr int kMaxRow = kArchiveRowCells;
// A full row ends at 8 + 1 + 60 = 69, within the 70 bytes of a block.
static_assert(kArchiveRowOffset + 1 + kMaxRow <= kBlockSize);

bool readHit(ByteView block, std::int64_t at, ArchiveHit& out, ParseResult& damage) {
  std::int32_t low = 0, high = 0;
  std::uint8_t length = 0;
  if (!block.longInt(kArchiveIdLowOffset, low) || !block.longInt(kArchiveIdHighOffset, high) ||
      !block.byte(kArchiveRowOffset, length)) {
    noteDamage(damage, ParseStatus::Truncated, at, "result block");
    return false;
  }
  // Both halves pass through uint32_t so that a low half with its top bit set is not sign-extended
  // over the high one: high 1 and low -1 give 8589934591, not -1.
  out.id = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                                     static_cast<std::uint32_t>(low));
  if (out.id < 1) {
    noteDamage(damage, ParseStatus::BadField, at, "messageId");
    return false;
  }
  // A length of 61 would still fit the block, 8 + 1 + 61 = 70, so the row limit needs a test of
  // its own beside counted.
  if (length > kMaxRow || !block.counted(kArchiveRowOffset, out.row)) {
    noteDamage(damage, ParseStatus::BadLength, at + kArchiveRowOffset, "row");
    return false;
  }
  return true;
}

// The loaded board's position of an area number in the reading list; -1
// when the packet has no such area.
std::int32_t loadedAreaPosition(std::int32_t number) {
  AreaRecord record;
  for (std::int32_t p = 0; p < areaCount(); ++p) {
    if (areaAt(p, record) && record.areaNumber == number) return p;
  }
  return -1;
}


}  // namespace

std::string archiveResultsPath() { return systemsDirectory + "ARCHFIND.DAT"; }

ParseResult parseArchiveResults(ByteView image, ArchiveResults& out) {
  out = ArchiveResults{};
  return parseResultBlocks(image, out.searchString, out.entries, kMaxArchiveHits, readHit);
}

std::string archiveResultsImage(const ArchiveResults& results) {
  std::string image(kBlockSize, '\0');
  putBlockCounted(image, 0, results.searchString, kBlockSize - 1);
  for (const ArchiveHit& hit : results.entries) {
    std::string block(kBlockSize, '\0');
    const auto id = static_cast<std::uint64_t>(hit.id);
    putBlockLong(block, kArchiveIdLowOffset, static_cast<std::uint32_t>(id));
    putBlockLong(block, kArchiveIdHighOffset, static_cast<std::uint32_t>(id >> 32));
    putBlockCounted(block, kArchiveRowOffset, hit.row, kMaxRow);
    image += block;
  }
  return image;
}

void loadArchiveResults() {
  MemBlock image;
  std::int32_t size = 0;
  // Cleared before reading, so a missing file leaves no results of an earlier search behind.
  archiveResults = ArchiveResults{};
  if (readWholeFile(archiveResultsPath(), image, size)) parseArchiveResults(ByteView(image, size), archiveResults);
  freeBlock(image);
}

void runArchiveSearch(const std::string& typed) {
  if (!options.archiveOn) {
    promptOk("The message archive is off.|The Options screen turns it on.");
    return;
  }
  archiveResults.searchString = typed;
  searchArchive(typed, archiveResults.entries);
  // A failed save is reported and nothing more: the new results stay in memory until the next
  // loadArchiveResults.
  if (!writeWholeFile(archiveResultsPath(), archiveResultsImage(archiveResults))) {
    promptOk("The search results could not be saved!|" + archiveResultsPath());
  }
}

bool openArchiveResult(std::int32_t n) {
  if (n < 0 || n >= static_cast<std::int32_t>(archiveResults.entries.size())) return false;
  ArchivedMessage message;
  if (!archivedMessage(archiveResults.entries[static_cast<std::size_t>(n)].id, message)) {
    promptOk("This message is no longer in the archive.");
    return false;
  }
  openArchivedInViewer(message);
  return true;
}

void openArchivedInViewer(const ArchivedMessage& message) {
  const bool loaded = archivedOfLoadedBoard(message);
  // A reply to it goes into its own area of the loaded packet.
  const std::int32_t position = loaded ? loadedAreaPosition(message.areaNumber) : -1;
  // An area that is already current is not loaded again. Position -1, for another board or an area
  // the packet lacks, leaves the reading position alone.
  if (position >= 0 && position != messageBase.currentArea) {
    messageBase.currentArea = position;
    loadArea();
  }
  // A packet result opened from the Find screen sets searchText; it is emptied here so that an
  // earlier search does not carry over to this message.
  searchText.clear();
  showArchivedMessage(message, loaded && position >= 0);
}

}  // namespace kestrune
