// Which host directory a DOS path names, so that a walk of a tree can tell
// when a link has led it back into a directory it is already inside of
// (DOS trees have no links; host trees may).
#pragma once

#include <cstdint>
#include <string>

namespace kestrune::platform {

struct DirectoryIdentity {
  std::uint64_t device = 0, inode = 0;
  bool operator==(const DirectoryIdentity&) const = default;
};

// False when the path names no directory.
bool directoryIdentity(const std::string& dosPath, DirectoryIdentity& identity);

}  // namespace kestrune::platform
