#include "app/application.h"

#include <cstdio>
#include <string>

#include "screen/input.h"
#include "screen/textscreen.h"

namespace kr {

namespace {

// Until the screens exist, the program shows its font, its text styles and
// its title graphic.
void drawTestSheet() {
  setDrawPage(1);
  clearPage();
  drawTitleGraphic(70, 4, 570);
  for (int row = 0; row < 16; ++row) {
    std::string line;
    for (int col = 0; col < 16; ++col) {
      line += static_cast<char>(row * 16 + col);
      line += ' ';
    }
    drawText(24, 60 + row * 16, Block1, 32, line);
    char label[8];
    std::snprintf(label, sizeof label, "%3d", row * 16);
    drawText(0, 60 + row * 16, Shadow2, 0, label);
  }
  static const char* const kStyleNames[9] = {"UpButtonText", "DownButtonText", "Highlight",
                                             "Block1",       "Block1Inverse",  "Block2",
                                             "Block2Inverse", "Shadow1",       "Shadow2"};
  for (int style = 0; style < 9; ++style) {
    std::string text = std::to_string(style) + " " + kStyleNames[style];
    const int y = 60 + style * 20;
    if (style <= 1) fillRect(300, y - 2, 630, y + 17, paletteIndexOf(style == 0 ? 21 : 29));
    drawText(308, y, style, style <= 1 ? 1 : 40, text);
  }
  drawText(300, 250, Shadow1, 0, "The quick brown fox jumps over the lazy dog.");
  drawText(300, 270, Shadow1, 0, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG!");
  drawText(300, 290, Block2, 40, "0123456789 \x10\x11\x12\x13\x14\x15\x16\x17\x18\x19 \x01\x02\x03\x04\x05\x08");
  drawText(300, 310, Block1, 40, "\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC4\xC2\xC4\xC4\xBF \xB0\xB1\xB2\xDB");
  drawText(300, 326, Block1, 40, "\xC8\xCD\xCD\xCA\xCD\xCD\xBC \xC0\xC4\xC4\xC1\xC4\xC4\xD9 \xDC\xDD\xDE\xDF");
  drawText(300, 350, Shadow2, 0, "Close the window to end.");
  copyRect(1, 0, 0, 0, kPageWidth, kShownHeight);
}

}  // namespace

int runApplication() {
  if (!initScreen()) {
    std::fprintf(stderr, "kestrune-reader: cannot open the window\n");
    return 1;
  }
  drawTestSheet();
  while (!input.quitRequested) pollInput(false);
  shutdownScreen();
  return 0;
}

}  // namespace kr
