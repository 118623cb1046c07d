/*
 * Checks how buttons, status boxes and the menu bar are drawn and when they answer a key or a
 * click. The drawing tests paint on a page and read single pixels back as colour numbers, from the
 * page itself or from the window it was copied to. The input tests fill the shared input state or
 * queue events, call the polling function and look at its answer. Screen, input state and event
 * queue are global, so the tests with several cases reset input and empty the queue between them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "screen/buttons.h"
#include "tests/ui_harness.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

constexpr int kBlack = -2;   // palette index 0
// What a pixel reads as where nothing was drawn on a cleared page.
constexpr int kBackground = 18;

struct Pixel {
  int x, y, component;
};

class ButtonsTest : public UiTest {};

// Raised is set in every combination, so a pressed button here carries both flags and the pressed
// look has to win. Other tests pass ButtonPressed alone and expect the same look.
ButtonFlags buttonFlags(bool pressed, bool captionAtTop, bool hotkey) {
  ButtonFlags flags = ButtonRaised;
  if (pressed) flags = flags | ButtonPressed;
  if (captionAtTop) flags = flags | ButtonCaptionAtTop;
  if (hotkey) flags = flags | ButtonHotkey;
  return flags;
}

// The button (10, 20)-(110, 60): X2 = 109, Y2 = 59.
constexpr int kX1 = 10, kY1 = 20, kX2 = 110, kY2 = 60;

}  // namespace

// Going inwards from the left edge the columns read black, 19, 19, 20, 20 and then the face, 21.
// Left and top meet at (11, 21), where the top's 23 wins; one row lower the top line starts at x =
// 12, so (11, 22) keeps the left side's 19.
TEST_F(ButtonsTest, RaisedBevelIsLitFromTheTopRight) {
  drawButton({kX1, kY1, kX2, kY2}, "");
  const Pixel expected[] = {
      // the black frame that stays visible
      {10, 20, kBlack}, {60, 20, kBlack}, {109, 20, kBlack}, {10, 40, kBlack}, {109, 40, kBlack},
      {10, 59, kBlack}, {60, 59, kBlack}, {109, 59, kBlack},
      // left shadow, outer two then inner two
      {11, 40, 19}, {12, 40, 19}, {13, 40, 20}, {14, 40, 20}, {15, 40, 21},
      // bottom shadow
      {60, 58, 19}, {60, 57, 19}, {60, 56, 20}, {60, 55, 20}, {60, 54, 21},
      // right light, inner two then outer two
      {104, 40, 21}, {105, 40, 22}, {106, 40, 22}, {107, 40, 23}, {108, 40, 23},
      // top light
      {60, 25, 21}, {60, 24, 22}, {60, 23, 22}, {60, 22, 23}, {60, 21, 23},
      // corners: later lines of the same pass win
      {11, 21, 23}, {108, 58, 23}, {11, 58, 19}, {14, 55, 20}, {105, 24, 22}, {108, 21, 23},
      {12, 22, 23}, {11, 22, 19},
      // face
      {60, 40, 21},
  };
  for (const Pixel& p : expected) {
    EXPECT_EQ(pageComponent(1, p.x, p.y), p.component) << "at " << p.x << ", " << p.y;
  }
  // One pixel beyond each side: columns 9 and 110 and rows 19 and 60 stay untouched, so the right
  // and bottom bounds are exclusive.
  EXPECT_EQ(pageComponent(1, 9, 40), kBackground);
  EXPECT_EQ(pageComponent(1, 110, 40), kBackground);
  EXPECT_EQ(pageComponent(1, 60, 60), kBackground);
  EXPECT_EQ(pageComponent(1, 60, 19), kBackground);
}

// Five shades from 27 to 31 surround a face of 29. The highlight covers the frame on the left and
// at the bottom, but starts at row 21 and ends at column 108, so (10, 20) and (109, 59) stay
// black.
TEST_F(ButtonsTest, SunkenBevelIsShadedFromTheTopRight) {
  drawButton({kX1, kY1, kX2, kY2}, "", ButtonPressed);
  const Pixel expected[] = {
      // what is left of the frame: top and right
      {10, 20, kBlack}, {60, 20, kBlack}, {109, 20, kBlack}, {109, 40, kBlack}, {109, 59, kBlack},
      // top shadow, outer then inner
      {60, 21, 27}, {60, 22, 27}, {60, 23, 28}, {60, 24, 28}, {60, 25, 29},
      // right shadow
      {108, 40, 27}, {107, 40, 27}, {106, 40, 28}, {105, 40, 28}, {104, 40, 29},
      // left highlight overwrites the frame
      {10, 21, 31}, {10, 40, 31}, {10, 59, 31}, {11, 40, 31}, {12, 40, 30}, {13, 40, 29},
      // bottom highlight
      {60, 59, 31}, {60, 58, 31}, {60, 57, 30}, {60, 56, 29},
      // corners
      {11, 21, 31}, {108, 58, 31}, {108, 59, 31}, {12, 22, 30}, {107, 57, 30}, {106, 23, 28},
      {60, 40, 29},
  };
  for (const Pixel& p : expected) {
    EXPECT_EQ(pageComponent(1, p.x, p.y), p.component) << "at " << p.x << ", " << p.y;
  }
}

TEST_F(ButtonsTest, CaptionPositions) {
  struct Case {
    bool pressed, captionAtTop, hotkey;
    int x, y;  // where the caption lands
  } cases[] = {
      // x = 10 + 99 / 2 - 4 = 55; y = 20 + 40 / 2 - 9 = 31
      {false, false, false, 55, 31}, {false, false, true, 55, 31}, {false, true, false, 55, 24},
      // one pixel left, and one down unless at the top
      {true, false, false, 54, 32},  {true, false, true, 54, 32},  {true, true, false, 54, 24},
  };
  // A whole page of bytes, made static to keep it off the stack.
  static std::uint8_t expected[kPageHeight][kPageWidth];
  for (const Case& c : cases) {
    clearPage();
    // The expected picture is made in two steps, an empty button and then the text at the given
    // place. The captioned button drawn next must match it byte for byte, which also shows that
    // nothing else on the page moved.
    drawButton({kX1, kY1, kX2, kY2}, "", buttonFlags(c.pressed, c.captionAtTop, false));
    drawText(c.x, c.y, c.pressed ? DownButtonText : UpButtonText, c.hotkey ? 1 : 0, "A");
    std::memcpy(expected, screen.pages, sizeof expected);
    clearPage();
    drawButton({kX1, kY1, kX2, kY2}, "A", buttonFlags(c.pressed, c.captionAtTop, c.hotkey));
    EXPECT_EQ(std::memcmp(expected, screen.pages, sizeof expected), 0)
        << "pressed " << c.pressed << " top " << c.captionAtTop << " hotkey " << c.hotkey;
  }
  // The glyph itself: row 2 of "A" has ink in columns 3 and 4; the hotkey
  // mark recolours it.
  clearPage();
  // The three buttons are drawn over each other without clearing, since each repaints its whole
  // area. The pressed caption sits one pixel left and one down, so the same spot of the glyph is
  // read at (57, 34) instead of (58, 33).
  drawButton({kX1, kY1, kX2, kY2}, "A");
  EXPECT_EQ(pageComponent(1, 55 + 3, 31 + 2), 24);
  drawButton({kX1, kY1, kX2, kY2}, "A", ButtonHotkey);
  EXPECT_EQ(pageComponent(1, 55 + 3, 31 + 2), 26);
  drawButton({kX1, kY1, kX2, kY2}, "A", ButtonPressed | ButtonHotkey);
  EXPECT_EQ(pageComponent(1, 54 + 3, 32 + 2), 34);
}

TEST_F(ButtonsTest, AnEmptyCaptionIsAPlainPanel) {
  drawButton({kX1, kY1, kX2, kY2}, "", ButtonHotkey);
  // The area lies one pixel inside the face, clear of the bevel on all sides. With an empty
  // caption the hotkey flag has nothing to mark. ASSERT stops at the first wrong pixel instead of
  // reporting up to 2464 of them.
  for (int y = 26; y < 54; ++y) {
    for (int x = 16; x < 104; ++x) ASSERT_EQ(pageComponent(1, x, y), 21) << x << ", " << y;
  }
}

TEST_F(ButtonsTest, DrawingFollowsTheDrawPage) {
  // pageComponent is told which page to read, so page 2 can still be checked after the draw page
  // is set back to 1.
  setDrawPage(2);
  drawButton({kX1, kY1, kX2, kY2}, "");
  setDrawPage(1);
  EXPECT_EQ(pageComponent(2, 60, 40), 21);
  EXPECT_EQ(pageComponent(1, 60, 40), kBackground);
}

TEST_F(ButtonsTest, ActivationRules) {
  // Enter answers only the exact caption "OK", with or without the hotkey flag. A hotkey is the
  // caption's first character in either case; for E1 that means 225 - 32 = 193, or C1. The single
  // glyphs 01 and 02 answer the up and down keys. An empty caption must not match keyChar 0,
  // although its first byte is 0 too.
  struct Case {
    const char* caption;
    bool hotkey;
    int keyChar, keyCode;
    int mouseX, mouseY, mouseButtons;
    bool activated;
  } cases[] = {
      {"OK", false, 13, 0, 0, 0, 0, true},
      {"OK", true, 13, 0, 0, 0, 0, true},
      {"Ok", false, 13, 0, 0, 0, 0, false},
      {"Ok", true, 13, 0, 0, 0, 0, false},
      {"Save", true, 's', 0, 0, 0, 0, true},
      {"Save", true, 'S', 0, 0, 0, 0, true},
      {"save", true, 'S', 0, 0, 0, 0, true},
      {"Save", false, 's', 0, 0, 0, 0, false},
      {"Save", true, 'a', 0, 0, 0, 0, false},
      {"\xE1x", true, 0xC1, 0, 0, 0, 0, true},  // 224-254 upper-case by 32 too
      {"\x01", true, 0, KeyUp, 0, 0, 0, true},
      {"\x01", true, 0, KeyDown, 0, 0, 0, false},
      {"\x02", true, 0, KeyDown, 0, 0, 0, true},
      {"\x02", true, 0, KeyUp, 0, 0, 0, false},
      {"\x01", false, 0, KeyUp, 0, 0, 0, false},
      {"\x01x", true, 0, KeyUp, 0, 0, 0, false},  // only the single glyph
      {"", true, 0, 0, 0, 0, 0, false},
      // the mouse, whatever the hotkey flag
      {"Save", false, 0, 0, kX1, kY1, 1, true},
      {"Save", false, 0, 0, kX2 - 1, kY2 - 1, 1, true},
      {"Save", false, 0, 0, kX2, kY1, 1, false},
      {"Save", false, 0, 0, kX1, kY2, 1, false},
      {"Save", false, 0, 0, kX1 - 1, kY1, 1, false},
      {"Save", false, 0, 0, 60, 40, 2, true},   // right button
      {"Save", false, 0, 0, 60, 40, 0, false},  // pointer inside, no button
  };
  for (const Case& c : cases) {
    input.keyChar = c.keyChar;
    input.keyCode = c.keyCode;
    input.mouseX = c.mouseX;
    input.mouseY = c.mouseY;
    input.mouseButtons = c.mouseButtons;
    // The expected value spells out the rule: some button is held, and the left and top bounds
    // belong to the rectangle while the right and bottom ones do not.
    EXPECT_EQ(mouseIn({kX1, kY1, kX2, kY2}), c.mouseButtons != 0 && c.mouseX >= kX1 && c.mouseX < kX2 &&
                                                c.mouseY >= kY1 && c.mouseY < kY2);
    // A hit waits for the button to be released, so the release is queued beforehand; without it
    // the call would go on waiting.
    if (c.mouseButtons) pushEvent(platform::EventType::MouseUp, 0, 0, c.mouseX, c.mouseY, c.mouseButtons);
    EXPECT_EQ(buttonActivated({kX1, kY1, kX2, kY2}, c.caption, buttonFlags(false, false, c.hotkey)), c.activated)
        << "caption \"" << c.caption << "\" hotkey " << c.hotkey << " char " << c.keyChar << " code "
        << c.keyCode << " mouse " << c.mouseX << ", " << c.mouseY << " buttons " << c.mouseButtons;
    // A miss leaves the release in the queue, where the next case would find it.
    platform::Event e;
    while (platform::pollEvent(e)) {
    }
    resetInput();
  }
}

TEST_F(ButtonsTest, KeyPressShowsTheButtonSunkenFor110Milliseconds) {
  drawButton({kX1, kY1, kX2, kY2}, "Save", ButtonHotkey);
  // Puts the raised button in the window first, because the sunken look is watched there and not
  // on the page.
  copyRect(1, 0, kShownArea);
  struct Case {
    bool keyboard;
    std::uint32_t minMs, maxMs;
  } cases[] = {{true, 110, 120}, {false, 0, 5}};
  for (const Case& c : cases) {
    int sunkenPolls = 0;
    // Runs while events are polled. The point (30, 40) lies on the face, left of the caption that
    // starts at x = 43, and reads 29 when sunken and 21 when raised.
    platform::setHeadlessFeeder([&] {
      if (windowComponent(30, 40) == 29) ++sunkenPolls;
    });
    if (c.keyboard) {
      input.keyChar = 's';
    } else {
      input.mouseX = 60;
      input.mouseY = 40;
      input.mouseButtons = 1;
      pushEvent(platform::EventType::MouseUp, 0, 0, 60, 40, 1);
    }
    const std::uint32_t start = platform::ticks();
    ASSERT_TRUE(buttonActivated({kX1, kY1, kX2, kY2}, "Save", ButtonHotkey));
    const std::uint32_t took = platform::ticks() - start;
    // A key has no release to wait for, so the button is held down for a fixed time. The mouse
    // case finds its release already queued and returns almost at once.
    EXPECT_GE(took, c.minMs) << "keyboard " << c.keyboard;
    EXPECT_LE(took, c.maxMs) << "keyboard " << c.keyboard;
    if (c.keyboard) {
      EXPECT_GE(sunkenPolls, 100);
    }
    // Raised again, on the page and in the window.
    EXPECT_EQ(windowComponent(30, 40), 21);
    // The right edge tells the two looks apart as well: 23 when raised, 27 when sunken.
    EXPECT_EQ(windowComponent(108, 40), 23);
    EXPECT_EQ(pageComponent(1, 108, 40), 23);
    // The feeder refers to sunkenPolls, which ends with this pass of the loop, so it must be
    // detached here.
    platform::setHeadlessFeeder(nullptr);
  }
}

TEST_F(ButtonsTest, ActivationWaitsForTheRelease) {
  input.mouseX = 60;
  input.mouseY = 40;
  input.mouseButtons = 1;
  int polls = 0;
  platform::setHeadlessFeeder([&] {
    // The release arrives only at the fiftieth poll, so a call that returned on the press alone
    // would leave the count below 50.
    if (++polls == 50) pushEvent(platform::EventType::MouseUp, 0, 0, 60, 40, 1);
  });
  ASSERT_TRUE(buttonActivated({kX1, kY1, kX2, kY2}, "Save"));
  EXPECT_GE(polls, 50);
  EXPECT_EQ(input.mouseButtons, 0);
}

TEST_F(ButtonsTest, StatusBoxOfWidth44SpansX134To506) {
  // A plain colour other than the usual background makes the box's edges visible; the copy brings
  // it to the window.
  fillRect(0, 0, 639, 479, paletteIndexOf(5));
  copyRect(1, 0, kShownArea);
  // The box reaches 4 pixels per unit of width beyond 310 and 330: 310 - 176 = 134 and 330 + 176 =
  // 506, the right bound exclusive. Without a message it covers rows 200 to 239.
  showStatus(44, "A", "");
  EXPECT_EQ(screen.drawPage, 1);
  EXPECT_EQ(windowComponent(133, 220), 5);
  EXPECT_EQ(windowComponent(134, 220), kBlack);
  EXPECT_EQ(windowComponent(135, 220), 19);
  EXPECT_EQ(windowComponent(504, 220), 23);
  EXPECT_EQ(windowComponent(505, 220), kBlack);
  EXPECT_EQ(windowComponent(506, 220), 5);
  EXPECT_EQ(windowComponent(300, 199), 5);
  EXPECT_EQ(windowComponent(300, 200), kBlack);
  EXPECT_EQ(windowComponent(300, 239), kBlack);
  EXPECT_EQ(windowComponent(300, 240), 5);
  // the page underneath is untouched; page 2 holds what the window shows
  EXPECT_EQ(pageComponent(1, 300, 220), 5);
  // The pages lie one after another in memory, so row kPageHeight is where page 2 begins.
  EXPECT_EQ(std::memcmp(screen.window, &screen.pages[kPageHeight], sizeof screen.window), 0);
  // the title, centred: 134 + 371 / 2 - 4 = 315, 200 + 20 - 9 = 211
  EXPECT_EQ(windowComponent(315 + 3, 211 + 2), 24);
}

TEST_F(ButtonsTest, StatusBoxWithAMessage) {
  clearPage();
  // A message makes the box ten rows taller and moves the title from the middle to the top. The
  // two letters of the message are 8 pixels apart, so the same spot of the glyph is checked at 312
  // and at 320.
  showStatus(30, "A", "AA");
  // 310 - 120 = 190 to 330 + 120 = 450, y 200 to 250
  EXPECT_EQ(windowComponent(190, 240), kBlack);
  EXPECT_EQ(windowComponent(449, 240), kBlack);
  EXPECT_EQ(windowComponent(300, 249), kBlack);
  EXPECT_EQ(windowComponent(300, 250), kBackground);
  // title at the top: x = 190 + 259 / 2 - 4 = 315, y = 204
  EXPECT_EQ(windowComponent(315 + 3, 204 + 2), 24);
  // message in style 8 at x = 320 - 8 = 312, y 225
  EXPECT_EQ(windowComponent(312 + 3, 225 + 2), 43);
  EXPECT_EQ(windowComponent(320 + 3, 225 + 2), 43);
}

// What surrounds the box comes from the page being drawn on. With page 3 current the window shows
// its 7 beside the box and not the 5 of page 1, and page 3 is still the draw page afterwards.
TEST_F(ButtonsTest, AStatusBoxOverTheHelpShowsTheHelpAndLeavesTheCallingScreenAlone) {
  fillRect(0, 0, 639, 479, paletteIndexOf(5));
  setDrawPage(3);
  fillRect(0, 0, 639, 479, paletteIndexOf(7));
  showStatus(44, "A", "");
  EXPECT_EQ(screen.drawPage, 3);
  EXPECT_EQ(windowComponent(133, 220), 7);
  EXPECT_EQ(windowComponent(134, 220), kBlack);
  EXPECT_EQ(pageComponent(1, 133, 220), 5);
  EXPECT_EQ(pageComponent(1, 300, 220), 5);
  setDrawPage(1);
}

TEST_F(ButtonsTest, MenuBarLayout) {
  drawMenuBar();
  for (int i = 0; i < 7; ++i) {
    // Seven buttons of 91 pixels end at 637, so the last three columns of the screen belong to
    // none. The rows run from 413 to 458.
    const int x1 = 91 * i, x2 = x1 + 91;
    EXPECT_EQ(pageComponent(1, x1, 413), kBlack) << i;
    EXPECT_EQ(pageComponent(1, x2 - 1, 458), kBlack) << i;
    EXPECT_EQ(pageComponent(1, x1 + 1, 436), 19) << i;
    EXPECT_EQ(pageComponent(1, x2 - 2, 436), 23) << i;
    EXPECT_EQ(pageComponent(1, x1 + 45, 412), kBackground) << i;
    EXPECT_EQ(pageComponent(1, x1 + 45, 459), kBackground) << i;
  }
  for (int x = 637; x < 640; ++x) EXPECT_EQ(pageComponent(1, x, 436), kBackground);
}

// The answer is an identifier and not a position, and 4 is not among those expected here: a click
// at x = 300 hits the fourth button, 300 / 91 = 3 counted from 0, and gives 5. Either mouse button
// works, and -1 means that nothing was chosen.
TEST_F(ButtonsTest, PollMenuBarAnswersHotkeysAndClicks) {
  struct Case {
    int ch;       // a typed character, or 0
    int x, y;     // a click when ch is 0
    int button;
    int menuId;
  } cases[] = {
      {'s', 0, 0, 0, 1},    {'M', 0, 0, 0, 2},   {'r', 0, 0, 0, 3},    {'F', 0, 0, 0, 5},
      {'t', 0, 0, 0, 6},    {'O', 0, 0, 0, 7},   {'q', 0, 0, 0, 8},    {'Q', 0, 0, 0, 8},
      {'x', 0, 0, 0, -1},   {13, 0, 0, 0, -1},
      {0, 0, 413, 1, 1},    {0, 90, 458, 1, 1},  {0, 91, 413, 1, 2},   {0, 300, 430, 1, 5},
      {0, 500, 430, 2, 7},  {0, 636, 430, 1, 8}, {0, 637, 430, 1, -1}, {0, 45, 459, 1, -1},
      {0, 45, 412, 1, -1},
  };
  drawMenuBar();
  for (const Case& c : cases) {
    resetInput();
    if (c.ch) {
      pushEvent(platform::EventType::Char, 0, c.ch);
    } else {
      // Press and release are queued together, since a hit is reported only after the release.
      pushEvent(platform::EventType::MouseDown, 0, 0, c.x, c.y, c.button);
      pushEvent(platform::EventType::MouseUp, 0, 0, c.x, c.y, c.button);
    }
    // Starts at a value that no case expects, so a call that left it unwritten would fail the -1
    // cases too.
    int menuId = 99;
    pollMenuBar(menuId);
    EXPECT_EQ(menuId, c.menuId) << "char " << c.ch << " click " << c.x << ", " << c.y;
    platform::Event e;
    while (platform::pollEvent(e)) {
    }
  }
}

TEST_F(ButtonsTest, ScreenTitleIsTheProductNameAndTheSuffix) {
  // The suffix brings its own separator; the title is joined without adding one.
  setScreenTitle(" - Systems Menu");
  EXPECT_EQ(platform::windowTitle(), "Kestrune Reader - Systems Menu");
}
