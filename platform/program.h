// Where the program is, as the program sees it.
#pragma once

#include <string>

namespace kestrune::platform {

// The executable's full DOS path: the program directory is the reader's home,
// drive C:'s root.
std::string programPath();
// Host path of the directory holding the running executable.
std::string installDirectory();
// Host path of a file that ships with the program (the help text, the
// archiver stand-in), found from where the executable is: beside it in the
// build tree, else in ../lib/kestrune-reader/ or ../share/kestrune-reader/
// of an installed tree, wherever that tree was moved. Empty when none is
// there.
std::string shippedFilePath(const std::string& name);
// Links dosPath to the shipped file of this name, so the program finds its
// own copy wherever it was built or installed. An earlier link is pointed
// anew; a file of the user's by that name is kept, and nothing is done when
// no such file ships.
void linkShippedFile(const std::string& name, const std::string& dosPath);
// The address of entry in the module of this name that ships with the program
// (found as shippedFilePath finds it), loaded on first use and kept for the
// run. Null, with problem said in one line, when the module is not there or
// cannot be loaded.
void* shippedModuleEntry(const std::string& module, const char* entry, std::string& problem);

}  // namespace kestrune::platform
