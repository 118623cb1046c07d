#include "platform/homelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dosfs.h"

namespace kestrune::platform {

namespace {

constexpr std::size_t kMostHolderBytes = 20;

int lockFd = -1;

// The process number the holder wrote: digits only, so a damaged file
// cannot put anything else into the message.
std::string holderOf(int fd) {
  char buffer[kMostHolderBytes];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  std::string digits;
  for (ssize_t i = 0; i < n && buffer[i] >= '0' && buffer[i] <= '9'; ++i) digits += buffer[i];
  return digits;
}

}  // namespace

HomeLock lockHome(std::string& holder) {
  holder.clear();
  if (lockFd >= 0) return HomeLock::Taken;
  const std::string path = hostPathOf(kHomeLockPath);
  // Close-on-exec: an archiver still running after the reader ended must
  // not keep the home locked.
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    holder = path.empty() ? std::string("no drive C:") : std::strerror(errno);
    return HomeLock::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    holder = error == EWOULDBLOCK ? holderOf(fd) : std::strerror(error);
    ::close(fd);
    if (error == EWOULDBLOCK) return HomeLock::HeldByAnother;
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL ? HomeLock::Unsupported : HomeLock::Failed;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // A number that cannot be written leaves the lock as good; only the next
  // reader's message lacks the number.
  const bool written =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  static_cast<void>(written);
  lockFd = fd;
  return HomeLock::Taken;
}

void unlockHome() {
  if (lockFd < 0) return;
  // The file stays: removing it could let two readers lock two different files.
  ::close(lockFd);
  lockFd = -1;
}

}  // namespace kestrune::platform
