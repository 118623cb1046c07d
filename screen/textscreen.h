// The text screen: three off-screen pages of 640 x 480 palette indices, the
// built-in 8 x 16 font, the 50-entry palette and the drawing primitives.
// Everything is drawn into a page first and then copied to the window.
#pragma once

#include <cstdint>
#include <string>

#include "screen/memblock.h"

namespace kestrune {

constexpr int kPageWidth = 640;
constexpr int kPageHeight = 480;
constexpr int kShownHeight = 460;
constexpr int kPageCount = 3;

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
  MemBlock recordBuilder; // 8000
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
void copyRect(int fromPage, int toPage, int x, int y, int w, int h);
void clearPage();
void fillRect(int x1, int y1, int x2, int y2, int paletteIndex);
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
