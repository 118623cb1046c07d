/*
 * Draws palette indexes into off-screen pages and shows them in two stages. Text, fills and the
 * title picture go to the current draw page; copyRect brings an area of a page to the window image
 * and marks it dirty, and presentWindow hands that image with its colours to the platform. The
 * pages lie one below the other in a single array, so a page's rows are reached by adding an
 * offset. As pixels hold indexes, a palette change recolours what is already drawn at the next
 * present.
 */
#include "screen/textscreen.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/window.h"
#include "screen/font_data.h"
#include "screen/palette_defaults.h"

namespace kestrune {

TextScreen screen;

namespace {

using C = ColorComponent;

struct StyleColours {
  bool opaque;
  C ink;
  C under;  // opaque styles: the paper; the others: the shadow at (x - 1, y + 2)
  std::optional<C> hotkey;  // the button styles' mark of the first cell
};

constexpr int kStyleCount = 9;
// drawTextOn indexes this table with the style number, so the order of the rows must match the
// style constants.
constexpr StyleColours kStyles[kStyleCount] = {
    {false, C::UpButtonTextInk, C::UpButtonTextShadow, C::UpButtonHotkey},        // UpButtonText
    {false, C::DownButtonTextInk, C::DownButtonTextShadow, C::DownButtonHotkey},  // DownButtonText
    {true, C::HighlightBackground, C::HighlightForeground, {}},                   // Highlight
    {true, C::BlockText1Foreground, C::BlockText1Background, {}},                 // Block1
    {true, C::BlockText1Background, C::BlockText1Foreground, {}},                 // Block1Inverse
    {true, C::BlockText2Foreground, C::BlockText2Background, {}},                 // Block2
    {true, C::BlockText2Background, C::BlockText2Foreground, {}},                 // Block2Inverse
    {false, C::ShadowText1Foreground, C::ShadowText1Background, {}},              // Shadow1
    {false, C::ShadowText2Foreground, C::ShadowText2Background, {}},              // Shadow2
};

std::uint8_t colourOf(C component) { return static_cast<std::uint8_t>(paletteIndexOf(component)); }

// Paints the ink of the first `columns` strip columns at (x, y), clipped.
void paintInk(std::uint8_t (*surface)[kPageWidth], int surfaceHeight, const std::uint8_t* strip,
              int columns, int x, int y, std::uint8_t colour) {
  // Only set bits are painted, so what lies between the strokes stays visible. Each pixel is
  // clipped on its own, and text may hang over any edge of the surface.
  for (int row = 0; row < 16; ++row) {
    const int py = y + row;
    if (py < 0 || py >= surfaceHeight) continue;
    const std::uint8_t* bits = strip + row * 80;
    for (int col = 0; col < columns; ++col) {
      // The leftmost pixel is the highest bit: column 10 is byte 1, mask 0x20.
      if (!(bits[col >> 3] & (0x80 >> (col & 7)))) continue;
      const int px = x + col;
      if (px >= 0 && px < kPageWidth) surface[py][px] = colour;
    }
  }
}

// Walks the strip as paintInk does, but also paints the clear bits, in paper, so the old content
// of the cells is replaced.
void paintOpaque(std::uint8_t (*surface)[kPageWidth], int surfaceHeight, const std::uint8_t* strip,
                 int columns, int x, int y, std::uint8_t ink, std::uint8_t paper) {
  for (int row = 0; row < 16; ++row) {
    const int py = y + row;
    if (py < 0 || py >= surfaceHeight) continue;
    const std::uint8_t* bits = strip + row * 80;
    for (int col = 0; col < columns; ++col) {
      const int px = x + col;
      if (px < 0 || px >= kPageWidth) continue;
      surface[py][px] = (bits[col >> 3] & (0x80 >> (col & 7))) ? ink : paper;
    }
  }
}

}  // namespace

// Pages count from 1, so pageRow(2, 0) is row kPageHeight of the array. Neither number is checked
// here; callers must pass a real page and row.
std::uint8_t* pageRow(int page, int y) { return screen.pages[(page - 1) * kPageHeight + y]; }

int drawPageOffset() { return (screen.drawPage - 1) * kPageHeight; }

void drawTextOn(std::uint8_t (*surface)[kPageWidth], int surfaceHeight, int x, int y, int style,
                int widthOrHotkey, const std::string& text) {
  if (style < 0 || style >= kStyleCount) return;
  const StyleColours& s = kStyles[style];
  // A strip row is 80 bytes, one a character, so longer text is cut.
  const int length = std::min<int>(static_cast<int>(text.size()), 80);
  // For opaque styles widthOrHotkey is the width in cells: "abc" at width 10 paints seven more
  // cells of paper, and width 0 draws nothing. The other styles are as wide as their text and take
  // the number as the hotkey switch.
  const int cells = s.opaque ? std::clamp(widthOrHotkey, 0, 80) : length;
  if (cells <= 0) return;

  // Compose the glyphs into the strip, as one blit's worth of text.
  std::uint8_t local[1280];
  std::uint8_t* strip = screen.stripBits.span(0, 1280);
  // If the strip block cannot supply the bytes, text is composed in the local buffer instead.
  if (!strip) strip = local;
  std::memset(strip, 0, 1280);
  const int glyphs = std::min(length, cells);
  for (int i = 0; i < glyphs; ++i) {
    const int code = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    for (int row = 0; row < 16; ++row) {
      // Until the font block is held, glyphs come straight from kFontList, where one byte stands
      // before each glyph's 16 rows.
      strip[row * 80 + i] = screen.font.held ? screen.font.get(code * 16 + row)
                                             : static_cast<std::uint8_t>(kFontList[code * 17 + 1 + row]);
    }
  }

  const int columns = cells * 8;
  if (s.opaque) {
    paintOpaque(surface, surfaceHeight, strip, columns, x, y, colourOf(s.ink), colourOf(s.under));
    return;
  }
  // The shadow goes first, so the ink covers it where they overlap. The hotkey colour then
  // repaints the ink of the first cell only, 8 columns wide.
  paintInk(surface, surfaceHeight, strip, columns, x - 1, y + 2, colourOf(s.under));
  paintInk(surface, surfaceHeight, strip, columns, x, y, colourOf(s.ink));
  if (s.hotkey && widthOrHotkey != 0) paintInk(surface, surfaceHeight, strip, 8, x, y, colourOf(*s.hotkey));
}

// Clipping is against the whole stack of pages, not the draw page: text placed over a page's lower
// edge goes on into the next page.
void drawText(int x, int y, int style, int widthOrHotkey, const std::string& text) {
  drawTextOn(screen.pages, kPageCount * kPageHeight, x, y + drawPageOffset(), style, widthOrHotkey, text);
}

// A number that is not a page leaves the draw page as it was.
void setDrawPage(int page) {
  if (page >= 1 && page <= kPageCount) screen.drawPage = page;
}

void copyRect(int fromPage, int toPage, const Rect& area) {
  if (fromPage < 1 || fromPage > kPageCount || toPage < 0 || toPage > kPageCount) return;
  // Clip to the page (and to the shown rows for the window).
  const int x1 = std::max(area.x1, 0), y1 = std::max(area.y1, 0);
  const int x2 = std::min(area.x2, kPageWidth);
  // The window takes only the shown rows, while a copy between pages can cover the full height.
  const int y2 = std::min(area.y2, toPage == 0 ? kShownHeight : kPageHeight);
  if (x2 <= x1 || y2 <= y1) return;
  const auto bytes = static_cast<std::size_t>(x2 - x1);
  if (toPage == 0) {
    for (int row = y1; row < y2; ++row) std::memcpy(&screen.window[row][x1], pageRow(fromPage, row) + x1, bytes);
    screen.windowDirty = true;
    return;
  }
  if (toPage == fromPage) return;
  for (int row = y1; row < y2; ++row) std::memcpy(pageRow(toPage, row) + x1, pageRow(fromPage, row) + x1, bytes);
}

void moveRect(const Rect& area, int dy) {
  const int x1 = std::max(area.x1, 0), x2 = std::min(area.x2, kPageWidth);
  // Rows written: the area moved by dy, where both they and their source
  // lie on the page.
  const int y1 = std::max({area.y1 + dy, 0, dy});
  // Both limits keep a row and its source, row - dy, on the page. Rows 50 to 369 moved down by 16
  // give y1 = 66 and y2 = 386 if the page is tall enough.
  const int y2 = std::min({area.y2 + dy, kPageHeight, kPageHeight + dy});
  if (x2 <= x1 || y2 <= y1) return;
  const auto bytes = static_cast<std::size_t>(x2 - x1);
  const int page = screen.drawPage;
  // Rows are taken in the order that never reads a row already written.
  if (dy > 0) {
    for (int row = y2 - 1; row >= y1; --row) std::memmove(pageRow(page, row) + x1, pageRow(page, row - dy) + x1, bytes);
  } else {
    for (int row = y1; row < y2; ++row) std::memmove(pageRow(page, row) + x1, pageRow(page, row - dy) + x1, bytes);
  }
}

void clearPage() { fillRect(kFullPage, paletteIndexOf(C::BackgroundColor)); }

void fillRect(const Rect& area, int paletteIndex) {
  // The four-number form includes its last column and row, while a Rect's right and bottom edges
  // lie outside it.
  fillRect(area.x1, area.y1, area.x2 - 1, area.y2 - 1, paletteIndex);
}

void fillRect(int x1, int y1, int x2, int y2, int paletteIndex) {
  // Recorded before clipping, so it changes even when nothing is painted.
  screen.fillColour = paletteIndex;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const int offset = drawPageOffset();
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kPageWidth - 1);
  const int top = std::max(y1 + offset, 0);
  const int bottom = std::min(y2 + offset, kPageCount * kPageHeight - 1);
  // An area wholly left or right of the page has crossed edges after clipping; this keeps a
  // negative length from memset.
  if (x2 < x1) return;
  for (int row = top; row <= bottom; ++row) {
    std::memset(&screen.pages[row][x1], paletteIndex, static_cast<std::size_t>(x2 - x1 + 1));
  }
}

void drawTitleGraphic(int left, int top, int right) {
  const int count = kTitleGraphicList[0];
  const int width = kTitleGraphicList[1];
  const int height = kTitleGraphicList[2];
  // Picture rows are padded to whole 16-bit words: a width of 20 pixels takes 4 bytes a row.
  const int rowBytes = ((width + 15) / 16) * 2;
  // Nothing is drawn when the data is too short for the size it states.
  if (rowBytes * height > count) return;
  MemBlock picture;
  allocBlock(picture, count);
  for (int i = 0; i < count; ++i) picture.set(i, static_cast<std::uint8_t>(kTitleGraphicList[3 + i]));

  // left + (right - left) / 2 - width / 2, truncated once: halving each
  // term on its own would put odd widths a pixel too far right.
  const int x = (left + right - width) / 2;
  const int y = top + drawPageOffset();
  auto paint = [&](int px0, int py0, C component) {
    const std::uint8_t colour = colourOf(component);
    for (int row = 0; row < height; ++row) {
      const int py = py0 + row;
      if (py < 0 || py >= kPageCount * kPageHeight) continue;
      for (int col = 0; col < width; ++col) {
        if (!(picture.get(row * rowBytes + (col >> 3)) & (0x80 >> (col & 7)))) continue;
        const int px = px0 + col;
        if (px >= 0 && px < kPageWidth) screen.pages[py][px] = colour;
      }
    }
  };
  // The background copy goes first, 2 pixels lower and 2 further left, so the foreground covers it
  // where they meet.
  paint(x, y + 2, C::TitleGraphicBackground);
  paint(x + 2, y, C::TitleGraphicForeground);
  freeBlock(picture);
}

void setPaletteEntry(int index, int red, int green, int blue) {
  if (index < 0 || index >= platform::kPaletteEntries) return;
  // Entries are 4 bytes each after a 4-byte head, so entry 3 fills bytes 16 to 19. The window is
  // not marked dirty here; realizePalette does that once the colours are set.
  const int at = 4 + index * 4;
  screen.palette.set(at, static_cast<std::uint8_t>(red));
  screen.palette.set(at + 1, static_cast<std::uint8_t>(green));
  screen.palette.set(at + 2, static_cast<std::uint8_t>(blue));
  screen.palette.set(at + 3, 0);
}

void loadDefaultPalette() {
  setPaletteEntry(kPaletteBlack, 0, 0, 0);
  setPaletteEntry(kPaletteWhite, 255, 255, 255);
  for (int component = 0; component < kColorComponentCount; ++component) {
    const auto& c = kDefaultColours[component];
    setPaletteEntry(paletteIndexOf(component), c[0], c[1], c[2]);
  }
  setPaletteEntry(kPaletteUnused, 0, 0, 0);
}

void realizePalette() {
  // The palette image is read at every present; realising only asks for a
  // fresh picture so the new colours show.
  screen.windowDirty = true;
}

void rebuildPalette() { realizePalette(); }

void presentWindow() {
  if (!screen.windowDirty) return;
  screen.windowDirty = false;
  std::uint8_t rgb[platform::kPaletteEntries * 3];
  // Packs the 4-byte entries into 3 bytes each, leaving out the last: entry 2 goes from bytes 12
  // to 14 of the block to bytes 6 to 8 of rgb.
  for (int i = 0; i < platform::kPaletteEntries; ++i) {
    rgb[i * 3] = screen.palette.get(4 + i * 4);
    rgb[i * 3 + 1] = screen.palette.get(5 + i * 4);
    rgb[i * 3 + 2] = screen.palette.get(6 + i * 4);
  }
  platform::present(&screen.window[0][0], rgb);
}

}  // namespace kestrune
