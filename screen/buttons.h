// Bevelled buttons and panels, the activation test, the status box, the main
// menu bar and the window title of a screen.
#pragma once

#include <string>

#include "screen/rect.h"

namespace kestrune {

// The main screens, as the main menu loop knows them. 4 is not used.
enum MenuId {
  MenuNone = -1,
  MenuSystem = 1,
  MenuMessage = 2,
  MenuReply = 3,
  MenuFind = 5,
  MenuTagline = 6,
  MenuOption = 7,
  MenuQuit = 8,
};

struct ButtonBarEntry {
  const char* caption;
  int menuId;
};
// The main menu bar, in display order.
extern const int kButtonBarRows;
extern const ButtonBarEntry kButtonBar[7];

constexpr int kMenuBarButtonWidth = 91;  // 640 / 7
constexpr int kMenuBarTop = 413;
constexpr int kMenuBarBottom = 459;
// Button i of the main menu bar.
constexpr Rect menuBarButton(int i) {
  return {kMenuBarButtonWidth * i, kMenuBarTop, kMenuBarButtonWidth * (i + 1), kMenuBarBottom};
}

// How a button is drawn and which keys it answers to.
enum ButtonFlags : unsigned {
  ButtonRaised = 0,              // up, caption centred, answers to clicks only
  ButtonPressed = 1u << 0,       // sunken, as while it is held
  ButtonCaptionAtTop = 1u << 1,  // caption near the top edge: a panel with a title
  ButtonHotkey = 1u << 2,        // the caption's first character is its key, marked
};
constexpr ButtonFlags operator|(ButtonFlags a, ButtonFlags b) { return static_cast<ButtonFlags>(+a | +b); }

// How long a button chosen by a key is shown pressed.
constexpr int kKeyPressShownMs = 110;

// A caption of the single glyph 1 or 2 makes an up or down scroll button.
void drawButton(const Rect& area, const std::string& caption, ButtonFlags flags = ButtonRaised);
// Tests the input state against the button; when it is activated, shows the
// press, waits for the release and returns true. Only ButtonHotkey counts.
bool buttonActivated(const Rect& area, const std::string& caption, ButtonFlags flags = ButtonRaised);
// A mouse button (left or right) is down inside the rectangle.
bool mouseIn(const Rect& area);
// Shows a box over the current screen on page 2 without waiting; width is in
// characters. Drawing goes on on page 1, or on page 3 when the box was shown
// over the help.
void showStatus(int width, const std::string& title, const std::string& message);

void drawMenuBar();
// Polls the input once and stores the MenuId of the activated menu bar
// button, or MenuNone.
void pollMenuBar(int& menuId);
void setScreenTitle(const std::string& suffix);

// A main screen ends when the menu bar chose another screen or the program
// is closing; choosing the screen itself keeps it.
bool leavesScreen(int next, int ownMenuId);
// The frame of a main screen with nothing on it but the menu bar.
void drawEmptyMainScreen(const std::string& suffix);

}  // namespace kestrune
