/*
 * Draws text, rectangles and the title graphic on a headless screen and compares the pixels with
 * values worked out from the font, the palette and the graphic's own bits. Drawing lands on the
 * current draw page as palette indexes, copyRect carries it to another page or, as page 0, to the
 * window, and presentWindow turns the window into RGB through the palette. A check therefore reads
 * a page directly, or has to copy and present first. The screen is global state, which the fixture
 * sets up and shuts down around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/window.h"
#include "screen/font_data.h"
#include "screen/input.h"
#include "screen/palette_defaults.h"
#include "screen/textscreen.h"

using namespace kestrune;

namespace {

// Gives each test an initialised screen with page 1 as draw page, and two readers: px for what was
// drawn and ink for what the font says should be there.
class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend has to be chosen before initScreen(), so that the tests run without a display.
    screenBackend = platform::Backend::Headless;
    ASSERT_TRUE(initScreen());
    setDrawPage(1);
  }
  void TearDown() override { shutdownScreen(); }

  static std::uint8_t px(int page, int x, int y) { return pageRow(page, y)[x]; }
  // A glyph takes 17 bytes in the font list, of which the last 16 are its rows, top row first,
  // with bit 0x80 as the leftmost pixel. Row 0 of 'A' (65) is at 65 * 17 + 1 = 1106.
  static bool ink(int code, int row, int col) { return kFontList[code * 17 + 1 + row] & (0x80 >> col); }
};

// Ink and paper of Block1. A colour component lies two places further on in the palette, so these
// are indexes 37 and 38.
constexpr int kInk3 = paletteIndexOf(35), kPaper3 = paletteIndexOf(36);

}  // namespace

// For an opaque style the width counts cells: longer text is cut to it, shorter text is padded, 0
// draws nothing and more than 80 is held to 80, the 640 pixels of a row.
TEST_F(TextScreenTest, OpaqueFieldWidthAndTheEightyCellLimit) {
  struct Case {
    int textLength, width, cellsDrawn;
  } cases[] = {{100, 100, 80}, {100, 10, 10}, {3, 20, 20}, {5, 0, 0}};
  for (const Case& c : cases) {
    // Index 1 is neither the ink nor the paper of Block1, so a pixel that still has it was not
    // drawn on.
    fillRect(0, 0, 639, 479, 1);
    drawText(0, 0, Block1, c.width, std::string(static_cast<std::size_t>(c.textLength), 'A'));
    int cells = 0;
    for (int cell = 0; cell < 80; ++cell) {
      if (px(1, cell * 8, 8) != 1) ++cells;  // row 8 of any cell is ink or paper, never untouched
    }
    EXPECT_EQ(cells, c.cellsDrawn) << c.textLength << " chars, width " << c.width;
  }
}

TEST_F(TextScreenTest, ShortTextFillsTheFieldWithPaper) {
  clearPage();
  drawText(16, 32, Block1, 20, "abc");
  for (int cell = 0; cell < 20; ++cell) {
    // Code 0 marks the cells behind the text, where every pixel must be paper. Cells 0 to 2 follow
    // the glyphs of "abc".
    const int code = cell < 3 ? "abc"[cell] : 0;
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 8; ++col) {
        const int want = code && ink(code, row, col) ? kInk3 : kPaper3;
        ASSERT_EQ(px(1, 16 + cell * 8 + col, 32 + row), want) << "cell " << cell;
      }
    }
  }
  // The field covers 20 * 8 = 160 pixels from x = 16, so x = 176 is the first one behind it.
  EXPECT_EQ(px(1, 16 + 160, 40), paletteIndexOf(18));  // the cell after the field is untouched
}

// Works out every pixel of the filled rectangle from the font, so a stray pixel beside the text
// fails as surely as a missing one.
TEST_F(TextScreenTest, TransparentStylesTouchOnlyInkAndShadow) {
  clearPage();
  fillRect(100, 100, 300, 140, 5);
  drawText(120, 110, Shadow1, 0, "Hi");
  const int inkColour = paletteIndexOf(41), shadowColour = paletteIndexOf(42);
  for (int y = 100; y <= 140; ++y) {
    for (int x = 100; x <= 300; ++x) {
      // The shadow lies one pixel left of the ink and two below, so the glyph position behind a
      // shadow pixel is found by going the other way. Ink at (0, 14) is drawn at (120, 124) with
      // its shadow at (119, 126), and there sx = 0 and sy = 14.
      const int cx = x - 120, cy = y - 110;  // glyph position of the ink
      const int sx = x + 1 - 120, sy = y - 2 - 110;  // of the shadow
      auto inkAt = [&](int gx, int gy) {
        // The positions around the two letters run below 0 and past 15, which would read outside
        // the string and the glyph.
        if (gx < 0 || gx >= 16 || gy < 0 || gy >= 16) return false;
        return ink("Hi"[gx / 8], gy, gx % 8);
      };
      int want = 5;
      // Ink is tested after the shadow and wins where both fall on one pixel, as in the drawing.
      if (inkAt(sx, sy)) want = shadowColour;
      if (inkAt(cx, cy)) want = inkColour;
      ASSERT_EQ(px(1, x, y), want) << x << "," << y;
    }
  }
}

// Transparent styles have no field to pad, so the width argument serves as the hotkey flag. Both
// letters are the same, which leaves the cell as the one reason for a different colour.
TEST_F(TextScreenTest, HotkeyMarkRecoloursExactlyTheFirstCell) {
  for (int flag : {0, 1}) {
    clearPage();
    drawText(40, 40, UpButtonText, flag, "AA");
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 16; ++col) {
        // Pixels without ink may be shadow or background, which this test leaves aside.
        if (!ink('A', row, col % 8)) continue;
        const int want = flag && col < 8 ? paletteIndexOf(26) : paletteIndexOf(24);
        ASSERT_EQ(px(1, 40 + col, 40 + row), want) << "flag " << flag << " col " << col;
      }
    }
  }
}

TEST_F(TextScreenTest, StylesOutsideTheTableDrawNothing) {
  clearPage();
  drawText(0, 0, 9, 10, "AAAA");
  drawText(0, 0, -1, 10, "AAAA");
  // Row 8 across 40 pixels takes in the whole of the four cells that a valid style would have
  // filled.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(px(1, x, 8), paletteIndexOf(18));
}

// Pages 4 and 0 are refused and the draw page stays at 2. Page 0 is the window, which is reached
// by copying and not by drawing.
TEST_F(TextScreenTest, DrawPageOffsetsAndInvalidPages) {
  setDrawPage(2);
  setDrawPage(4);
  setDrawPage(0);
  EXPECT_EQ(screen.drawPage, 2);
  fillRect(0, 0, 9, 9, 7);
  EXPECT_EQ(px(2, 5, 5), 7);
  EXPECT_NE(px(1, 5, 5), 7);
  setDrawPage(1);
}

TEST_F(TextScreenTest, OverlappingCopiesInsideAPage) {
  // copyRect copies between the same places of two pages; a copy onto the
  // same page is a no-op and must not smear.
  clearPage();
  // Page 1 begins at the start of screen.pages, so this is its row 10. The pattern differs from
  // pixel to pixel, and a smeared copy would break it.
  for (int x = 0; x < 640; ++x) screen.pages[10][x] = static_cast<std::uint8_t>(x % 50);
  copyRect(1, 1, rectAt(0, 0, 640, 460));
  for (int x = 0; x < 640; ++x) ASSERT_EQ(px(1, x, 10), x % 50);
  // The rectangle covers x 100 to 149 and y 5 to 14. Pixel 120 of row 10 is inside and arrives as
  // 20, while pixel 99 is just outside and must not bring its 49 along.
  copyRect(1, 3, rectAt(100, 5, 50, 10));
  EXPECT_EQ(px(3, 120, 10), 120 % 50);
  EXPECT_NE(px(3, 99, 10), 99 % 50);
  copyRect(3, 0, rectAt(0, 0, 640, 460));
  EXPECT_EQ(screen.window[10][120], 120 % 50);
  copyRect(1, 0, rectAt(-20, 450, 2000, 2000));  // clipped to the window, no overrun
  // Row 459 is the last one of the window, so the clipped copy has to reach it and stop there.
  EXPECT_EQ(screen.window[459][0], px(1, 0, 459));
}

// The palette is a block of bytes: two words, the second being the number of entries, then four
// bytes per entry with red, green and blue first. Index i starts at 4 + i * 4, so component 18 at
// index 20 starts at byte 84.
TEST_F(TextScreenTest, PaletteStartsWithTheDefaultColours) {
  auto rgb = [](int index) {
    return std::array<int, 3>{screen.palette.get(4 + index * 4), screen.palette.get(5 + index * 4),
                              screen.palette.get(6 + index * 4)};
  };
  EXPECT_EQ(readWord(screen.palette, 0), 0x300);
  EXPECT_EQ(readWord(screen.palette, 2), 50);
  EXPECT_EQ(rgb(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb(1), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb(paletteIndexOf(7)), (std::array<int, 3>{150, 150, 150}));
  EXPECT_EQ(rgb(paletteIndexOf(18)), (std::array<int, 3>{100, 0, 100}));
  EXPECT_EQ(rgb(paletteIndexOf(46)), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb(paletteIndexOf(45)), (std::array<int, 3>{0, 220, 0}));
  EXPECT_EQ(rgb(49), (std::array<int, 3>{0, 0, 0}));
  setPaletteEntry(paletteIndexOf(18), 1, 2, 3);
  // Entries run from 0 to 49. Index 50 would start at byte 204, behind the last entry, so nothing
  // may be written there.
  setPaletteEntry(50, 9, 9, 9);  // outside the palette: ignored
  EXPECT_EQ(rgb(paletteIndexOf(18)), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(screen.palette.get(4 + 50 * 4), 0);
}

// Presenting shows the window and not the draw page, so the cleared page has to be copied to page
// 0 first. The bytes checked are the top left pixel in the background colour 100, 0, 100.
TEST_F(TextScreenTest, PresentedPictureGoesThroughThePalette) {
  clearPage();
  copyRect(1, 0, rectAt(0, 0, 640, 460));
  presentWindow();
  const std::uint8_t* rgb = platform::presentedRgb();
  EXPECT_EQ(rgb[0], 100);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 100);
}

// Each picture presented after another shows its own pixels through its own
// palette, however little of it changed.
TEST_F(TextScreenTest, EachPresentedPictureIsWholeAfterTheLastOne) {
  using platform::kWindowHeight;
  using platform::kWindowWidth;
  std::vector<std::uint8_t> pixels(kWindowWidth * kWindowHeight, 3);
  std::uint8_t palette[platform::kPaletteEntries * 3];
  // Gives neighbouring palette bytes different values, so a wrong entry or a swapped colour shows.
  // Entry 3 becomes 10, 11, 12.
  for (int i = 0; i < platform::kPaletteEntries * 3; ++i) palette[i] = static_cast<std::uint8_t>(i + 1);
  // The cases build on each other: pixels and palette keep every earlier change, so their order
  // matters. Most of the picture stays at index 3, which is why changing the palette alone at
  // entry 3 must redraw nearly all of it.
  struct Case {
    const char* what;
    int x, y, index;          // one pixel set, or none when index < 0
    int paletteEntry, red;    // one palette red changed, or none when paletteEntry < 0
  } cases[] = {
      {"the first picture", -1, -1, -1, -1, 0},
      {"the same picture again", -1, -1, -1, -1, 0},
      {"one pixel of the last row", 639, 459, 7, -1, 0},
      {"one pixel of the first row", 0, 0, 9, -1, 0},
      {"an index past the palette", 5, 200, 200, -1, 0},
      {"the palette alone", -1, -1, -1, 3, 250},
      {"pixel and palette", 320, 100, 3, 9, 17},
  };
  for (const Case& c : cases) {
    if (c.index >= 0) pixels[static_cast<std::size_t>(c.y * kWindowWidth + c.x)] = static_cast<std::uint8_t>(c.index);
    if (c.paletteEntry >= 0) palette[c.paletteEntry * 3] = static_cast<std::uint8_t>(c.red);
    platform::present(pixels.data(), palette);
    const std::uint8_t* rgb = platform::presentedRgb();
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // An index that the palette does not have is shown as entry 0, so the pixel set to 200 takes
      // the first colour.
      const int entry = pixels[i] < platform::kPaletteEntries ? pixels[i] : 0;
      if (!std::equal(rgb + i * 3, rgb + i * 3 + 3, palette + entry * 3)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

// Counts the two title colours over the page and checks that they stay within the graphic's box,
// then compares the left edge of the shadow with the picture data.
TEST_F(TextScreenTest, TitleGraphicIsCentredWithItsShadow) {
  clearPage();
  drawTitleGraphic(70, 85, 570);
  const int x = 97;  // 70 + 250 - 222.5, truncated
  int foreground = 0, shadow = 0, outside = 0, leftmost = 640;
  for (int y = 0; y < 480; ++y) {
    for (int px_ = 0; px_ < 640; ++px_) {
      const int c = px(1, px_, y);
      if (c == paletteIndexOf(45)) ++foreground;
      if (c == paletteIndexOf(46)) ++shadow;
      if (c == paletteIndexOf(46)) leftmost = std::min(leftmost, px_);
      // The box is 447 by 47: the picture's 445 by 45 and two pixels each way for the offset
      // between ink and shadow.
      if ((c == paletteIndexOf(45) || c == paletteIndexOf(46)) &&
          (px_ < x || px_ >= x + 447 || y < 85 || y >= 85 + 47)) {
        ++outside;
      }
    }
  }
  EXPECT_GT(foreground, 1000);
  EXPECT_GT(shadow, 0);
  EXPECT_EQ(outside, 0);
  // The shadow is drawn at the picture's own left edge.
  int firstInkColumn = 445;
  for (int row = 0; row < 45; ++row) {
    for (int col = 0; col < 445; ++col) {
      // After three leading values each row takes 56 bytes, enough for 445 bits, with the leftmost
      // pixel in bit 0x80.
      if (kTitleGraphicList[3 + row * 56 + col / 8] & (0x80 >> (col % 8))) firstInkColumn = std::min(firstInkColumn, col);
    }
  }
  // The foreground lies two pixels further right, so it cannot cover the leftmost shadow column.
  EXPECT_EQ(leftmost, x + firstInkColumn);
}

TEST_F(TextScreenTest, EveryStyleUsesItsColourComponents) {
  // Each style: its shadow at (x - 1, y + 2), ink, paper and hotkey colour.
  struct Case {
    int style;
    bool opaque;
    // Colour components, with -1 where a style has no such part.
    int shadow, ink, paper, hotkey;
  } cases[] = {
      {UpButtonText, false, 25, 24, -1, 26}, {DownButtonText, false, 33, 32, -1, 34},
      {Highlight, true, -1, 40, 39, -1},     {Block1, true, -1, 35, 36, -1},
      {Block1Inverse, true, -1, 36, 35, -1}, {Block2, true, -1, 37, 38, -1},
      {Block2Inverse, true, -1, 38, 37, -1}, {Shadow1, false, 42, 41, -1, -1},
      {Shadow2, false, 44, 43, -1, -1},
  };
  // "_" has ink in rows 14-15 of every column, "." in rows 12-13 of columns 3-4.
  for (const Case& c : cases) {
    clearPage();
    // The fourth argument is the field width of two cells for an opaque style and the hotkey flag,
    // here off, for the others.
    drawText(80, 40, c.style, c.opaque ? 2 : 0, "_.");
    const int background = paletteIndexOf(18);
    // Takes the palette index back to its component number, to compare with the table.
    auto component = [&](int x, int y) { return px(1, x, y) - 2; };
    EXPECT_EQ(component(80, 40 + 14), c.ink) << "style " << c.style;
    EXPECT_EQ(component(88 + 3, 40 + 12), c.ink) << "style " << c.style;
    if (c.opaque) {
      EXPECT_EQ(component(80, 40), c.paper) << "style " << c.style;
      EXPECT_EQ(component(88, 40 + 12), c.paper) << "style " << c.style;
      // The cells cover x 80 to 95. An opaque style has no shadow, so the pixels on both sides
      // keep the background.
      EXPECT_EQ(px(1, 79, 40 + 14), background) << "style " << c.style;
      EXPECT_EQ(px(1, 96, 40 + 14), background) << "style " << c.style;
    } else {
      // The shadow shows where the ink does not cover it: one pixel left of
      // the first column, two rows below.
      EXPECT_EQ(component(79, 40 + 16), c.shadow) << "style " << c.style;
      // The dot's ink in columns 3 and 4, rows 12 and 13, puts its shadow in columns 2 and 3, rows
      // 14 and 15. Column 2 of row 14 is therefore shadow and column 4 is background.
      EXPECT_EQ(component(88 + 2, 40 + 14), c.shadow) << "style " << c.style;
      EXPECT_EQ(component(88 + 4, 40 + 14), background - 2) << "style " << c.style;
      EXPECT_EQ(px(1, 80, 40), background) << "style " << c.style;
      EXPECT_EQ(component(80 + 7, 40 + 15), c.ink) << "style " << c.style;
      clearPage();
      // The page was cleared again, so the colours read next belong to this drawing with the flag
      // set and not to the one before.
      drawText(80, 40, c.style, 1, "_.");
      if (c.hotkey >= 0) {
        // The mark: the first cell's ink only, in the hotkey colour, no shadow change.
        EXPECT_EQ(component(80 + 7, 40 + 15), c.hotkey) << "style " << c.style;
        EXPECT_EQ(component(88 + 3, 40 + 12), c.ink) << "style " << c.style;
        EXPECT_EQ(component(79, 40 + 16), c.shadow) << "style " << c.style;
      } else {
        EXPECT_EQ(component(80 + 7, 40 + 15), c.ink) << "style " << c.style;  // the flag means nothing here
      }
    }
  }
}

TEST_F(TextScreenTest, TheDefaultPaletteIsTheTableOfPart21) {
  // ColorComponent 0-46 at palette index 2-48: the ANSI colours, then
  // interface preset 1.
  const int rgb[47][3] = {
      {0, 0, 0},       {127, 0, 0},     {0, 127, 0},     {127, 127, 0},   {0, 0, 127},     {127, 0, 127},
      {0, 127, 127},   {150, 150, 150}, {100, 100, 100}, {240, 0, 0},     {0, 240, 0},     {240, 240, 0},
      {0, 0, 240},     {240, 0, 240},   {0, 240, 240},   {240, 240, 240}, {0, 240, 0},     {0, 0, 0},
      {100, 0, 100},   {0, 32, 132},    {0, 48, 148},    {0, 64, 164},    {0, 80, 180},    {0, 96, 196},
      {255, 255, 255}, {0, 0, 0},       {0, 255, 0},     {0, 16, 116},    {0, 32, 132},    {0, 48, 148},
      {0, 64, 164},    {0, 80, 180},    {180, 180, 180}, {0, 0, 0},       {0, 180, 0},     {0, 255, 0},
      {0, 0, 0},       {255, 255, 255}, {0, 0, 0},       {255, 0, 0},     {255, 255, 255}, {255, 255, 255},
      {0, 0, 0},       {0, 255, 0},     {0, 0, 0},       {0, 220, 0},     {0, 0, 0},
  };
  for (int component = 0; component < 47; ++component) {
    // The 47 components fill indexes 2 to 48. Component 0 starts at byte 12 and component 46 at
    // byte 196, and the fourth byte of each entry stays 0.
    const int at = 4 + paletteIndexOf(component) * 4;
    EXPECT_EQ(screen.palette.get(at), rgb[component][0]) << "component " << component;
    EXPECT_EQ(screen.palette.get(at + 1), rgb[component][1]) << "component " << component;
    EXPECT_EQ(screen.palette.get(at + 2), rgb[component][2]) << "component " << component;
    EXPECT_EQ(screen.palette.get(at + 3), 0) << "component " << component;
  }
  // Labels are indexed by component number, not by palette index, so spot checks from both ends
  // would catch a list that has slipped by one.
  EXPECT_EQ(std::string(kColorLabels[0]), "ANSI Black");
  EXPECT_EQ(std::string(kColorLabels[18]), "Background Color");
  EXPECT_EQ(std::string(kColorLabels[39]), "Drag/Search Highlight Foreground");
  EXPECT_EQ(std::string(kColorLabels[46]), "Title Graphic Background");
}

// Predicts each pixel of the top 60 rows from the picture bits, on page 2, which also shows that
// the graphic follows the draw page.
TEST_F(TextScreenTest, TitleGraphicInkAndShadowLandWherePart21Says) {
  // Every ink bit (r, c) of the picture: foreground at (x + 2 + c, top + r),
  // shadow at (x + c, top + 2 + r) unless the foreground covers it.
  setDrawPage(2);
  clearPage();
  drawTitleGraphic(0, 2, 460);
  setDrawPage(1);
  const int width = kTitleGraphicList[1], height = kTitleGraphicList[2];
  const int x = (0 + 460 - width) / 2;  // 230 - 222.5, truncated: 7
  auto inkAt = [&](int r, int c) {
    // The offsets below ask for rows and columns outside the picture, which have to count as no
    // ink instead of reading other data.
    if (r < 0 || r >= height || c < 0 || c >= width) return false;
    return (kTitleGraphicList[3 + r * 56 + c / 8] & (0x80 >> (c % 8))) != 0;
  };
  for (int y = 0; y < 60; ++y) {
    for (int px_ = 0; px_ < 640; ++px_) {
      int want = 18;
      // Turns the drawing offsets round to find the bit behind a pixel. With x = 7 and a top of 2,
      // bit (0, 0) has its shadow at (7, 4) and its foreground at (9, 2). The foreground is tested
      // last because it covers the shadow.
      if (inkAt(y - 2 - 2, px_ - x)) want = 46;
      if (inkAt(y - 2, px_ - x - 2)) want = 45;
      ASSERT_EQ(px(2, px_, y) - 2, want) << px_ << ", " << y;
    }
  }
}
