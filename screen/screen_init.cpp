// Start-up and release of the text screen.
#include <algorithm>

#include "platform/window.h"
#include "screen/font_data.h"
#include "screen/input.h"
#include "screen/textscreen.h"

namespace kestrune {

platform::Backend screenBackend = platform::Backend::Sdl;
const char* const kProductName = "Kestrune Reader";

bool initScreen() {
  allocBlock(screen.stripBits, 1280);
  allocBlock(screen.font, 4096);
  allocBlock(screen.listBlock, 2296);
  allocBlock(screen.bitmapHeader, 1024);

  for (int i = 0; i < 256; ++i) {
    for (int row = 0; row < 16; ++row) screen.font.set(i * 16 + row, kFontList[i * 17 + 1 + row]);
  }

  if (!platform::openWindow(screenBackend, kProductName)) return false;

  // The pages begin as zeros in the program's image, untouched: the first
  // start leaves them so and the memory is taken as they are drawn. A start
  // after a shutdown clears what was drawn before.
  static bool started = false;
  if (started) {
    for (auto& row : screen.pages) std::fill(std::begin(row), std::end(row), 0);
    for (auto& row : screen.window) std::fill(std::begin(row), std::end(row), 0);
  }
  started = true;
  setDrawPage(1);

  allocBlock(screen.palette, 256);
  fillBytes(screen.palette, 0, 256, 0);
  writeWord(screen.palette, 0, 0x300);
  writeWord(screen.palette, 2, 50);
  loadDefaultPalette();
  realizePalette();

  // Drain what opening the window produced, without losing a close request.
  platform::Event event;
  while (platform::currentBackend() == platform::Backend::Sdl && platform::pollEvent(event)) {
    if (event.type == platform::EventType::Close) input.quitRequested = -1;
  }
  return true;
}

void shutdownScreen() {
  for (MemBlock* block : {&screen.stripBits, &screen.font, &screen.listBlock, &screen.bitmapHeader,
                          &screen.palette}) {
    freeBlock(*block);
  }
  platform::closeWindow();
}

}  // namespace kestrune
