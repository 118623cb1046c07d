// The whole program: start-up, the main menu loop and shutdown.
#pragma once

#include <string>
#include <vector>

namespace kestrune {

// Returns the process exit status: 0, or 1 when the window could not open.
int runApplication();
// Shows the main screens in turn until the program is closing.
void runMainLoop();
// Creates WORK under the program directory, then TEMP and SYSTEMS in it, each
// only when missing; returns the ones it created, in order. A failure is
// silent: the files that belong there then fail where they are used.
std::vector<std::string> createWorkDirectories();

}  // namespace kestrune
