/*
 * Builds a square RGB icon from the first letter of a packed one-bit graphic. titleIcon checks the
 * graphic, measures the letter through firstLetterBox, picks a whole-number scale, fills the
 * square with the background colour and then paints two shifted copies of the letter. The
 * measuring and the painting both go through inFirstLetter, so they agree on where the letter
 * ends.
 */
#include "screen/title_icon.h"

#include <algorithm>

#include "screen/font_data.h"
#include "screen/palette_defaults.h"

namespace kestrune {

namespace {

using C = ColorComponent;

struct Bitmap {
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  bool valid() const { return width > 0 && height > 0 && rowBytes * height <= kTitleGraphicList[0]; }
  // Three header entries come before the pixels. The highest bit of a byte is its leftmost pixel:
  // column 10 is byte 1, mask 0x80 >> 2.
  bool at(int col, int row) const {
    return (kTitleGraphicList[3 + row * rowBytes + (col >> 3)] & (0x80 >> (col & 7))) != 0;
  }
};

struct Span {
  int first = -1;
  int last = -1;
  void take(int at) {
    if (first < 0 || at < first) first = at;
    last = std::max(last, at);
  }
};

// The letters are italic and touch each other's columns, so the K ends at
// the slanted gap before the E: column 38 at the top, a column less every
// six rows down.
bool inFirstLetter(int col, int row) { return col < 38 - row / 6; }

struct Box {
  Span cols, rows;
};

Box firstLetterBox(const Bitmap& b) {
  Box box;
  for (int row = 0; row < b.height; ++row)
    for (int col = 0; col < b.width && inFirstLetter(col, row); ++col)
      if (b.at(col, row)) {
        box.cols.take(col);
        box.rows.take(row);
      }
  return box;
}

void paint(std::vector<std::uint8_t>& rgb, int size, int x, int y, C component) {
  // Pixels outside the square are dropped, so the copy stays inside the vector.
  if (x < 0 || y < 0 || x >= size || y >= size) return;
  const unsigned char* colour = kDefaultColours[static_cast<int>(component)];
  std::copy(colour, colour + 3, rgb.begin() + (static_cast<std::size_t>(y) * size + x) * 3);
}

}  // namespace

std::vector<std::uint8_t> titleIcon(int size) {
  // Rows are padded to 16 bits: a width of 100 gives 7 words, 14 bytes.
  const Bitmap b{kTitleGraphicList[1], kTitleGraphicList[2], ((kTitleGraphicList[1] + 15) / 16) * 2};
  if (size <= 0 || !b.valid()) return {};
  const Box box = firstLetterBox(b);
  const Span cols = box.cols, rows = box.rows;
  if (cols.first < 0) return {};
  // The shadow lies two pixels down and left of the letter, as on screen.
  const int letterWidth = cols.last - cols.first + 1 + 2, letterHeight = rows.last - rows.first + 1 + 2;
  // At most seven eighths of the icon is filled. Size 256 allows 224 pixels, so a 40-pixel extent
  // gets scale 5.
  const int scale = (size * 7 / 8) / std::max(letterWidth, letterHeight);
  if (scale < 1) return {};
  const int left = (size - letterWidth * scale) / 2, top = (size - letterHeight * scale) / 2;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) paint(rgb, size, x, y, C::BackgroundColor);
  auto layer = [&](int dx, int dy, C component) {
    for (int row = rows.first; row <= rows.last; ++row)
      for (int col = cols.first; col <= cols.last; ++col) {
        if (!inFirstLetter(col, row) || !b.at(col, row)) continue;
        const int x0 = left + (col - cols.first + dx) * scale, y0 = top + (row - rows.first + dy) * scale;
        for (int i = 0; i < scale * scale; ++i) paint(rgb, size, x0 + i % scale, y0 + i / scale, component);
      }
  };
  // The order matters: the second layer covers the first where they overlap.
  layer(0, 2, C::TitleGraphicBackground);
  layer(2, 0, C::TitleGraphicForeground);
  return rgb;
}

}  // namespace kestrune
