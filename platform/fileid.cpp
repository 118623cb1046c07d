/*
 * Identifies the directory behind a DOS path by its host device and inode numbers. stat follows
 * links, so a link and its target compare equal.
 */
#include "platform/fileid.h"

#include <sys/stat.h>

#include "platform/dosfs.h"
#include "platform/hostcalls.h"

namespace kestrune::platform {

bool directoryIdentity(const std::string& dosPath, DirectoryIdentity& identity) {
  const std::string host = hostPathOf(dosPath);
  struct stat st;
  if (host.empty() || hostCalls().stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

}  // namespace kestrune::platform
