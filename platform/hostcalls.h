// The host file calls the DOS layer makes, in one table.
//
// Every open, read, write, sync, rename, link, stat and directory read of
// platform/dosfs.cpp goes through hostCalls(), so a test can replace one entry
// and make the host fail at exactly the step it wants (a full disk on the
// third write, a sync that reports an I/O error, a rename refused), then
// restore the real calls. The program itself never changes the table.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace kestrune::platform {

struct HostCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(int fd)> close;
  std::function<ssize_t(int fd, void* buffer, std::size_t count, off_t offset)> pread;
  std::function<ssize_t(int fd, const void* data, std::size_t count, off_t offset)> pwrite;
  std::function<int(int fd)> fsync;
  std::function<int(int fd, struct stat* st)> fstat;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(const char* path, struct stat* st)> stat;
  std::function<int(const char* path, struct stat* st)> lstat;
  std::function<int(const char* path, int mode)> access;
  // Both return a string the caller frees, or null.
  std::function<char*(const char* path)> realpath;
  std::function<char*(char* buffer, std::size_t size)> getcwd;
  std::function<int(const char* from, const char* to)> rename;
  // rename that refuses to replace an existing name; -1 with EINVAL or
  // ENOSYS where the host cannot.
  std::function<int(const char* from, const char* to)> renameNoReplace;
  std::function<int(int fromDirectory, const char* from, int toDirectory, const char* to, int flags)> linkat;
  std::function<int(const char* path)> unlink;
  std::function<int(const char* path, mode_t mode)> mkdir;
  std::function<int(const char* path)> rmdir;
  std::function<DIR*(const char* path)> opendir;
  std::function<dirent*(DIR* directory)> readdir;
  std::function<int(DIR* directory)> closedir;
};

// The calls in use.
HostCalls& hostCalls();
// The host's own calls, to restore the table or to pass calls on to.
const HostCalls& realHostCalls();

}  // namespace kestrune::platform
