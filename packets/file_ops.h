// Whole files by their DOS paths: whether one is there, a copy, emptying a
// directory.
#pragma once

#include <string>

namespace kestrune {

// Deletes the files (not the subdirectories) of directory, which ends in a
// backslash.
void deleteAllFiles(const std::string& directory);
// A search for path (wildcards allowed) with every attribute finds an entry.
bool fileExists(const std::string& path);
// A copy of source as destination, created or replaced; nothing when source
// does not exist. True when the whole copy is in place (the old destination
// stays otherwise).
bool copyFile(const std::string& source, const std::string& destination);

}  // namespace kestrune
