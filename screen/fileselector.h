// The program's own file chooser: a modal panel listing the subdirectories
// and the matching files of one directory, with the drives A: to P:.
#pragma once

#include <string>

#include "screen/textscreen.h"

namespace kestrune {

constexpr int kListingMaxEntries = 2000;
constexpr int kListingEntrySize = 14;  // marker, name of up to 12, NUL
constexpr char kFolderMarker = kGlyphFolder;

// The file field shows this many cells and holds names up to this long, so
// that a long host name can be typed as it stands.
constexpr int kFileFieldCells = 12;
constexpr int kFileFieldLength = 80;

enum SelectorFlags : unsigned {
  SelectorAnyName = 0,             // a name to write to: a new one will do
  SelectorExistingFile = 1u << 0,  // a file to open: a name that finds none is said, and the selector stays
};

// directory (in/out): a directory ending in a backslash, or a full path
// pattern such as C:\PACKETS\*.QWK, or empty for the program directory; it comes back as the directory part of
// the final pattern. fileName (in/out): the file field. result: 1 when the
// user confirmed, 0 otherwise. The file field is slot 0 of the list block.
// A typed name that is the long host name of a file of the directory comes
// back as that file's DOS name.
void fileSelector(const std::string& title, std::string& directory, std::string& fileName, int& result,
                  SelectorFlags flags = SelectorAnyName);

// The directory part of a path pattern (up to and including the last
// backslash; empty when there is none) and the mask after it.
std::string patternDirectory(const std::string& pattern);
std::string patternMask(const std::string& pattern);
// The program directory of an executable's path: at most 150 characters, cut
// at a NUL, upper-cased and cut after its last backslash (whole when it has
// none). The selector starts there when given no directory.
std::string programDirectoryOf(std::string path);

}  // namespace kestrune
