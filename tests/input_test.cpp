/*
 * Feeds made-up window events to a headless screen and checks what pollInput, delay and
 * waitForRelease leave in the global input record; a last test checks the code page 437
 * conversion, which needs no screen. Each input test pushes events into the platform's queue,
 * polls, then reads input, so the order and number of polls is part of what is tested. Calls that
 * block get their events from a feeder callback set before the call and removed after it. Key
 * states, Caps Lock and the queue outlive a test, so the fixture clears them at the end.
 */
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/window.h"
#include "screen/input.h"
#include "screen/textscreen.h"

using namespace kestrune;
using platform::Event;
using platform::EventType;

namespace {

class InputTest : public ::testing::Test {
 protected:
  // The backend is chosen before initScreen, which opens the screen with it. If the ASSERT fails,
  // the test body is skipped, but TearDown still runs.
  void SetUp() override {
    screenBackend = platform::Backend::Headless;
    ASSERT_TRUE(initScreen());
    resetInput();
  }
  void TearDown() override {
    // Tests may end with keys down, as the first one does with Left and Right, and a key left held
    // could win over the next test's key.
    for (int vk = 0; vk < 256; ++vk) platform::setKeyDown(vk, false);
    platform::setCapsLock(false);
    Event e;
    // Events that a test left unpolled are taken out and dropped.
    while (platform::pollEvent(e)) {
    }
    shutdownScreen();
  }
  // Fills only the key fields; the mouse tests build their own Event because they need a button
  // and a position.
  static void push(EventType type, int key = 0, int ch = 0) {
    Event e;
    e.type = type;
    e.key = key;
    e.ch = ch;
    platform::pushEvent(e);
  }
};

}  // namespace

// A new key-down reports the held key whose row in the map is last, not the newest key. Letting go
// of Up gives 0 although Left is still held: a held key is not reported again until another key
// goes down.
TEST_F(InputTest, TheLastHeldKeyOfTheMapWins) {
  push(EventType::KeyDown, platform::vk::Left);
  pollInput(false);
  EXPECT_EQ(input.keyCode, 75);
  push(EventType::KeyDown, platform::vk::Up);  // Left still held; Up's row comes later
  pollInput(false);
  EXPECT_EQ(input.keyCode, 72);
  push(EventType::KeyUp, platform::vk::Up);
  pollInput(false);
  EXPECT_EQ(input.keyCode, 0);
  push(EventType::KeyDown, platform::vk::Right);  // Left (row 1) and Right (row 2) held
  pollInput(false);
  EXPECT_EQ(input.keyCode, 77);
}

TEST_F(InputTest, KeysAndTheirCodes) {
  struct Case {
    int vk, ch, keyCode, keyChar;
  } cases[] = {
      {platform::vk::F1, 0, 1, 0},          {platform::vk::F12, 0, 12, 0},
      {platform::vk::Enter, 13, 0, 13},     {platform::vk::Escape, 27, 0, 27},
      {platform::vk::Home, 0, 71, 0},       {platform::vk::End, 0, 79, 0},
      {platform::vk::PageUp, 0, 73, 0},     {platform::vk::PageDown, 0, 81, 0},
      {platform::vk::Insert, 0, 82, 0},     {platform::vk::Delete, 0, 83, 0},
      {platform::vk::Down, 0, 80, 0},       {'A', 'a', 0, 'a'},
      {platform::vk::Shift, 0, 0, 0},
  };
  for (const Case& c : cases) {
    resetInput();
    push(EventType::KeyDown, c.vk);
    if (c.ch) push(EventType::Char, 0, c.ch);
    int keyCode = 0, keyChar = 0;
    // A key code shows in the first poll and a character in the second, so both polls are OR-ed
    // together. The other poll adds 0 and leaves the value as it is: for 'A' the characters are 0
    // and then 'a'.
    for (int polls = 0; polls < 2; ++polls) {
      pollInput(false);
      keyCode |= input.keyCode;
      keyChar |= input.keyChar;
    }
    EXPECT_EQ(keyCode, c.keyCode) << "vk " << c.vk;
    EXPECT_EQ(keyChar, c.keyChar) << "vk " << c.vk;
    // Without this key-up the key would still be held in the next case and could hide that case's
    // key.
    push(EventType::KeyUp, c.vk);
    pollInput(false);
  }
}

TEST_F(InputTest, ATypedLetterArrivesInTwoPolls) {
  push(EventType::KeyDown, 'Q');
  push(EventType::Char, 0, 'q');
  pollInput(false);
  EXPECT_EQ(input.keyChar, 0);
  EXPECT_EQ(input.keyCode, 0);
  pollInput(false);
  EXPECT_EQ(input.keyChar, 'q');
  pollInput(false);  // seen by exactly one poll
  EXPECT_EQ(input.keyChar, 0);
}

TEST_F(InputTest, ModifierFlags) {
  pollInput(false);
  EXPECT_EQ(input.shiftFlag, 0);
  platform::setCapsLock(true);
  pollInput(false);
  EXPECT_EQ(input.shiftFlag, 1);  // Caps Lock alone counts as Shift
  platform::setCapsLock(false);
  push(EventType::KeyDown, platform::vk::Shift);
  push(EventType::KeyDown, platform::vk::Control);
  // Two key events are queued, so two polls run before both flags are read.
  pollInput(false);
  pollInput(false);
  EXPECT_EQ(input.shiftFlag, 1);
  EXPECT_EQ(input.ctrlFlag, 1);
}

// mouseButtons is a set of bits: button 2 gives 2, adding button 1 gives 2 | 1 = 3, and releasing
// button 2 leaves 1.
TEST_F(InputTest, MouseButtonsAndPosition) {
  Event e;
  e.type = EventType::MouseDown;
  e.button = 2;
  e.x = 30;
  e.y = 40;
  platform::pushEvent(e);
  pollInput(false);
  EXPECT_EQ(input.mouseButtons, 2);
  EXPECT_EQ(input.mouseX, 30);
  EXPECT_EQ(input.mouseY, 40);
  e.button = 1;
  platform::pushEvent(e);
  pollInput(false);
  EXPECT_EQ(input.mouseButtons, 3);
  e.type = EventType::MouseUp;
  e.button = 2;
  platform::pushEvent(e);
  pollInput(false);
  EXPECT_EQ(input.mouseButtons, 1);
}

TEST_F(InputTest, DelayKeepsTheKeyPressedMeanwhile) {
  const std::uint32_t start = platform::ticks();
  bool pushed = false;
  // Runs while delay is waiting. The pushed flag makes sure that F1 goes in once, at the first
  // call more than 50 ticks after the start.
  platform::setHeadlessFeeder([&] {
    if (!pushed && platform::ticks() - start > 50) {
      pushed = true;
      push(EventType::KeyDown, platform::vk::F1);
    }
  });
  delay(1);
  platform::setHeadlessFeeder(nullptr);
  // delay(1) has to last 185 to 190 ticks even though a key arrives in the middle; a key must not
  // cut it short.
  EXPECT_GE(platform::ticks() - start, 185u);
  EXPECT_LE(platform::ticks() - start, 190u);
  EXPECT_EQ(input.keyCode, 1);
}

TEST_F(InputTest, CloseSetsTheQuitFlagForGood) {
  push(EventType::Close);
  pollInput(false);
  EXPECT_EQ(input.quitRequested, -1);
  pollInput(false);
  EXPECT_EQ(input.quitRequested, -1);
}

TEST_F(InputTest, KeepKeyHoldsTheKeyUntilItsKeyUp) {
  push(EventType::KeyDown, platform::vk::Down);
  pollInput(false);
  EXPECT_EQ(input.keyCode, 80);
  pollInput(true);  // nothing new: kept
  EXPECT_EQ(input.keyCode, 80);
  push(EventType::Char, 0, 'x');
  pollInput(true);
  EXPECT_EQ(input.keyCode, 80);
  EXPECT_EQ(input.keyChar, 'x');
  push(EventType::KeyUp, platform::vk::Down);  // a key-up clears both, kept or not
  pollInput(true);
  EXPECT_EQ(input.keyCode, 0);
  EXPECT_EQ(input.keyChar, 0);
  push(EventType::Char, 0, 'y');
  pollInput(false);
  pollInput(false);  // without keepKey a key is seen by one poll only
  EXPECT_EQ(input.keyChar, 0);
}

TEST_F(InputTest, WaitForReleaseWaitsForButtonsAndKeys) {
  // The button is marked as held by hand, with no event behind it, so waitForRelease can end only
  // after the feeder's tenth call pushes the button-up.
  input.mouseButtons = 1;
  int polls = 0;
  platform::setHeadlessFeeder([&] {
    ++polls;
    if (polls == 10) {
      Event up;
      up.type = EventType::MouseUp;
      up.button = 1;
      platform::pushEvent(up);
    }
  });
  waitForRelease();
  platform::setHeadlessFeeder(nullptr);
  EXPECT_GE(polls, 10);
  EXPECT_EQ(input.mouseButtons, 0);
  EXPECT_EQ(input.keyChar, 0);
  EXPECT_EQ(input.keyCode, 0);
}

TEST_F(InputTest, APaintShowsTheDrawPageAgain) {
  setDrawPage(2);
  fillRect(0, 0, 639, 479, 7);
  setDrawPage(1);
  fillRect(0, 0, 639, 479, 9);
  copyRect(2, 0, rectAt(0, 0, 640, 460));  // the window shows page 2, as a status box leaves it
  push(EventType::Paint);
  pollInput(false);
  EXPECT_EQ(screen.window[0][0], 9);
  EXPECT_EQ(screen.window[459][639], 9);
  // Checks that the repaint also reached the presented picture: colour 9 has its palette entry at
  // offset 4 + 9 * 4 = 40.
  EXPECT_EQ(platform::presentedRgb()[0], screen.palette.get(4 + 9 * 4));
}

TEST_F(InputTest, MouseMovesAndReleasesKeepOrSetThePosition) {
  Event e;
  e.type = EventType::MouseMove;
  e.x = 12;
  e.y = 34;
  platform::pushEvent(e);
  pollInput(false);
  EXPECT_EQ(input.mouseX, 12);
  EXPECT_EQ(input.mouseY, 34);
  EXPECT_EQ(input.mouseButtons, 0);
  e.type = EventType::MouseUp;  // a release does not move the pointer
  e.button = 1;
  e.x = 99;
  e.y = 99;
  platform::pushEvent(e);
  pollInput(false);
  EXPECT_EQ(input.mouseX, 12);
  EXPECT_EQ(input.mouseY, 34);
}

// Characters without a code and broken byte sequences vanish while their neighbours stay. The
// literal with the invalid byte is split before the b because b is a hex digit and would be read
// as part of the escape.
TEST(Cp437, TypedCharactersBecomeCodePage437) {
  struct Case {
    const char* utf8;
    std::string cp437;
  } cases[] = {
      {"e\xC3\xA9", std::string("e\x82")},  // e with acute accent is 130
      {"\xC3\xA4\xC3\xB6\xC3\xBC", std::string("\x84\x94\x81")},
      {"\xE2\x94\x80", std::string("\xC4")},  // box drawing
      {"\xE2\x82\xAC", std::string()},        // the euro sign has no code
      {"a\xFF" "b", std::string("ab")},        // invalid byte dropped
      {"\xC3", std::string()},                 // truncated sequence
  };
  for (const Case& c : cases) EXPECT_EQ(platform::utf8ToCp437(c.utf8), c.cp437) << c.utf8;
  EXPECT_EQ(platform::cp437ToUtf8("\x82"), "\xC3\xA9");
}
