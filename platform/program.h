// Where the program is, as the program sees it.
#pragma once

#include <string>

namespace kestrune::platform {

// The executable's full DOS path: the program directory is the reader's home,
// drive C:'s root.
std::string programPath();
// Host path of the directory holding the installed executable (for the
// files that ship beside it, such as the archiver stand-ins).
std::string installDirectory();

}  // namespace kestrune::platform
