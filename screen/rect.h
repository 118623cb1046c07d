// A rectangle of page or window pixels. Its right and bottom edges lie
// outside it, so a width is x2 - x1 and two rectangles that share an edge
// do not overlap.
#pragma once

namespace kestrune {

struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  constexpr int width() const { return x2 - x1; }
  constexpr int height() const { return y2 - y1; }
  constexpr bool contains(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
  constexpr bool operator==(const Rect&) const = default;
};

// The rectangle of width w and height h whose top-left pixel is (x, y).
constexpr Rect rectAt(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

}  // namespace kestrune
