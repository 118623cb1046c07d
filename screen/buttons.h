// Bevelled buttons and panels, the activation test, the status box, the main
// menu bar and the window title of a screen.
#pragma once

#include <string>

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

// Rectangles are page pixels with the right and bottom edge exclusive. A
// caption of the single glyph 1 or 2 makes an up or down scroll button.
void drawButton(int x1, int y1, int x2, int y2, const std::string& caption, bool pressed, bool captionAtTop,
                bool hotkey);
// Tests the input state against the button; when it is activated, shows the
// press, waits for the release and returns true.
bool buttonActivated(int x1, int y1, int x2, int y2, const std::string& caption, bool hotkey);
// A mouse button (left or right) is down inside the rectangle.
bool mouseIn(int x1, int y1, int x2, int y2);
// Shows a box over the current screen on page 2 without waiting; width is in
// characters.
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
