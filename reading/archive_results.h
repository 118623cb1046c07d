// Find in the archive: the last archive search and its results, kept in
// ARCHFIND.DAT beside FIND.DAT in the systems directory.
//
// A sibling of FIND.DAT rather than entries in it: FIND.DAT's results name
// a position in the loaded packet's area list and a record offset in its
// area file, which its reader checks against the packet, and it is deleted
// with every packet loaded; an archive result names a message of the
// archive, which stays valid across packets.
//
// A sequence of 70-byte blocks, little-endian. The number of results is
// (file size / 70) - 1, rounded down.
//
// Block 0:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       1+n    searchString, counted string (as typed, up to 45)
//   1+n     rest   zero
//
// Blocks 1 ... n, one result each:
//
//   OFFSET  SIZE   DESCRIPTION
//   0       4      messageId, low 32 bits: the archive's id of the message
//   4       4      messageId, high 32 bits
//   8       1+n    row, counted string, n at most 60: board, date, subject
//   9+n     rest   zero
//
// Damage: a block cut short, with an id below 1 or a row claiming more than
// 60 bytes is dropped; at most 999 are taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"
#include "reading/archive.h"

namespace kestrune {

constexpr int kArchiveIdLowOffset = 0;
constexpr int kArchiveIdHighOffset = 4;
constexpr int kArchiveRowOffset = 8;

struct ArchiveResults {
  std::string searchString;
  std::vector<ArchiveHit> entries;
};

// Which results the Find screen shows and searches: the packet's or the
// archive's. The caption reads "Find" or "Find in Archive".
extern bool findInArchive;
extern ArchiveResults archiveResults;

ParseResult parseArchiveResults(ByteView image, ArchiveResults& out);
std::string archiveResultsImage(const ArchiveResults& results);
std::string archiveResultsPath();  // ARCHFIND.DAT in the systems directory

// Reads ARCHFIND.DAT (empty results without it).
void loadArchiveResults();
// Searches the archive for typed and writes ARCHFIND.DAT; a failure to
// write it is said.
void runArchiveSearch(const std::string& typed);
// Opens result n in the viewer; false (said) when the archive no longer
// holds it.
bool openArchiveResult(std::int32_t n);
// Shows an archived message in the viewer's Archive area; one of the loaded
// board moves the reading position to its own area, where a reply to it
// goes.
void openArchivedInViewer(const ArchivedMessage& message);

}  // namespace kestrune
