/*
 * Derives the four shared directory paths from the running executable's path, each ending in a
 * backslash so that a file name can be appended to it directly.
 */
#include "config/directories.h"

#include "platform/program.h"
#include "screen/fileselector.h"

namespace kestrune {

std::string programDirectory;
std::string workDirectory;
std::string temporaryDirectory;
std::string systemsDirectory;

void resetDirectories() {
  programDirectory = programDirectoryOf(platform::programPath());
  const std::string defaultWork = programDirectory + "WORK\\";
  workDirectory = defaultWork;
  temporaryDirectory = defaultWork + "TEMP\\";
  systemsDirectory = defaultWork + "SYSTEMS\\";
}

}  // namespace kestrune
