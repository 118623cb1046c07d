// One reader per home: a lock file in the home, held while the reader runs.
//
// The lock is the host's advisory lock on C:\KREADER.LCK, which the host
// drops when its holder ends in any way, so a reader that crashed leaves a
// file behind but no lock. The file holds the holder's process number, for
// the message of the reader that finds it taken.
#pragma once

#include <string>

namespace kestrune::platform {

// The lock file, a file of the home like any other but no business of the
// user's.
constexpr const char* kHomeLockPath = "C:\\KREADER.LCK";

enum class HomeLock { Taken, HeldByAnother, Unsupported, Failed };

// Takes the lock for this process. HeldByAnother: holder becomes the other
// reader's process number as written in the file (empty when unknown).
// Unsupported: the file system keeps no locks (some network file systems);
// the reader can run, unguarded. Failed: the file cannot be made; holder
// becomes the reason.
HomeLock lockHome(std::string& holder);
// Gives the lock up (also done by the host at exit).
void unlockHome();

}  // namespace kestrune::platform
