// The DOS side of file names, without touching the host: which names are
// 8.3 names, how a host name is shown, the aliases of the others, wildcard
// masks and the parsing of DOS paths. Used by dosfs.cpp; kept apart so the
// rules can be checked on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"

namespace kestrune::platform::dosnames {

// The program's strings hold at most 255 bytes; a longer path cannot come
// from it and is refused.
constexpr std::size_t kMaxPathLength = 255;

// A DOS path taken apart: drive index (A = 0), the components after "." and
// ".." were applied ("..") stops at the root), and whether it ended in a
// separator.
struct DosPath {
  int drive = 2;
  std::vector<std::string> parts;
  bool trailingSeparator = false;
};

// False for anything DOS would refuse: no drive letter A-P, empty components,
// characters DOS forbids, components that are not 8.3 names, wildcards
// anywhere but the last component (and there only when allowed), too long.
// A path without a drive is on C:, the program's drive; relative paths start
// at the drive's root, which is every drive's current directory.
bool parseDosPath(std::string_view path, bool allowWildcards, DosPath& out);

// A DOS file name as the program may write it: base of 1-8 and extension of
// 0-3 allowed characters. A trailing dot ("NAME.") means no extension and is
// dropped from the normalized form.
bool validDosName(std::string_view name, bool allowWildcards, std::string* normalized = nullptr);
bool hasWildcards(std::string_view name);

// How a host name shows in DOS: true and its code page 437 spelling when it
// is valid UTF-8 that code page 437 can show and an 8.3 name; false otherwise
// (it then needs an alias).
bool dosFormOfHostName(std::string_view hostName, std::string& dosName);
// The host spelling of a DOS name (code page 437 to UTF-8).
std::string hostFormOfDosName(std::string_view dosName);

using platform::lowerAscii;
using platform::upperAscii;

// Aliases. A name's stem is at most four letters or digits of it, at most
// three of its extension (after the last dot) and a hash of the whole host
// name. Candidate n: for n = 1-4, four letters and two hexadecimal digits of
// the hash + "~n"; for n = 5-13, two letters and four digits + "~(n-4)"; then
// six digits + "~(n-13)", the digits cut to make room as the count grows. The
// directory takes the first candidate that no real name and no earlier alias
// holds.
struct AliasStem {
  std::string prefix;  // up to four characters
  std::string extension;
  std::uint32_t hash = 0;
};
AliasStem aliasStem(std::string_view hostName);
std::string aliasCandidate(const AliasStem& stem, int n);

// Gives every host name its DOS name: the 8.3 spelling where there is one,
// else an alias. Real names keep theirs; aliases are handed out in byte order
// of the host names, so the result depends only on the set of names.
struct NamedEntry {
  std::string host;
  std::string dos;
  bool aliased = false;
};
std::vector<NamedEntry> nameEntries(const std::vector<std::string>& hostNames);

// A mask in the 11-character form DOS compares with: 8 characters of base and
// 3 of extension, blank-padded, "*" filling the rest of its field with "?".
// Empty when the mask is not valid.
std::string maskPattern(std::string_view mask);
// Whether a DOS name (as shown, any case) fits a mask pattern.
bool maskMatches(const std::string& pattern, std::string_view dosName);

}  // namespace kestrune::platform::dosnames
