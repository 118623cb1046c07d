/*
 * Paints bevelled buttons line by line, decides from the input state whether one was chosen, and
 * builds the menu bar, the status box and the empty main screen from the same button. Painting
 * goes to the current draw page and is seen once a rectangle of it is copied to page 0. The
 * activation tests read the shared input state without polling, so the caller polls first;
 * pollMenuBar does that itself. A chosen button is shown pressed, held until the release and
 * raised again before its caller learns of it.
 */
#include "screen/buttons.h"

#include "platform/window.h"
#include "screen/input.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

const int kButtonBarRows = 7;
// The index is also the button's place on the bar. Captions need distinct first characters, as
// these are the hotkeys.
const ButtonBarEntry kButtonBar[7] = {
    {"System", MenuSystem}, {"Message", MenuMessage}, {"Reply", MenuReply},   {"Find", MenuFind},
    {"Tagline", MenuTagline}, {"Option", MenuOption}, {"Quit", MenuQuit},
};

namespace {

using C = ColorComponent;

void line(int x1, int y1, int x2, int y2, C component) { fillRect(x1, y1, x2, y2, paletteIndexOf(component)); }

// Characters are 8 pixels wide, so half a caption is 4 per character: "Message" on the bar's
// button 1 (x 91 to 182) starts at 91 + 45 - 28 = 108.
int captionX(const Rect& area, const std::string& caption) {
  const int right = area.x2 - 1;
  return area.x1 + (right - area.x1) / 2 - 4 * static_cast<int>(caption.size());
}

// Raised buttons pass 9 and sunken ones 8, so a centred caption drops one pixel when pressed.
int captionY(const Rect& area, ButtonFlags flags, int centredOffset) {
  return (flags & ButtonCaptionAtTop) ? area.y1 + 4 : area.y1 + area.height() / 2 - centredOffset;
}

// Four bevel steps, shadow to the left and bottom, highlight to the right and
// top; step i of the shadow counts from the edge inwards, of the highlight
// from the inside out.
void drawRaised(const Rect& area, const std::string& caption, ButtonFlags flags) {
  const int x1 = area.x1, X2 = area.x2 - 1, Y1 = area.y1, Y2 = area.y2 - 1;
  line(x1 + 1, Y1 + 1, X2 - 1, Y2 - 1, C::UpButtonFace);
  for (int i = 0; i < 4; ++i) {
    // At i = 0 the shadow is on the outermost column, x1 + 1, but the highlight on the innermost,
    // X2 - 4; hence outer pairs with inner.
    const C shadow = i < 2 ? C::UpButtonOuterShadow : C::UpButtonInnerShadow;
    const C light = i < 2 ? C::UpButtonInnerHighlight : C::UpButtonOuterHighlight;
    line(x1 + 1 + i, Y1 + 2 + i, x1 + 1 + i, Y2 - 2 - i, shadow);
    line(x1 + 1 + i, Y2 - 1 - i, X2 - 1 - i, Y2 - 1 - i, shadow);
    line(X2 - 4 + i, Y1 + 4 - i, X2 - 4 + i, Y2 - 4 + i, light);
    line(x1 + 4 - i, Y1 + 4 - i, X2 - 4 + i, Y1 + 4 - i, light);
  }
  drawText(captionX(area, caption), captionY(area, flags, 9), UpButtonText, (flags & ButtonHotkey) ? 1 : 0, caption);
}

void drawSunken(const Rect& area, const std::string& caption, ButtonFlags flags) {
  const int x1 = area.x1, X2 = area.x2 - 1, Y1 = area.y1, Y2 = area.y2 - 1;
  line(x1 + 1, Y1 + 1, X2 - 1, Y2 - 1, C::DownButtonFace);
  line(x1 + 1, Y1 + 1, X2 - 1, Y1 + 1, C::DownButtonOuterShadow);
  line(x1 + 2, Y1 + 2, X2 - 2, Y1 + 2, C::DownButtonOuterShadow);
  line(X2 - 1, Y1 + 1, X2 - 1, Y2 - 1, C::DownButtonOuterShadow);
  line(X2 - 2, Y1 + 2, X2 - 2, Y2 - 2, C::DownButtonOuterShadow);
  line(x1 + 3, Y1 + 3, X2 - 3, Y1 + 3, C::DownButtonInnerShadow);
  line(x1 + 4, Y1 + 4, X2 - 4, Y1 + 4, C::DownButtonInnerShadow);
  line(X2 - 3, Y1 + 3, X2 - 3, Y2 - 3, C::DownButtonInnerShadow);
  line(X2 - 4, Y1 + 4, X2 - 4, Y2 - 4, C::DownButtonInnerShadow);
  // The highlight comes last to win the shared corners. It also covers column x1 and row Y2, which
  // a raised button leaves black.
  line(x1, Y1 + 1, x1, Y2, C::DownButtonOuterHighlight);
  line(x1 + 1, Y1 + 1, x1 + 1, Y2 - 1, C::DownButtonOuterHighlight);
  line(x1 + 1, Y2 - 1, X2 - 1, Y2 - 1, C::DownButtonOuterHighlight);
  line(x1 + 1, Y2, X2 - 1, Y2, C::DownButtonOuterHighlight);
  line(x1 + 2, Y1 + 2, x1 + 2, Y2 - 2, C::DownButtonInnerHighlight);
  line(x1 + 2, Y2 - 2, X2 - 2, Y2 - 2, C::DownButtonInnerHighlight);
  drawText(captionX(area, caption) - 1, captionY(area, flags, 8), DownButtonText, (flags & ButtonHotkey) ? 1 : 0,
           caption);
}

// Enter for "OK"; with hotkeys the caption's first character, and Up or Down
// for the scroll glyphs.
bool keyActivates(const std::string& caption, ButtonFlags flags) {
  if (caption == "OK" && input.keyChar == kCharEnter) return true;
  if (!(flags & ButtonHotkey) || caption.empty()) return false;
  const int first = static_cast<unsigned char>(caption[0]);
  if (input.keyChar != 0 && upperCase(first) == upperCase(input.keyChar)) return true;
  return caption.size() == 1 && ((first == kGlyphUpArrow && input.keyCode == KeyUp) ||
                                 (first == kGlyphDownArrow && input.keyCode == KeyDown));
}

}  // namespace

void drawButton(const Rect& area, const std::string& caption, ButtonFlags flags) {
  // Needed on every redraw: drawRaised leaves the outermost pixels alone, so the sunken highlight
  // would otherwise remain there after a release.
  fillRect(area, kPaletteBlack);
  if (flags & ButtonPressed) {
    drawSunken(area, caption, flags);
  } else {
    drawRaised(area, caption, flags);
  }
}

// Tests a held state, not a new click: it stays true on each poll until the button is released.
bool mouseIn(const Rect& area) {
  return (input.mouseButtons & (kMouseLeft | kMouseRight)) != 0 && area.contains(input.mouseX, input.mouseY);
}

bool buttonActivated(const Rect& area, const std::string& caption, ButtonFlags flags) {
  const ButtonFlags hotkey = static_cast<ButtonFlags>(flags & ButtonHotkey);
  if (!keyActivates(caption, hotkey) && !mouseIn(area)) return false;

  const bool fromKeyboard = input.keyChar != 0 || input.keyCode != 0;
  drawButton(area, caption, hotkey | ButtonPressed);
  copyRect(screen.drawPage, 0, area);
  // Long enough to be seen: a key press has no release to wait for.
  if (fromKeyboard) pause(kKeyPressShownMs);
  // Without this wait the next poll could take the same press as a second activation.
  waitForRelease();
  drawButton(area, caption, hotkey);
  copyRect(screen.drawPage, 0, area);
  return true;
}

void showStatus(int width, const std::string& title, const std::string& message) {
  // Over the help page the box shows on the help and drawing goes on there:
  // page 1 holds the screen the help will give back.
  const int base = screen.drawPage == 3 ? 3 : 1;
  // The box is drawn on a copy, so the base page stays free of it and can restore the screen.
  copyRect(base, 2, kShownArea);
  setDrawPage(2);
  // Width 20 gives 230 to 410: 160 pixels of text and 10 on either side.
  const int left = 310 - 4 * width;
  const int right = 330 + 4 * width;
  if (message.empty()) {
    drawButton({left, 200, right, 240}, title);
  } else {
    drawButton({left, 200, right, 250}, title, ButtonCaptionAtTop);
    drawText(320 - 4 * static_cast<int>(message.size()), 225, Shadow2, 0, message);
  }
  setDrawPage(base);
  copyRect(2, 0, kShownArea);
}

void drawMenuBar() {
  for (int i = 0; i < kButtonBarRows; ++i) drawButton(menuBarButton(i), kButtonBar[i].caption, ButtonHotkey);
}

void pollMenuBar(int& menuId) {
  pollInput(false);
  menuId = MenuNone;
  for (int i = 0; i < kButtonBarRows; ++i) {
    // The loop runs on after a hit; a later hit would replace the stored id.
    if (buttonActivated(menuBarButton(i), kButtonBar[i].caption, ButtonHotkey)) menuId = kButtonBar[i].menuId;
  }
}

void setScreenTitle(const std::string& suffix) { platform::setWindowTitle(std::string(kProductName) + suffix); }

// True on quitting even when next is MenuNone, so next alone doesn't tell why the screen ended.
bool leavesScreen(int next, int ownMenuId) {
  return input.quitRequested != 0 || (next != MenuNone && next != ownMenuId);
}

void drawEmptyMainScreen(const std::string& suffix) {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  copyRect(1, 0, kShownArea);
  setScreenTitle(suffix);
}

}  // namespace kestrune
