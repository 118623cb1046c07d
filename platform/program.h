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
// Links dosPath to the file of this name that ships beside the executable,
// so the program finds its own copy wherever it was built or installed. An
// earlier link is pointed anew; a file of the user's by that name is kept,
// and nothing is done when no such file ships.
void linkShippedFile(const std::string& name, const std::string& dosPath);

}  // namespace kestrune::platform
