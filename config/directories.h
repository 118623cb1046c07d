// The directories the program keeps its files in. Start-up owns them; the
// screens, the options and the packet code read them. DOS paths, upper case,
// each ending in a backslash.
#pragma once

#include <string>

namespace kestrune {

// The executable's directory: the reader's home.
extern std::string programDirectory;
// Where the packet is unpacked; the options may move it elsewhere.
extern std::string workDirectory;
// These two stay under the default work directory even when the options move
// the work directory.
extern std::string temporaryDirectory;
extern std::string systemsDirectory;

// The program directory from the executable's path, and the work, temporary
// and systems directories under it, as start-up sets them before the options
// are read.
void resetDirectories();

}  // namespace kestrune
