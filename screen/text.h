// Byte-string helpers every screen and file format shares: code page 437
// upper-casing for comparisons, and blank trimming.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Upper-casing for comparisons: a-z and 224-254 move down by 32.
int upperCase(int c);
// upperCase applied to every byte.
std::string upperText(std::string text);

// Writes the decimal value over text so that its last digit lands in cell
// lastCell (1-based); a number too long for the cells before it starts in
// cell 1 and runs on to the right. text grows when it is too short.
void putRightAligned(std::string& text, std::size_t lastCell, long long value);

// Leading and trailing blanks removed.
std::string trimBlanks(const std::string& text);
// The same without a copy: a view into text.
std::string_view blanksTrimmed(std::string_view text);

}  // namespace kestrune
