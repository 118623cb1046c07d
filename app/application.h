// The whole program: start-up, the main menu loop and shutdown.
#pragma once

#include <string>
#include <vector>

namespace kestrune {

// Returns the process exit status: 0, or 1 when the reader could not start
// (no display for the window, a home that cannot hold its files or that
// another reader is using; said in the terminal, and in a box when the
// window is open).
int runApplication();
// Shows the main screens in turn until the program is closing.
void runMainLoop();
// Shows the KESTRUNE_DRIVES entries that could not be taken in a message
// box (and on standard error) and waits for OK; nothing when all were.
void reportDriveProblems();
// Creates WORK under the program directory, then TEMP and SYSTEMS in it, each
// only when missing; returns the ones it created, in order. Start-up refuses
// to run on when one of them is still missing afterwards.
std::vector<std::string> createWorkDirectories();

}  // namespace kestrune
