#include <gtest/gtest.h>

#include <array>
#include <map>

#include "screen/font_data.h"

using namespace kestrune;

namespace {

using Rows = std::array<unsigned char, 16>;

Rows glyph(int code) {
  Rows rows{};
  for (int row = 0; row < 16; ++row) rows[row] = kFontList[code * 17 + 1 + row];
  return rows;
}

bool hasInk(int code) {
  for (unsigned char row : glyph(code)) {
    if (row) return true;
  }
  return false;
}

// The ink of one pixel column of a glyph, as a 16-bit mask (bit n = row n).
unsigned column(int code, int col) {
  unsigned mask = 0;
  for (int row = 0; row < 16; ++row) {
    if (kFontList[code * 17 + 1 + row] & (0x80 >> col)) mask |= 1u << row;
  }
  return mask;
}

constexpr int kTitleBytesPerRow = 56;

}  // namespace

TEST(FontList, CodeFieldMatchesTheIndex) {
  for (int code = 0; code < 256; ++code) EXPECT_EQ(kFontList[code * 17], code) << "line " << code;
}

TEST(FontList, FixedGlyphs) {
  EXPECT_EQ(glyph('A'), (Rows{0, 0, 24, 60, 126, 102, 102, 102, 126, 126, 102, 102, 102, 102, 0, 0}));
  EXPECT_EQ(glyph(196), (Rows{0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(glyph(255), (Rows{0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(glyph(0), Rows{});
  EXPECT_EQ(glyph(32), Rows{});
}

TEST(FontList, TheIconsAndSevenSegmentDigitsKeepTheirRows) {
  const std::map<int, Rows> fixed = {
      {1, {0, 0, 24, 60, 126, 255, 255, 60, 60, 60, 60, 60, 60, 60, 0, 0}},      // up arrow
      {2, {0, 0, 60, 60, 60, 60, 60, 60, 60, 255, 255, 126, 60, 24, 0, 0}},      // down arrow
      {3, {0, 0, 16, 24, 28, 30, 255, 255, 255, 255, 30, 28, 24, 16, 0, 0}},     // right arrow
      {4, {0, 0, 8, 24, 56, 120, 255, 255, 255, 255, 120, 56, 24, 8, 0, 0}},     // left arrow
      {8, {0, 0, 0, 0, 3, 3, 6, 6, 204, 236, 120, 56, 16, 0, 0, 0}},             // check mark
      {16, {0, 56, 56, 198, 198, 198, 198, 0, 0, 198, 198, 198, 198, 56, 56, 0}},  // digit 0
  };
  for (const auto& [code, rows] : fixed) EXPECT_EQ(glyph(code), rows) << "code " << code;
  // Digits 1-9 (codes 17-25) are lit segments of the same places as 0: each
  // row is a part of 0's row, or the middle bar of rows 7-8.
  for (int code = 17; code <= 25; ++code) {
    for (int row = 0; row < 16; ++row) {
      const unsigned char r = glyph(code)[row], zero = glyph(16)[row];
      EXPECT_TRUE((r & ~zero) == 0 || ((row == 7 || row == 8) && r == 56)) << "code " << code << " row " << row;
    }
  }
}

// Shapes a reader takes in at a glance: pairs that are easily mistaken for
// each other differ in at least this many pixels.
TEST(FontList, LookAlikeLettersAreToldApartAtAGlance) {
  constexpr int kLeastDifference = 10;
  auto difference = [](int a, int b) {
    int n = 0;
    for (int row = 0; row < 16; ++row) n += __builtin_popcount(glyph(a)[row] ^ glyph(b)[row]);
    return n;
  };
  const char* const pairs[] = {"VU", "vu", "DO", "yu", "go", "pb", "qd", "WU", "wu", "VY"};
  for (const char* pair : pairs) EXPECT_GE(difference(pair[0], pair[1]), kLeastDifference) << pair;
}

TEST(FontList, DescendersHangBelowAClosedBowl) {
  // g, p, q and y end their bowls at row 12; rows 13-15 hold the descender:
  // a stem two pixels wide (and the hook of g and y in row 15).
  for (int code : {'g', 'p', 'q', 'y'}) {
    const Rows rows = glyph(code);
    for (int row : {13, 14}) EXPECT_EQ(__builtin_popcount(rows[row]), 2) << "code " << code << " row " << row;
    EXPECT_NE(rows[15], 0) << "code " << code;
    EXPECT_GE(__builtin_popcount(rows[12]), 5) << "code " << code << ": the bowl closes at row 12";
  }
}

TEST(FontList, TheFolderLeavesABlankColumnBeforeTheNameAfterIt) {
  EXPECT_EQ(column(5, 7), 0u);
  EXPECT_NE(column(5, 6), 0u);
}

TEST(FontList, EveryIconAndPrintableGlyphHasInk) {
  for (int code = 1; code < 32; ++code) EXPECT_TRUE(hasInk(code)) << "code " << code;
  for (int code = 33; code < 255; ++code) EXPECT_TRUE(hasInk(code)) << "code " << code;
}

TEST(FontList, GlyphsAreDistinct) {
  // Shades, blocks and line drawing may repeat patterns in principle; every
  // other glyph must be told apart by its bitmap alone.
  std::map<Rows, int> seen;
  for (int code = 1; code < 255; ++code) {
    if (code == 32 || (code >= 176 && code <= 223)) continue;
    auto [it, inserted] = seen.emplace(glyph(code), code);
    EXPECT_TRUE(inserted) << "code " << code << " looks like code " << it->second;
  }
}

TEST(FontList, LettersStayInsideTheirRows) {
  // Capitals and digits fill rows 2-13 and leave the descender rows empty.
  for (int code : {'B', 'E', 'H', 'O', 'Z', '0', '8'}) {
    const Rows rows = glyph(code);
    EXPECT_NE(rows[2], 0) << "code " << code;
    EXPECT_NE(rows[13], 0) << "code " << code;
    for (int row : {0, 1, 14, 15}) EXPECT_EQ(rows[row], 0) << "code " << code << " row " << row;
  }
  // x-height letters start at row 5; descenders reach row 15.
  for (int code : {'a', 'e', 'n', 'o', 'x'}) {
    const Rows rows = glyph(code);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(rows[row], 0) << "code " << code << " row " << row;
    EXPECT_NE(rows[5], 0) << "code " << code;
    EXPECT_NE(rows[13], 0) << "code " << code;
  }
  for (int code : {'g', 'j', 'p', 'q', 'y'}) EXPECT_NE(glyph(code)[15], 0) << "code " << code;
}

TEST(FontList, BoxDrawingEdgesMeetTheirNeighbours) {
  // At each cell edge a line-drawing glyph shows nothing, a single line or a
  // double line, always in the same place, so that cells join without gaps.
  const unsigned singleRows = 0x0030;  // rows 4-5
  const unsigned doubleRows = 0x00CC;  // rows 2-3 and 6-7
  const unsigned char singleCols = 0x18;  // columns 3-4
  const unsigned char doubleCols = 0x66;  // columns 1-2 and 5-6
  for (int code = 179; code <= 218; ++code) {
    for (int col : {0, 7}) {
      const unsigned c = column(code, col);
      EXPECT_TRUE(c == 0 || c == singleRows || c == doubleRows) << "code " << code << " column " << col;
    }
    for (int row : {0, 15}) {
      const unsigned char r = kFontList[code * 17 + 1 + row];
      EXPECT_TRUE(r == 0 || r == singleCols || r == doubleCols) << "code " << code << " row " << row;
    }
  }
  // The corners of a single and of a double frame.
  EXPECT_EQ(column(218, 7), singleRows);                          // top left, single
  EXPECT_EQ(kFontList[218 * 17 + 1 + 15], singleCols);
  EXPECT_EQ(column(201, 7), doubleRows);                          // top left, double
  EXPECT_EQ(kFontList[201 * 17 + 1 + 15], doubleCols);
  EXPECT_EQ(column(188, 0), doubleRows);                          // bottom right, double
  EXPECT_EQ(kFontList[188 * 17 + 1 + 0], doubleCols);
}

TEST(FontList, BlocksAndShades) {
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(glyph(219)[row], 255);
    EXPECT_EQ(glyph(220)[row], row >= 8 ? 255 : 0);
    EXPECT_EQ(glyph(221)[row], 0xF0);
    EXPECT_EQ(glyph(222)[row], 0x0F);
    EXPECT_EQ(glyph(223)[row], row < 8 ? 255 : 0);
  }
  auto inkCount = [](int code) {
    int n = 0;
    for (unsigned char row : glyph(code)) n += __builtin_popcount(row);
    return n;
  };
  EXPECT_LT(inkCount(176), inkCount(177));
  EXPECT_LT(inkCount(177), inkCount(178));
  EXPECT_LT(inkCount(178), inkCount(219));
}

TEST(FontTitleGraphic, HeaderAndBytes) {
  EXPECT_EQ(kTitleGraphicList[0], 2520);
  EXPECT_EQ(kTitleGraphicList[1], 445);
  EXPECT_EQ(kTitleGraphicList[2], 45);
  EXPECT_EQ(kTitleBytesPerRow * kTitleGraphicList[2], kTitleGraphicList[0]);
  int inkRows = 0;
  for (int row = 0; row < 45; ++row) {
    bool any = false;
    for (int i = 0; i < kTitleBytesPerRow; ++i) {
      const unsigned short value = kTitleGraphicList[3 + row * kTitleBytesPerRow + i];
      EXPECT_LE(value, 255) << "row " << row << " byte " << i;
      any = any || value != 0;
    }
    inkRows += any;
  }
  EXPECT_GT(inkRows, 30);
}

TEST(FontTitleGraphic, PaddingBitsAreClear) {
  // Columns 445-447 live in the low three bits of byte 55 of each row.
  for (int row = 0; row < 45; ++row) {
    EXPECT_EQ(kTitleGraphicList[3 + row * kTitleBytesPerRow + 55] & 0x07, 0) << "row " << row;
  }
}
