#include "screen/buttons.h"

#include "platform/window.h"
#include "screen/input.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

const int kButtonBarRows = 7;
const ButtonBarEntry kButtonBar[7] = {
    {"System", MenuSystem}, {"Message", MenuMessage}, {"Reply", MenuReply},   {"Find", MenuFind},
    {"Tagline", MenuTagline}, {"Option", MenuOption}, {"Quit", MenuQuit},
};

namespace {

void line(int x1, int y1, int x2, int y2, int component) { fillRect(x1, y1, x2, y2, paletteIndexOf(component)); }

int captionX(int x1, int x2, const std::string& caption) {
  const int right = x2 - 1;
  return x1 + (right - x1) / 2 - 4 * static_cast<int>(caption.size());
}

}  // namespace

void drawButton(int x1, int y1, int x2, int y2, const std::string& caption, bool pressed, bool captionAtTop,
                bool hotkey) {
  const int X2 = x2 - 1;
  const int Y1 = y1;
  const int Y2 = y2 - 1;
  fillRect(x1, Y1, X2, Y2, 0);
  if (!pressed) {
    line(x1 + 1, Y1 + 1, X2 - 1, Y2 - 1, 21);
    for (int i = 0; i < 4; ++i) {
      const int shadow = i < 2 ? 19 : 20;
      const int light = i < 2 ? 22 : 23;
      line(x1 + 1 + i, Y1 + 2 + i, x1 + 1 + i, Y2 - 2 - i, shadow);
      line(x1 + 1 + i, Y2 - 1 - i, X2 - 1 - i, Y2 - 1 - i, shadow);
      line(X2 - 4 + i, Y1 + 4 - i, X2 - 4 + i, Y2 - 4 + i, light);
      line(x1 + 4 - i, Y1 + 4 - i, X2 - 4 + i, Y1 + 4 - i, light);
    }
    const int y = captionAtTop ? y1 + 4 : y1 + (y2 - y1) / 2 - 9;
    drawText(captionX(x1, x2, caption), y, UpButtonText, hotkey ? 1 : 0, caption);
    return;
  }
  line(x1 + 1, Y1 + 1, X2 - 1, Y2 - 1, 29);
  line(x1 + 1, Y1 + 1, X2 - 1, Y1 + 1, 27);
  line(x1 + 2, Y1 + 2, X2 - 2, Y1 + 2, 27);
  line(X2 - 1, Y1 + 1, X2 - 1, Y2 - 1, 27);
  line(X2 - 2, Y1 + 2, X2 - 2, Y2 - 2, 27);
  line(x1 + 3, Y1 + 3, X2 - 3, Y1 + 3, 28);
  line(x1 + 4, Y1 + 4, X2 - 4, Y1 + 4, 28);
  line(X2 - 3, Y1 + 3, X2 - 3, Y2 - 3, 28);
  line(X2 - 4, Y1 + 4, X2 - 4, Y2 - 4, 28);
  line(x1, Y1 + 1, x1, Y2, 31);
  line(x1 + 1, Y1 + 1, x1 + 1, Y2 - 1, 31);
  line(x1 + 1, Y2 - 1, X2 - 1, Y2 - 1, 31);
  line(x1 + 1, Y2, X2 - 1, Y2, 31);
  line(x1 + 2, Y1 + 2, x1 + 2, Y2 - 2, 30);
  line(x1 + 2, Y2 - 2, X2 - 2, Y2 - 2, 30);
  const int y = captionAtTop ? y1 + 4 : y1 + (y2 - y1) / 2 - 8;
  drawText(captionX(x1, x2, caption) - 1, y, DownButtonText, hotkey ? 1 : 0, caption);
}

bool mouseIn(int x1, int y1, int x2, int y2) {
  return (input.mouseButtons & 3) != 0 && input.mouseX >= x1 && input.mouseX < x2 && input.mouseY >= y1 &&
         input.mouseY < y2;
}

bool buttonActivated(int x1, int y1, int x2, int y2, const std::string& caption, bool hotkey) {
  bool activated = caption == "OK" && input.keyChar == 13;
  if (hotkey && !caption.empty()) {
    const int first = static_cast<unsigned char>(caption[0]);
    if (input.keyChar != 0 && upperCase(first) == upperCase(input.keyChar)) activated = true;
    if (caption.size() == 1 && ((first == 1 && input.keyCode == KeyUp) || (first == 2 && input.keyCode == KeyDown))) {
      activated = true;
    }
  }
  if (!activated && !mouseIn(x1, y1, x2, y2)) return false;

  const bool fromKeyboard = input.keyChar != 0 || input.keyCode != 0;
  drawButton(x1, y1, x2, y2, caption, true, false, hotkey);
  copyRect(screen.drawPage, 0, x1, y1, x2 - x1, y2 - y1);
  // Long enough to be seen: a key press has no release to wait for.
  if (fromKeyboard) pause(110);
  waitForRelease();
  drawButton(x1, y1, x2, y2, caption, false, false, hotkey);
  copyRect(screen.drawPage, 0, x1, y1, x2 - x1, y2 - y1);
  return true;
}

void showStatus(int width, const std::string& title, const std::string& message) {
  copyRect(1, 2, 0, 0, kPageWidth, kShownHeight);
  setDrawPage(2);
  const int left = 310 - 4 * width;
  const int right = 330 + 4 * width;
  if (message.empty()) {
    drawButton(left, 200, right, 240, title, false, false, false);
  } else {
    drawButton(left, 200, right, 250, title, false, true, false);
    drawText(320 - 4 * static_cast<int>(message.size()), 225, Shadow2, 0, message);
  }
  setDrawPage(1);
  copyRect(2, 0, 0, 0, kPageWidth, kShownHeight);
}

void drawMenuBar() {
  for (int i = 0; i < kButtonBarRows; ++i) {
    const int x = kMenuBarButtonWidth * i;
    drawButton(x, kMenuBarTop, x + kMenuBarButtonWidth, kMenuBarBottom, kButtonBar[i].caption, false, false, true);
  }
}

void pollMenuBar(int& menuId) {
  pollInput(false);
  menuId = MenuNone;
  for (int i = 0; i < kButtonBarRows; ++i) {
    const int x = kMenuBarButtonWidth * i;
    if (buttonActivated(x, kMenuBarTop, x + kMenuBarButtonWidth, kMenuBarBottom, kButtonBar[i].caption, true)) {
      menuId = kButtonBar[i].menuId;
    }
  }
}

void setScreenTitle(const std::string& suffix) { platform::setWindowTitle(std::string(kProductName) + suffix); }

bool leavesScreen(int next, int ownMenuId) {
  return input.quitRequested != 0 || (next != MenuNone && next != ownMenuId);
}

void drawEmptyMainScreen(const std::string& suffix) {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  copyRect(1, 0, 0, 0, kPageWidth, kShownHeight);
  setScreenTitle(suffix);
}

}  // namespace kestrune
