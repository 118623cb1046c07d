// The entry names an LHA archive's headers hold, as spelled there: lhasa
// writes names it takes for DOS ones in lower case.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::archivers {

// The last path component of each entry name in the headers of `archive`
// (levels 0 to 3), in archive order. Reading ends at the first header that
// does not hold together, so a damaged archive gives fewer names.
std::vector<std::string> lhaStoredNames(const std::filesystem::path& archive);

}  // namespace kestrune::archivers
