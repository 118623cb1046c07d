/*
 * Fills the table of host calls and hands it out. hostCalls() starts as a copy of realHostCalls(),
 * so changing an entry leaves the real table intact for restoring it.
 */
#include "platform/hostcalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kestrune::platform {

namespace {

int renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  // Fails as a kernel without the call would, so callers need only one fallback.
  errno = ENOSYS;
  return -1;
#endif
}

HostCalls makeRealCalls() {
  HostCalls c;
  // open is variadic and cannot be stored directly under this signature; the lambda fixes its
  // three arguments.
  c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  c.close = ::close;
  c.pread = ::pread;
  c.pwrite = ::pwrite;
  c.fsync = ::fsync;
  c.fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); };
  c.fchmod = ::fchmod;
  c.stat = [](const char* path, struct stat* st) { return ::stat(path, st); };
  c.lstat = [](const char* path, struct stat* st) { return ::lstat(path, st); };
  c.access = ::access;
  // The null buffer makes realpath allocate the result, which the caller must free.
  c.realpath = [](const char* path) { return ::realpath(path, nullptr); };
  c.getcwd = ::getcwd;
  c.rename = ::rename;
  c.renameNoReplace = renameNoReplace;
  c.linkat = ::linkat;
  c.unlink = ::unlink;
  c.mkdir = ::mkdir;
  c.rmdir = ::rmdir;
  c.opendir = ::opendir;
  c.readdir = ::readdir;
  c.closedir = ::closedir;
  return c;
}

}  // namespace

const HostCalls& realHostCalls() {
  static const HostCalls calls = makeRealCalls();
  return calls;
}

HostCalls& hostCalls() {
  static HostCalls calls = realHostCalls();
  return calls;
}

}  // namespace kestrune::platform
