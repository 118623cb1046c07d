// The colour editor: its sets of colours, sliders, list and help, through the
// widgets in process and through the real program, OPTIONS.DAT read back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "config/color_editor.h"
#include "config/options.h"
#include "platform/hostcalls.h"
#include "platform/window.h"
#include "screen/textscreen.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/ui_harness.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

using RGB = std::array<int, 3>;

// The sixteen ANSI colours every set starts with.
const RGB kAnsi[16] = {
{0, 0, 0}, {127, 0, 0}, {0, 127, 0}, {127, 127, 0}, {0, 0, 127}, {127, 0, 127}, {0, 127, 127}, {150, 150, 150}, {100, 100, 100}, {240, 0, 0}, {0, 240, 0}, {240, 240, 0}, {0, 0, 240}, {240, 0, 240}, {0, 240, 240}, {240, 240, 240}};

// Components 16-46 by set 1-8, written out again here so that the program's
// own table is checked against values it did not give.
const RGB kSets[31][8] = {
    {{0, 240, 0}, {0, 0, 0}, {100, 100, 100}, {220, 0, 0}, {200, 0, 200}, {110, 80, 80}, {255, 255, 0}, {0, 0, 0}},  // 16
    {{0, 0, 0}, {180, 180, 180}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}},  // 17
    {{100, 0, 100}, {128, 128, 128}, {70, 50, 50}, {0, 0, 160}, {90, 0, 90}, {30, 70, 70}, {255, 255, 255}, {255, 255, 255}},  // 18
    {{0, 32, 132}, {16, 16, 16}, {50, 50, 50}, {132, 0, 0}, {50, 0, 50}, {30, 10, 10}, {0, 255, 255}, {255, 255, 255}},  // 19
    {{0, 48, 148}, {180, 180, 180}, {70, 70, 70}, {148, 0, 0}, {100, 0, 100}, {60, 40, 40}, {255, 255, 0}, {255, 255, 255}},  // 20
    {{0, 64, 164}, {180, 180, 180}, {90, 90, 90}, {164, 0, 0}, {130, 0, 130}, {70, 50, 50}, {255, 255, 0}, {255, 255, 255}},  // 21
    {{0, 80, 180}, {180, 180, 180}, {100, 100, 100}, {180, 0, 0}, {150, 0, 150}, {90, 60, 60}, {255, 255, 0}, {255, 255, 255}},  // 22
    {{0, 96, 196}, {220, 220, 220}, {130, 130, 130}, {196, 0, 0}, {170, 0, 170}, {110, 70, 70}, {0, 255, 255}, {255, 255, 255}},  // 23
    {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 0, 255}, {220, 220, 220}, {0, 0, 0}, {0, 0, 0}},  // 24
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 25
    {{0, 255, 0}, {255, 255, 255}, {100, 30, 0}, {255, 0, 0}, {255, 255, 255}, {255, 0, 0}, {255, 0, 0}, {0, 0, 0}},  // 26
    {{0, 16, 116}, {16, 16, 16}, {20, 20, 20}, {116, 0, 0}, {20, 0, 20}, {30, 10, 10}, {0, 0, 0}, {0, 0, 0}},  // 27
    {{0, 32, 132}, {180, 180, 180}, {50, 50, 50}, {132, 0, 0}, {50, 0, 50}, {50, 20, 20}, {0, 255, 255}, {0, 0, 0}},  // 28
    {{0, 48, 148}, {180, 180, 180}, {60, 60, 60}, {148, 0, 0}, {90, 0, 90}, {60, 30, 30}, {0, 255, 255}, {0, 0, 0}},  // 29
    {{0, 64, 164}, {180, 180, 180}, {100, 100, 100}, {164, 0, 0}, {120, 0, 120}, {90, 60, 60}, {0, 255, 255}, {0, 0, 0}},  // 30
    {{0, 80, 180}, {220, 220, 220}, {130, 130, 130}, {180, 0, 0}, {150, 0, 150}, {110, 80, 80}, {0, 0, 0}, {0, 0, 0}},  // 31
    {{180, 180, 180}, {0, 0, 0}, {0, 0, 0}, {180, 180, 180}, {200, 0, 200}, {180, 180, 180}, {0, 0, 0}, {255, 255, 255}},  // 32
    {{0, 0, 0}, {180, 180, 180}, {80, 80, 80}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 255, 255}, {0, 0, 0}},  // 33
    {{0, 180, 0}, {255, 255, 255}, {80, 20, 0}, {220, 0, 0}, {200, 200, 200}, {180, 0, 0}, {180, 0, 0}, {255, 255, 255}},  // 34
    {{0, 255, 0}, {0, 0, 0}, {200, 0, 0}, {255, 255, 0}, {255, 0, 120}, {0, 200, 200}, {0, 0, 0}, {0, 0, 0}},  // 35
    {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},  // 36
    {{255, 255, 255}, {0, 0, 0}, {200, 200, 200}, {255, 255, 255}, {190, 0, 220}, {200, 200, 0}, {0, 0, 0}, {0, 0, 0}},  // 37
    {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},  // 38
    {{255, 0, 0}, {0, 0, 0}, {0, 200, 0}, {0, 0, 255}, {200, 200, 200}, {0, 200, 0}, {0, 255, 255}, {0, 0, 0}},  // 39
    {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}},  // 40
    {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 110, 200}, {0, 0, 0}, {0, 0, 0}},  // 41
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 42
    {{0, 255, 0}, {255, 255, 255}, {70, 30, 30}, {0, 255, 255}, {255, 0, 0}, {120, 100, 0}, {0, 0, 255}, {0, 0, 0}},  // 43
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 44
    {{0, 220, 0}, {0, 0, 0}, {70, 30, 30}, {255, 0, 0}, {200, 0, 200}, {110, 80, 80}, {0, 0, 0}, {0, 0, 0}},  // 45
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 46
};

// The palette field of OPTIONS.DAT holding set n: the header, black, white,
// the ANSI colours and the set (entries 0-48).
std::string paletteOfSet(int n) {
  // The explicit lengths keep the zero bytes, which would otherwise end each literal. With the
  // entries that follow, the field comes to 4 + 49 * 4 = 200 bytes.
  std::string bytes = std::string("\x00\x03\x32\x00", 4) + std::string("\0\0\0\0", 4) + std::string("\xFF\xFF\xFF\0", 4);
  auto add = [&](const RGB& c) {
    // Values above 127 keep their byte through the cast. Each entry is three channel bytes and a
    // zero, so component c starts at byte 4 + 4 * (c + 2), after black and white; ANSI White,
    // component 7, starts at byte 40.
    for (int v : c) bytes += static_cast<char>(v);
    bytes += '\0';
  };
  for (const RGB& c : kAnsi) add(c);
  // n counts from 1 to 8, as the number keys do, while the table's columns count from 0.
  for (const auto& row : kSets) add(row[n - 1]);
  return bytes;
}

// Reads the colours in use as the same run of bytes that the options file stores, so one
// comparison covers the header, the fixed entries and all the colours.
std::string livePalette() {
  std::string bytes;
  for (int i = 0; i < kPaletteFieldSize; ++i) bytes += static_cast<char>(screen.palette.get(i));
  return bytes;
}

// Skips the 4 header bytes, then 4 bytes for each entry before the component's own; channel is 0,
// 1 or 2.
int channelOf(int component, int channel) { return screen.palette.get(4 + paletteIndexOf(component) * 4 + channel); }

// The y of a list row's text and a point inside it.
int rowY(int row) { return 80 + 16 * row; }
// The knob of a channel: the value right-aligned in three cells.
std::string knob(int value) {
  // The value may have at most three digits, because the padding is an unsigned subtraction. 20
  // becomes one space and "20".
  std::string text = std::to_string(value);
  return std::string(3 - text.size(), ' ') + text;
}
int columnX(int channel) { return 415 + 30 * channel; }

// Draws the text over a copy of the window and compares: if nothing changes, the text was already
// there, at this place and in this style. A text that sets no pixels would pass as well, so
// callers pass visible text.
bool windowShows(int x, int y, int style, int width, const std::string& text) {
  static std::uint8_t scratch[kShownHeight][kPageWidth];
  std::memcpy(scratch, screen.window, sizeof scratch);
  drawTextOn(scratch, kShownHeight, x, y, style, width, text);
  return std::memcmp(scratch, screen.window, sizeof scratch) == 0;
}
// A knob stands at y 80 plus its value, so 0 is at 80 and 255 at 335. The slider tests use the
// same sum in reverse to choose where the mouse goes.
bool knobShown(int channel, int value) { return windowShows(columnX(channel), 80 + value, Highlight, 3, knob(value)); }

// Moves the pointer to the spot before the button goes down. The button stays held until
// pushRelease, so the moves pushed in between are a drag.
void pushPress(int x, int y) {
  pushEvent(platform::EventType::MouseMove, 0, 0, x, y);
  pushEvent(platform::EventType::MouseDown, 0, 0, x, y, 1);
}
void pushMove(int x, int y) { pushEvent(platform::EventType::MouseMove, 0, 0, x, y); }
void pushRelease(int x, int y) { pushEvent(platform::EventType::MouseUp, 0, 0, x, y, 1); }

// Runs the editor inside the test process, with scripted input and a home directory of its own.
// The palette, the options and the host calls are shared by the whole process, so TearDown has to
// put back what a test changed.
class ColorEditorTest : public ReaderHomeTest {
 protected:
  ColorEditorTest() : ReaderHomeTest("kr-colors") {}
  void TearDown() override {
    // Comes first, so that the base clean-up and the next test do not run with a replaced host
    // call, even when a test stopped early.
    platform::hostCalls() = platform::realHostCalls();
    ReaderHomeTest::TearDown();
    resetOptions();
  }
  std::string savedPalette() const {
    const std::vector<std::string> fields = optionFields(readHostFile(home_ / "WORK" / "SYSTEMS" / "OPTIONS.DAT"));
    // The palette is field 11 counted from 0. Any other number of fields gives a text that equals
    // no palette, so the comparison fails with a readable message.
    return fields.size() == 15 ? fields[11] : "(no palette field)";
  }
  // colorEditor returns only when a step closes it, so the last step has to save or cancel. A key
  // and the check of its effect go in separate steps, which lets the editor act on the key in
  // between.
  void runEditor(std::vector<Step> steps) {
    feed(std::move(steps));
    colorEditor();
    stopFeeding();
  }
};

}  // namespace

TEST(ColorSets, TheStartUpColoursAreTheFirstSet) {
  for (int component = 16; component < kColorComponentCount; ++component) {
    for (int channel = 0; channel < 3; ++channel) {
      // The preset table begins at component 16, hence the subtraction; its index 0 is the first
      // set.
      EXPECT_EQ(kDefaultColours[component][channel], kColorPresets[component - 16][0][channel]) << component;
    }
  }
}

TEST_F(ColorEditorTest, EachNumberKeyPutsItsSetAndTheAnsiColoursInPlace) {
  struct Case {
    char key;
    int set;
  } cases[] = {{'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}, {'7', 7}, {'8', 8}, {'9', 1}};
  // Eight sets meet nine keys: 9 gives the first set again. The palette is spoiled before each
  // key, so a set that left an old entry alone would show up.
  for (const Case& c : cases) {
    // Colours the set replaces, ANSI ones and the fixed entries included.
    setPaletteEntry(kPaletteBlack, 1, 2, 3);
    setPaletteEntry(kPaletteWhite, 4, 5, 6);
    setPaletteEntry(paletteIndexOf(ColorComponent::AnsiRed), 7, 8, 9);
    setPaletteEntry(paletteIndexOf(ColorComponent::TitleGraphicBackground), 7, 8, 9);
    std::string shown;
    bool hintShown = false;
    runEditor({[&] { pushChar(c.key); },
               [&] {
                 shown = livePalette();
                 // A set whose hint ink is white (set 2) still shows it: the
                 // ink is its own palette entry, never a masked colour.
                 hintShown = windowShows(164, 400, Shadow2, 0, "Number keys select presets");
               },
               [] { pushChar('s'); }});
    // shown was taken before S was pressed, so the set must be in use at once and not only after
    // saving.
    EXPECT_EQ(shown, paletteOfSet(c.set)) << c.key;
    EXPECT_TRUE(hintShown) << c.key;
    EXPECT_EQ(savedPalette(), paletteOfSet(c.set)) << c.key;
  }
}

TEST_F(ColorEditorTest, SaveWritesTheOptionsAtOnceAndCancelPutsBackEveryByte) {
  // Puts a known file in place, so that the later check can tell an untouched file from one the
  // editor wrote.
  ASSERT_TRUE(saveOptions());
  const std::string before = livePalette();
  std::string whileOpen;
  // Sliders moved and a set chosen, then Cancel.
  runEditor({[] { pushClick(200, rowY(7) + 4); },
             [] { pushPress(420, 200); },
             [] { pushMove(420, 120); },
             [] { pushRelease(420, 120); },
             [] { pushPress(480, 90); },
             [] { pushRelease(480, 90); },
             [] { pushChar('2'); },
             [&] { whileOpen = livePalette(); },
             [] { pushChar('c'); }});
  // Set 2 replaces the slider changes as well: ANSI White was dragged away from 150, 150, 150, and
  // the set brings the standard ANSI colours back.
  EXPECT_EQ(whileOpen, paletteOfSet(2));
  EXPECT_EQ(livePalette(), before);
  // The file still holds the old colours too, so neither the sliders nor the set were written
  // before Cancel.
  EXPECT_EQ(savedPalette(), before);

  // Nothing but the editor writes the file here.
  runEditor({[] { pushChar('4'); }, [] { pushClick(450, 375); }});
  // The click at 450, 375 saves just as the S key does, and the file is read with no saveOptions
  // call after the editor.
  EXPECT_EQ(savedPalette(), paletteOfSet(4));
  EXPECT_EQ(livePalette(), paletteOfSet(4));
}

TEST_F(ColorEditorTest, ASaveThatFailsIsSaidAndTheOldFileStays) {
  ASSERT_TRUE(saveOptions());
  const std::string before = savedPalette();
  // The write fails at the flush to disk, when the new data may already have been handed to the
  // system. The old file must therefore still be whole at that point.
  platform::hostCalls().fsync = [](int) {
    errno = EIO;
    return -1;
  };
  bool said = false, stillOpen = false;
  const std::vector<std::string> lines = {"The colours could not be saved!", "C:\\WORK\\SYSTEMS\\OPTIONS.DAT"};
  runEditor({[] { pushChar('4'); },
             [] { pushChar('s'); },
             [&] {
               // Each character is 8 pixels wide, so taking 4 per character from 320 centres a
               // line: the 31 characters of the first start at x 196. The lines stand at y 230 -
               // 60 + 10 = 180 and 230 - 60 + 28 = 198.
               said = windowShows(320 - 4 * static_cast<int>(lines[0].size()), 230 - (2 * 20 + 80) / 2 + 10, Shadow1,
                                  0, lines[0]) &&
                      windowShows(320 - 4 * static_cast<int>(lines[1].size()), 230 - (2 * 20 + 80) / 2 + 28, Shadow1,
                                  0, lines[1]);
             },
             [] { pushKey(platform::vk::Enter, kCharEnter); },
             [&] { stillOpen = windowShows(192, 60, Shadow1, 0, "Interface Component"); },
             [] { pushChar('c'); }});
  EXPECT_TRUE(said);
  // Enter closes only the message. The editor stays open, so the colours are not lost and the user
  // can try again or cancel.
  EXPECT_TRUE(stillOpen);
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_EQ(savedPalette(), before);
  // Cancel goes back to the colours from when the editor opened; the failed save of set 4 must not
  // have become the new starting point.
  EXPECT_EQ(livePalette(), before);
}

TEST_F(ColorEditorTest, ASliderTakesTheMouseFromTheTopOfItsColumnTo255AndBeyond) {
  // The value is the pointer's y less 80, held within 0 to 255: y 60 gives -20 and so 0, 440 gives
  // 360 and so 255, and 100 gives 20.
  struct Case {
    int channel;
    int pressY, moveY;
    int value;
  } cases[] = {
      {0, 60, 60, 0},     // the top of the column, above the first knob
      {0, 200, 79, 0},    // dragged above the column's knobs
      {1, 200, 335, 255}, // y 335 and below give 255
      {1, 200, 440, 255}, // far below the column, the button still held
      {2, 351, 100, 20},  // from the bottom of the column up
  };
  for (const Case& c : cases) {
    // Every case starts from the same colours, or a neighbouring channel might not be at the 150
    // checked below.
    loadDefaultPalette();
    int value = -1;
    bool shown = false;
    // ANSI White is 150, 150, 150.
    runEditor({[] { pushClick(200, rowY(7) + 4); },
               [&] { pushPress(columnX(c.channel) + 5, c.pressY); },
               [&] { pushMove(columnX(c.channel) + 30, c.moveY); },
               [&] { pushRelease(columnX(c.channel) + 30, c.moveY); },
               [&] {
                 value = channelOf(7, c.channel);
                 // The next channel has to stay at 150, which shows that the drag did not jump to
                 // the column under the pointer.
                 shown = knobShown(c.channel, c.value) && knobShown((c.channel + 1) % 3, 150);
               },
               [] { pushChar('c'); }});
    EXPECT_EQ(value, c.value) << c.channel << " " << c.pressY << " " << c.moveY;
    EXPECT_TRUE(shown) << c.channel << " " << c.pressY << " " << c.moveY;
  }
}

TEST_F(ColorEditorTest, TheListStopsAtItsLastComponent) {
  const int beeps = platform::beepCount();
  int beepsAtEnd = -1;
  bool lastRowKept = false, pagedKept = false, buttonKept = false;
  // The list shows rows 0 to 16, so the last component belongs on row 16, highlighted, with its
  // predecessor above it. The knobs at 0 fit its colour in the first set, which is 0, 0, 0.
  auto lastKept = [] {
    return windowShows(140, rowY(16), Block2Inverse, 32, "Title Graphic Background") &&
           windowShows(140, rowY(15), Block1, 32, "Title Graphic Foreground") && knobShown(0, 0) && knobShown(2, 0);
  };
  runEditor({[] { pushKey(platform::vk::End); },
             [] { pushKey(platform::vk::Down); },
             [&] {
               // The count is taken relative to the start, as earlier tests in the process may
               // have beeped. End moves without a sound and Down, with nowhere to go, beeps once.
               beepsAtEnd = platform::beepCount() - beeps;
               lastRowKept = lastKept();
             },
             [] { pushKey(platform::vk::PageDown); },
             [&] { pagedKept = lastKept(); },
             [] { pushClick(288, 375); },
             [&] { buttonKept = lastKept(); },
             [] { pushChar('c'); }});
  EXPECT_EQ(beepsAtEnd, 1);
  EXPECT_TRUE(lastRowKept);
  EXPECT_TRUE(pagedKept);
  EXPECT_TRUE(buttonKept);
  // PageDown and the click at 288, 375 add one beep between them.
  EXPECT_EQ(platform::beepCount() - beeps, 2);
}

// ---------------------------------------------------------------------------
// The editor in the real program.

namespace {

// Each title is checked before the next key, so a script that lands on the wrong screen does not
// go on pressing keys there.
const std::string kOpenEditor =
    "key O\nexpect-title Kestrune Reader - Options Menu\nkey A\n"
    "expect-title Kestrune Reader - Adjust Interface Colors\n";

// Starts the real program as a separate process for each run. Runs in one test share the home
// directory, so the second finds the options that the first left, while each test begins with an
// empty one.
class ColorEditorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-colors-run");
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  ReaderRun run(const std::string& script) { return runReader(home_, "", script); }
  std::string savedPalette() const {
    const std::vector<std::string> fields = optionFields(readHostFile(home_ / "WORK" / "SYSTEMS" / "OPTIONS.DAT"));
    return fields.size() == 15 ? fields[11] : "(no palette field)";
  }

  fs::path dir_, home_;
};

// Writes one script line per channel, placed by the same sums as knobShown. For 220, 0, 0 the
// first line begins "expect 415 300 Highlight", since 80 + 220 = 300.
std::string knobExpects(const RGB& rgb) {
  std::string script;
  for (int channel = 0; channel < 3; ++channel) {
    script += "expect " + std::to_string(columnX(channel)) + " " + std::to_string(80 + rgb[channel]) + " Highlight " +
              cells(knob(rgb[channel]), 3) + "\n";
  }
  return script;
}

}  // namespace

TEST_F(ColorEditorRunTest, TheFourthSetSavedStaysAcrossARestartAndTheSecondCancelledLeavesNoTrace) {
  // Default ANSI Foreground, on the last row, is 220, 0, 0 in the fourth set.
  const std::string chooseForeground = "click 200 " + std::to_string(rowY(16) + 4) + "\n";
  // Row 16 is component 16 while the list stands at its top, so the click needs no scrolling
  // first.
  ReaderRun r = run(kOpenEditor + "key 4\n" + chooseForeground + knobExpects({220, 0, 0}) + "key S\n" +
                    "expect-title Kestrune Reader - Options Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(savedPalette(), paletteOfSet(4));

  // The first knobs come from the file, as this is a new process. Set 2 turns them to 0, 0, 0, and
  // after Cancel the editor is opened once more to see 220, 0, 0 again.
  r = run(kOpenEditor + chooseForeground + knobExpects({220, 0, 0}) + "key 2\n" + knobExpects({0, 0, 0}) +
          "key C\nexpect-title Kestrune Reader - Options Menu\nkey A\n" + chooseForeground + knobExpects({220, 0, 0}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(savedPalette(), paletteOfSet(4));
}

TEST_F(ColorEditorRunTest, SlidersFollowAClickAndADragInTheRealProgram) {
  const ReaderRun r = run(kOpenEditor + "click 200 " + std::to_string(rowY(7) + 4) + "\n" +
                          knobExpects({150, 150, 150}) + "click 420 60\n" + knobExpects({0, 150, 150}) +
                          "press 450 200\nmove 450 300\nmove 452 336\nrelease\n" + knobExpects({0, 255, 150}) +
                          "key S\nexpect-title Kestrune Reader - Options Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string expected = paletteOfSet(1);
  // Skips the 4 header bytes and the entries before ANSI White. Only its first two channels
  // change, to 0 and 255; the third keeps its 150, and everything else is the first set.
  const std::size_t white = 4 + 4 * paletteIndexOf(ColorComponent::AnsiWhite);
  expected[white] = '\0';
  expected[white + 1] = '\xFF';
  ASSERT_EQ(savedPalette(), expected);
}

TEST_F(ColorEditorRunTest, ClosingTheWindowMidDragEndsTheDragAndKeepsTheColour) {
  // The script has no release and no S: the close comes while the button is held. The program must
  // still end normally and store the colour reached, unlike Cancel.
  const ReaderRun r =
      run(kOpenEditor + "click 200 " + std::to_string(rowY(7) + 4) + "\npress 420 200\nmove 420 250\nclose\n");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string expected = paletteOfSet(1);
  // The pointer was last at y 250, and 250 - 80 = 170.
  expected[4 + 4 * paletteIndexOf(ColorComponent::AnsiWhite)] = static_cast<char>(170);
  EXPECT_EQ(savedPalette(), expected);
}

TEST_F(ColorEditorRunTest, F1OpensTheHelpAtTheEditorsPartAndExitGivesTheEditorBack) {
  // The knobs at 0, 0, 0 belong to ANSI Black, the first row, which is selected when the editor
  // opens. Seeing them and the heading again shows that leaving the help redrew the editor.
  const ReaderRun r = run(kOpenEditor + "key F1\nexpect-title Kestrune Reader - Help Menu\n" +
                          "expect 0 91 Highlight - Adjust Interface Colors\nkey E\n" +
                          "expect-title Kestrune Reader - Adjust Interface Colors\n" +
                          "expect 192 60 Shadow1 Interface Component\n" + knobExpects({0, 0, 0}) +
                          "key C\nexpect-title Kestrune Reader - Options Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
}
