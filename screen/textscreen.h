// The text screen: three off-screen pages of 640 x 480 palette indices, the
// built-in 8 x 16 font, the 50-entry palette and the drawing primitives.
// Everything is drawn into a page first and then copied to the window.
#pragma once

#include <cstdint>
#include <string>

#include "core/memblock.h"
#include "screen/palette_defaults.h"
#include "screen/rect.h"

namespace kestrune {

constexpr int kPageWidth = 640;
constexpr int kPageHeight = 480;
constexpr int kShownHeight = 460;
constexpr int kPageCount = 3;
// Icon glyphs of the built-in font used as captions and markers.
constexpr char kGlyphUpArrow = '\x01';
constexpr char kGlyphDownArrow = '\x02';
constexpr char kGlyphRightArrow = '\x03';
constexpr char kGlyphLeftArrow = '\x04';
constexpr char kGlyphFolder = '\x05';
constexpr char kGlyphCheckMark = '\x08';

// A whole page, and the part of it the window shows.
constexpr Rect kFullPage{0, 0, kPageWidth, kPageHeight};
constexpr Rect kShownArea{0, 0, kPageWidth, kShownHeight};
// The two fixed palette entries; the transparent styles mask with white.
constexpr int kPaletteBlack = 0;
constexpr int kPaletteWhite = 1;
constexpr int kPaletteUnused = 49;  // black, never set

enum TextStyle {
  UpButtonText = 0,
  DownButtonText = 1,
  Highlight = 2,
  Block1 = 3,
  Block1Inverse = 4,
  Block2 = 5,
  Block2Inverse = 6,
  Shadow1 = 7,
  Shadow2 = 8,
};

// ColorComponent n lives at palette index n + 2.
constexpr int paletteIndexOf(int component) { return component + 2; }
constexpr int paletteIndexOf(ColorComponent component) { return paletteIndexOf(static_cast<int>(component)); }

struct TextScreen {
  std::uint8_t pages[kPageCount * kPageHeight][kPageWidth] = {};  // 640 x 1440
  std::uint8_t window[kShownHeight][kPageWidth] = {};             // what the window shows
  bool windowDirty = false;
  int drawPage = 1;
  int fillColour = 0;

  MemBlock stripBits;     // 1280: glyph strip, 80 bytes per row, 16 rows
  MemBlock font;          // 4096: glyph c at 16c, one byte per row, MSB leftmost
  MemBlock listBlock;     // 2296: 28 slots of 82 bytes
  MemBlock bitmapHeader;  // 1024: scratch after start-up
  MemBlock palette;       // 256: version word, count word, 50 x (r, g, b, flags)
};

extern TextScreen screen;

int drawPageOffset();
// Row y (0-479) of page 1-3.
std::uint8_t* pageRow(int page, int y);

bool initScreen();
void shutdownScreen();

void drawText(int x, int y, int style, int widthOrHotkey, const std::string& text);
void setDrawPage(int page);
// Page 0 is the window: only the shown rows reach it.
void copyRect(int fromPage, int toPage, const Rect& area);
// Moves the pixels of area on the draw page dy rows down (up when negative),
// clipped to the page; rows the move leaves keep what they held.
void moveRect(const Rect& area, int dy);
void clearPage();
// Both corners inclusive, as widgets draw their one-pixel lines.
void fillRect(int x1, int y1, int x2, int y2, int paletteIndex);
void fillRect(const Rect& area, int paletteIndex);
void drawTitleGraphic(int left, int top, int right);

void setPaletteEntry(int index, int red, int green, int blue);
void realizePalette();
void rebuildPalette();
// Loads the default colours into palette entries 0-48 (entry 49 stays black).
void loadDefaultPalette();

// Draws text in a style onto any 640-wide indexed surface, with y relative to
// that surface. drawText is this on the draw page; the scripted mode uses it
// to ask whether a text is already shown.
void drawTextOn(std::uint8_t (*surface)[kPageWidth], int surfaceHeight, int x, int y, int style,
                int widthOrHotkey, const std::string& text);

// Shows the window picture now when it changed (also done by every poll).
void presentWindow();

}  // namespace kestrune

namespace kestrune::platform { enum class Backend; }
namespace kestrune {
extern platform::Backend screenBackend;  // chosen by the command line
extern const char* const kProductName;
}  // namespace kestrune
