// The program's desktop icon: the K of the title graphic with its shadow,
// in the default title colours on the screen's background colour.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// size × size pixels, 8-bit RGB rows top to bottom; the letter is scaled by
// a whole number so its pixels stay square. Empty for a size it cannot fill.
std::vector<std::uint8_t> titleIcon(int size);

}  // namespace kestrune
