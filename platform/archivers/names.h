// Name rules shared by the archiver stand-ins: DOS-style masks and the
// flattening of archive entry names.
#pragma once

#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace kestrune::archivers {

using platform::upperAscii;

// Case-insensitive match of '*' and '?' against a whole name. As in DOS, a
// mask ending in ".*" also matches names without any dot, so "*.*" matches
// every name.
bool dosMaskMatches(std::string_view mask, std::string_view name);

// The last component of an entry name, split at '/' as well as '\', since
// archives made on DOS may carry either separator.
std::string_view entryBaseName(std::string_view name);

// False for names that must never be created: empty, "." and "..".
bool isPlainFileName(std::string_view name);

}  // namespace kestrune::archivers
