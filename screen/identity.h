// The program's identity values and the directories it keeps its files in.
#pragma once

#include <string>

namespace kestrune {

// kProductName is declared with the text screen, which titles the window.
constexpr const char* kVersionText = "1.5";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 5;
constexpr const char* kShortProductName = "Kst. Reader";
constexpr const char* kHelpFileName = "k_reader.txt";

// DOS paths, upper case, each ending in a backslash. The temporary and
// systems directories stay under the default work directory even when the
// options move the work directory elsewhere.
extern std::string workDirectory;
extern std::string temporaryDirectory;
extern std::string systemsDirectory;

}  // namespace kestrune
