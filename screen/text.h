// Byte-string helpers every screen and file format shares: code page 437
// upper-casing for comparisons, and blank trimming.
#pragma once

#include <string>

namespace kestrune {

// Upper-casing for comparisons: a-z and 224-254 move down by 32.
int upperCase(int c);
// upperCase applied to every byte.
std::string upperText(std::string text);

// Leading and trailing blanks removed.
std::string trimBlanks(const std::string& text);

}  // namespace kestrune
