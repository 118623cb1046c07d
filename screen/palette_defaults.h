// The interface colours: labels and the colours loaded at start-up.
#pragma once

namespace kestrune {

constexpr int kColorComponentCount = 47;

extern const char* const kColorLabels[kColorComponentCount];
// Components 0-15: the ANSI text colours; 16-46: interface preset 1.
extern const unsigned char kDefaultColours[kColorComponentCount][3];

}  // namespace kestrune
