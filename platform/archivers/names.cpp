/*
 * Decides whether a DOS mask selects an entry name and cuts entry names down to a last component;
 * nothing is stored between calls, and a returned view points into the caller's text.
 */
#include "platform/archivers/names.h"

namespace kestrune::archivers {

namespace {

// Iterative wildcard match with single-star backtracking: linear in
// practice and never recursive, whatever the mask holds.
bool wildcardMatches(std::string_view mask, std::string_view name) {
  size_t m = 0, n = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || platform::upperAsciiChar(mask[m]) == platform::upperAsciiChar(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      // Lets the last star take one more character and retries from there: "*ab" on "aab" fails at
      // the second a, restarts with n = 1 and then matches.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool dosMaskMatches(std::string_view mask, std::string_view name) {
  if (wildcardMatches(mask, name)) return true;
  // Drops the ".*" for a name without a dot, so "READ*.*" is tried as "READ*".
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return wildcardMatches(mask.substr(0, mask.size() - 2), name);
  return false;
}

std::string_view entryBaseName(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != "..";
}

}  // namespace kestrune::archivers
