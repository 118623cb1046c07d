// The program's identity values.
#pragma once

#include <string>

namespace kestrune {

// kProductName is declared with the text screen, which titles the window.
constexpr const char* kVersionText = "1.5";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 5;
constexpr const char* kShortProductName = "Kst. Reader";
constexpr const char* kHelpFileName = "k_reader.txt";

}  // namespace kestrune
