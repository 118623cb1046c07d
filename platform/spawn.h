// Starting another program hidden and watching for its end, and the
// archiver stand-ins the reader starts.
//
// A command line is split at blanks (the program's own paths hold none:
// aliases have no blanks). The first word is the DOS path of the program;
// every later word that is a DOS path ("X:\...", a last component with
// wildcards kept as it is) becomes its host path. The program gets these
// words as its argument vector, without a shell, with its standard streams
// on /dev/null, so nothing in a file name can change what runs.
#pragma once

#include <string>
#include <vector>

namespace kestrune::platform {

// The argument vector of a command line, host paths in place of DOS paths.
// False when the line is empty or a DOS path names nothing reachable.
bool commandArguments(const std::string& commandLine, std::vector<std::string>& arguments);

// Starts the command line; the handle of the running program, or 0 when it
// could not be started.
int startProgram(const std::string& commandLine);
// What a program left when it ended: its exit status 0-255, 128 + the
// number of the signal that ended it, or one of these.
constexpr int kNotStarted = -1;
constexpr int kStillRunning = -2;  // the wait was given up
// True while the program of the handle runs (pausing the caller briefly, so
// that a waiting loop does not spin); false once it has ended, or for 0. On
// false, exitStatus (when given) holds how it ended, or kNotStarted for a
// handle that was never a running program.
bool programRunning(int handle, int* exitStatus = nullptr);
// Ends the program of the handle (a closing reader does not leave its
// archiver running) and waits for its end.
void endProgram(int handle);
// Removes the scratch directories that archiver stand-ins no longer
// running left in the directory (one killed part-way, or with the reader).
void removeStaleArchiverScratch(const std::string& dosDirectory);
// Runs a host program found on PATH with these arguments as its argument
// vector (no shell, no DOS paths), standard input and error on /dev/null,
// standard output collected into output when given (at most 64 KiB), else on
// /dev/null. Waits up to timeoutMs, then ends the program. The exit status as
// programRunning gives it; kNotStarted when it could not be started (none of
// that name on PATH), kStillRunning when it had to be ended.
int runHostProgram(const std::vector<std::string>& arguments, int timeoutMs, std::string* output = nullptr);
// True for an existing regular file that this user may run.
bool isExecutableFile(const std::string& dosPath);

// Makes C:\TOOLS\ and links PKUNZIP.EXE, PKZIP.EXE, WINZIP.EXE and LHA.EXE
// in it to the stand-in that ships with the program, each only when it
// is missing (a link whose target is gone counts as missing; a file of the
// user's is never replaced).
void installArchiverLinks();
// The same with the stand-in's host path given.
void installArchiverLinks(const std::string& standInHostPath);

}  // namespace kestrune::platform
