// The built-in font and the title graphic, kept as constant lists.
#pragma once

namespace kestrune {

// 256 lines of 17 numbers: the code, then its 16 pixel rows from the top,
// most significant bit leftmost, set bit = ink.
extern const unsigned char kFontList[256 * 17];

// The byte count (2520), the width (445) and the height (45), then the
// picture: rows top to bottom, 56 bytes each, MSB leftmost, set bit = ink.
extern const unsigned short kTitleGraphicList[3 + 2520];

}  // namespace kestrune
