#include <gtest/gtest.h>

#include <cstring>

#include "screen/buttons.h"
#include "screen/promptbox.h"
#include "tests/ui_harness.h"

using namespace kestrune;
using namespace kestrune::test;
using platform::EventType;
namespace vk = platform::vk;

namespace {

constexpr int kBlack = -2;
constexpr int kBackground = 18;

std::string slot(int i) { return getString(screen.listBlock, kListSlotSize * i); }
void setSlot(int i, const std::string& value) { putString(screen.listBlock, kListSlotSize * i, value); }

class PromptBoxTest : public UiTest {
 protected:
  // Runs the box with the steps and returns its result (77 when none).
  int run(const std::string& text, const std::string& labels, int enterResult, const std::string& buttons, int width,
          std::vector<Step> steps, PromptFlags flags = PromptClearsValues) {
    feed(std::move(steps));
    int result = 77;
    promptBox(text, labels, enterResult, buttons, width, result, flags);
    stopFeeding();
    return result;
  }
  static Step key(int vk, int ch = 0) {
    return [=] { pushKey(vk, ch); };
  }
  static Step typed(const std::string& text) {
    return [=] { pushText(text); };
  }
  static Step click(int x, int y, int button = 1) {
    return [=] { pushClick(x, y, button); };
  }
  static Step look(std::function<void()> check) { return check; }
};

}  // namespace

TEST(PromptSegments, CountsAndWidths) {
  struct Case {
    const char* text;
    int segments, width;
    const char* second;
  } cases[] = {
      {"", 0, 0, ""},          {"A", 1, 1, ""},       {"A||B", 3, 1, ""},  {"|", 2, 1, ""},
      {"Yes|No", 2, 3, "No"},  {"OK|Cancel", 2, 6, "Cancel"}, {"Name:|Address:", 2, 8, "Address:"},
      {"||", 3, 1, ""},        {"abc|", 2, 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segmentCount(c.text), c.segments) << c.text;
    EXPECT_EQ(segmentWidth(c.text), c.width) << c.text;
    EXPECT_EQ(segmentAt(c.text, 1), c.second) << c.text;
  }
  EXPECT_EQ(segmentAt("A||B", 2), "B");
  EXPECT_EQ(segmentAt("A", 5), "");
}

TEST_F(PromptBoxTest, DeletePacketQuestionLayout) {
  fillRect(0, 0, 639, 479, paletteIndexOf(5));
  copyRect(1, 0, kShownArea);
  static std::uint8_t shown[kShownHeight][kPageWidth];
  const int result = run("Do you want to delete the current packet?", "", 2, "Yes|No", 0,
                         {look([] { std::memcpy(shown, screen.window, sizeof shown); }), key(vk::Enter, 13)});
  EXPECT_EQ(result, 2);
  auto at = [](int x, int y) { return shown[y][x] - 2; };
  // box 348 x 100 at (146, 180)
  EXPECT_EQ(at(145, 220), 5);
  EXPECT_EQ(at(146, 220), kBlack);
  EXPECT_EQ(at(147, 220), 19);
  EXPECT_EQ(at(492, 220), 23);
  EXPECT_EQ(at(493, 220), kBlack);
  EXPECT_EQ(at(494, 220), 5);
  EXPECT_EQ(at(300, 179), 5);
  EXPECT_EQ(at(300, 180), kBlack);
  EXPECT_EQ(at(300, 279), kBlack);
  EXPECT_EQ(at(300, 280), 5);
  // buttons (220, 230)-(320, 270) and (320, 230)-(420, 270)
  for (int x : {220, 319, 320, 419}) {
    EXPECT_EQ(at(x, 250), kBlack) << x;
    EXPECT_EQ(at(x, 230), kBlack) << x;
    EXPECT_EQ(at(x, 269), kBlack) << x;
  }
  EXPECT_EQ(at(221, 250), 19);
  EXPECT_EQ(at(418, 250), 23);
  EXPECT_EQ(at(270, 229), 21);  // the box face above the buttons
  EXPECT_EQ(at(270, 270), 21);
  // the text line in style 7 at (156, 190): compare with drawing it there
  static std::uint8_t expected[kShownHeight][kPageWidth];
  std::memcpy(expected, shown, sizeof expected);
  drawTextOn(expected, kShownHeight, 156, 190, Shadow1, 0, "Do you want to delete the current packet?");
  EXPECT_EQ(std::memcmp(expected, shown, sizeof shown), 0);
  // the window is as before
  EXPECT_EQ(windowComponent(300, 220), 5);
  EXPECT_EQ(screen.drawPage, 1);
}

TEST_F(PromptBoxTest, ButtonChoiceWithoutFields) {
  struct Case {
    const char* buttons;
    int enterResult;
    std::vector<Step> steps;
    int result;
    PromptFlags flags = PromptClearsValues;
  } cases[] = {
      {"Yes|No", 2, {key(vk::Enter, 13)}, 2},
      {"Yes|No", 1, {key(vk::Enter, 13)}, 1},
      {"Yes|No", 2, {key('N', 'n')}, 2},
      {"Yes|No", 2, {key('Y', 'Y')}, 1},
      {"Yes|No", 2, {key(vk::Escape, 27), key('Y', 'y')}, 1},       // Escape does nothing
      {"Yes|No", 0, {key(vk::Enter, 13), key('N', 'n')}, 2},       // Enter chooses nothing
      {"Yes|OK", 0, {key(vk::Enter, 13)}, 2},                      // but "OK" answers Enter
      {"OK", 0, {key(vk::Enter, 13)}, 1},
      {"Overwrite|Append|Cancel", 3, {key('A', 'a')}, 2},
      {"Yes|No", 2, {click(220, 230)}, 1},                         // top-left corner is inside
      {"Yes|No", 2, {click(419, 269, 2)}, 2},                      // right button
      {"Yes|No", 2, {click(420, 250), click(300, 270), key('Y', 'y')}, 1},  // edges are outside
      {"Yes|No", 2, {}, 77},                                       // closed: result kept
      // where the prompt lets it, Escape answers as Enter does
      {"Yes|No", 2, {key(vk::Escape, 27)}, 2, PromptEscapeAsEnter},
      {"Yes|No", 0, {key(vk::Escape, 27), key('Y', 'y')}, 1, PromptEscapeAsEnter},
      {"Yes|No", 2, {}, 77, PromptEscapeAsEnter},
      // or chooses the last button
      {"Print|Cancel", 1, {key(vk::Escape, 27)}, 2, PromptEscapeChoosesLast},
      {"Print|Cancel", 1, {key(vk::Enter, 13)}, 1, PromptEscapeChoosesLast},
  };
  for (Case& c : cases) {
    EXPECT_EQ(run("Question", "", c.enterResult, c.buttons, 0, std::move(c.steps), c.flags), c.result)
        << c.buttons << " enter " << c.enterResult << " flags " << c.flags;
  }
}

TEST_F(PromptBoxTest, EnterShowsTheEnterButtonPressedFor110Milliseconds) {
  int sunkenPolls = 0;
  bool pushed = false;
  platform::setHeadlessFeeder([&] {
    if (!pushed) {
      pushed = true;
      pushKey(vk::Enter, 13);
    } else if (windowComponent(370, 240) == 29) {  // the face of "No" (320-420)
      ++sunkenPolls;
    }
  });
  int result = 0;
  promptBox("Question", "", 2, "Yes|No", 0, result);
  stopFeeding();
  EXPECT_EQ(result, 2);
  EXPECT_GE(sunkenPolls, 105);
  EXPECT_LE(sunkenPolls, 115);
  EXPECT_EQ(windowComponent(370, 240), kBackground);
}

TEST_F(PromptBoxTest, TypingGoesIntoTheField) {
  const int result = run("Your answer?", "", 1, "Yes|Cancel", 10, {typed("y"), key(vk::Enter, 13)});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(slot(0), "y");
  // Enter returns enterResult, whatever the buttons
  EXPECT_EQ(run("Your answer?", "", 2, "Yes|Cancel", 10, {typed("c"), key(vk::Enter, 13)}), 2);
  EXPECT_EQ(slot(0), "c");
}

TEST_F(PromptBoxTest, FieldEditing) {
  struct Case {
    const char* initial;
    int width;
    std::vector<Step> steps;
    const char* value;
  } cases[] = {
      {"", 10, {typed("abcdefghijkl")}, "abcdefghij"},
      {"", 10, {typed("abcdefghij"), key(vk::Backspace, 8)}, "abcdefghj"},  // cursor stayed on column 9
      {"hello", 10, {key(vk::Escape, 27)}, ""},
      {"hello", 10, {key(vk::Escape, 27), typed("ab")}, "ab"},
      {"abc", 10, {key(vk::Left), key(vk::Left), key(vk::Backspace, 8)}, "bc"},
      {"abc", 10, {key(vk::Left), key(vk::Left), key(vk::Delete)}, "ac"},
      {"abc", 10, {key(vk::Delete)}, "abc"},  // nothing under the cursor
      {"abc", 10, {key(vk::Left), key(vk::Left), key(vk::Left), key(vk::Left), typed("X")}, "Xabc"},
      {"abc", 10, {key(vk::Left), key(vk::Left), key(vk::Right), typed("X")}, "abXc"},
      {"abc", 10, {key(vk::Right), key(vk::Right), typed("X")}, "abcX"},
      {"abc", 10, {key(vk::Home), key(vk::F1 + 4), typed("X")}, "abcX"},  // other special keys do nothing
      {"abcdefghij", 10, {typed("X")}, "abcdefghij"},                  // full
      {"abcdefghij", 10, {key(vk::Left), key(vk::Backspace, 8), typed("XY")}, "abcdefgXij"},
      {"", 3, {typed("abc"), key(vk::Right), key(vk::Delete)}, "ab"},  // cursor held at column 2
  };
  for (Case& c : cases) {
    setSlot(0, c.initial);
    c.steps.push_back(key(vk::Enter, 13));
    EXPECT_EQ(run("Edit", "", 1, "OK|Cancel", c.width, std::move(c.steps), PromptKeepValues), 1) << c.initial;
    EXPECT_EQ(slot(0), c.value) << "from \"" << c.initial << "\"";
  }
}

TEST_F(PromptBoxTest, EscapeInAFieldCancelsWhereThePromptSaysSo) {
  setSlot(0, "12");
  EXPECT_EQ(run("Copies", "", 1, "Print|Cancel", 2, {key(vk::Escape, 27)},
                static_cast<PromptFlags>(PromptKeepValues | PromptEscapeChoosesLast)),
            2);
  EXPECT_EQ(slot(0), "12");  // the field as it was
  EXPECT_EQ(run("Copies", "", 1, "Print|Cancel", 2, {key(vk::Escape, 27), typed("7"), key(vk::Enter, 13)},
                PromptKeepValues),
            1);
  EXPECT_EQ(slot(0), "7");  // without the flag Escape empties the field
}

TEST_F(PromptBoxTest, CursorIsABlockCellThatNeverPassesTheLastColumn) {
  // width 10, no labels: fw = 84, fx = 278, ix = 282; bh = 120, by = 170, fy = 200: the field
  // is drawn at y 210
  std::vector<int> cursorColumns;
  auto cursorAt = [&] {
    int found = -1;
    for (int column = 0; column < 10; ++column) {
      if (windowComponent(282 + 8 * column + 1, 210 + 1) == 37) found = column;  // Block2Inverse paper
    }
    cursorColumns.push_back(found);
  };
  run("Edit", "", 1, "OK|Cancel", 10,
      {look(cursorAt), typed("abcde"), look(cursorAt), typed("fghijklm"), look(cursorAt), key(vk::Left),
       look(cursorAt), key(vk::Escape, 27), look(cursorAt), key(vk::Enter, 13)});
  EXPECT_EQ(cursorColumns, (std::vector<int>{0, 5, 9, 8, 0}));
  // the rest of the field shows paper of style 3, the cell after it the box face
  EXPECT_EQ(pageComponent(2, 282 + 8 * 9 + 1, 211), 36);
  EXPECT_EQ(pageComponent(2, 282 + 8 * 10 + 1, 211), 21);
}

TEST_F(PromptBoxTest, SlotsAreEmptiedUnlessKept) {
  for (int i = 0; i < 22; ++i) setSlot(i, "v" + std::to_string(i));
  run("Edit", "", 1, "OK", 10, {key(vk::Enter, 13)}, PromptKeepValues);
  EXPECT_EQ(slot(0), "v0");
  EXPECT_EQ(slot(20), "v20");
  run("Edit", "", 1, "OK", 10, {key(vk::Enter, 13)});
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(slot(i), "") << i;
  EXPECT_EQ(slot(21), "v21");
  // a box without fields empties them too
  setSlot(3, "x");
  run("Message", "", 0, "OK", 0, {key(vk::Enter, 13)});
  EXPECT_EQ(slot(3), "");
}

TEST_F(PromptBoxTest, SeveralFields) {
  // Enter moves to the next field; on the last one it ends the box.
  EXPECT_EQ(run("New address", "Name:|Address:", 1, "OK|Cancel", 20,
                {typed("Ann"), key(vk::Enter, 13), typed("ann@x"), key(vk::Up), typed("e"), key(vk::Down),
                 key(vk::Down), key(vk::Enter, 13)}),
            1);
  EXPECT_EQ(slot(0), "Anne");
  EXPECT_EQ(slot(1), "ann@x");
}

TEST_F(PromptBoxTest, ClickingAFieldMovesTheCursor) {
  // labelWidth 8, width 20: fw = 228, fx = 206, ix = 274; one line, two fields:
  // bh = 140, by = 160, fy = 190; field 0 at y 200 (clickable 198-218), field 1 at y 220
  setSlot(0, "abcdef");
  setSlot(1, "xyz");
  EXPECT_EQ(run("New address", "Name:|Address:", 2, "OK|Cancel", 20,
                {click(430, 225), typed("1"), click(274 + 8 * 2 + 3, 205), typed("2"), click(210, 205),
                 typed("3"), key(vk::Down), key(vk::Enter, 13)},
                PromptKeepValues),
            2);
  EXPECT_EQ(slot(1), "xyz1");      // right of the text: at its end
  EXPECT_EQ(slot(0), "ab2cdef3");  // on column 2; on the label the cursor goes to the end
}

TEST_F(PromptBoxTest, FieldBoxButtonsAnswerTheMouseOnly) {
  // two buttons at 220-320 and 320-420; with one line and one field bty = fy + 40
  // (bh = 120, by = 170, fy = 200, bty = 240)
  EXPECT_EQ(run("Edit", "", 1, "OK|Cancel", 10, {typed("C"), click(370, 260)}), 2);
  EXPECT_EQ(slot(0), "C");
  // "OK" and Enter: the field takes the Enter first and returns enterResult
  EXPECT_EQ(run("Edit", "", 2, "OK|Cancel", 10, {key(vk::Enter, 13)}), 2);
}

TEST_F(PromptBoxTest, EmptyTextSegmentsAreLines) {
  static std::uint8_t shown[kShownHeight][kPageWidth];
  run("A||A", "", 0, "OK", 0, {look([] { std::memcpy(shown, screen.window, sizeof shown); }), key(vk::Enter, 13)});
  // 3 lines: bh = 140, by = 160; bw = 120, bx = 260
  EXPECT_EQ(shown[160][300] - 2, kBlack);
  EXPECT_EQ(shown[299][300] - 2, kBlack);
  EXPECT_EQ(shown[300][300] - 2, kBackground);
  static std::uint8_t expected[kShownHeight][kPageWidth];
  std::memcpy(expected, shown, sizeof expected);
  drawTextOn(expected, kShownHeight, 316, 170, Shadow1, 0, "A");
  drawTextOn(expected, kShownHeight, 316, 206, Shadow1, 0, "A");
  EXPECT_EQ(std::memcmp(expected, shown, sizeof shown), 0);
  EXPECT_EQ(shown[170 + 2][316 + 3] - 2, 41);  // line 1 ink
  EXPECT_EQ(shown[206 + 2][316 + 3] - 2, 41);  // line 3, 36 pixels lower
}

TEST_F(PromptBoxTest, TheScreenUnderTheBoxComesBack) {
  fillRect(100, 100, 500, 300, paletteIndexOf(7));
  copyRect(1, 0, kShownArea);
  static std::uint8_t before[kPageHeight][kPageWidth];
  std::memcpy(before, screen.pages, sizeof before);
  run("Question", "", 2, "Yes|No", 0, {key('Y', 'y')});
  EXPECT_EQ(std::memcmp(before, screen.pages, sizeof before), 0);
  EXPECT_EQ(std::memcmp(screen.window, before, sizeof screen.window), 0);
  EXPECT_EQ(screen.drawPage, 1);
}

TEST_F(PromptBoxTest, ABoxOverPageTwoRestoresPageTwo) {
  setDrawPage(2);
  fillRect(0, 0, 639, 479, paletteIndexOf(9));
  copyRect(2, 0, kShownArea);
  run("Question", "", 2, "Yes|No", 0, {key('N', 'n')});
  EXPECT_EQ(screen.drawPage, 2);
  EXPECT_EQ(pageComponent(2, 300, 220), 9);
  EXPECT_EQ(windowComponent(300, 220), 9);
}

TEST_F(PromptBoxTest, FormLayoutLabelsRightAlignedBeforeTheirFields) {
  // "Name:|Address:" with width 20: labelWidth 8, fw = 228, fx = 206, ix = 274;
  // one line, two fields: bh = 140, bw = 248, bx = 196, by = 160, fy = 190,
  // buttons at bty = 250.
  static std::uint8_t shown[kShownHeight][kPageWidth];
  setSlot(0, "Ann");
  setSlot(1, "ann@x");
  run("New address", "Name:|Address:", 1, "OK|Cancel", 20,
      {look([] { std::memcpy(shown, screen.window, sizeof shown); }), key(vk::Escape, 27)}, PromptKeepValues);
  static std::uint8_t expected[kShownHeight][kPageWidth];
  std::memcpy(expected, shown, sizeof expected);
  drawTextOn(expected, kShownHeight, 276, 170, Shadow1, 0, "New address");
  drawTextOn(expected, kShownHeight, 206 + 8 * 3, 200, Shadow2, 0, "Name:");
  drawTextOn(expected, kShownHeight, 206, 220, Shadow2, 0, "Address:");
  drawTextOn(expected, kShownHeight, 274, 200, Block1, 20, "Ann");
  drawTextOn(expected, kShownHeight, 274 + 8 * 3, 200, Block2Inverse, 1, " ");  // the cursor on field 0
  drawTextOn(expected, kShownHeight, 274, 220, Block1, 20, "ann@x");
  EXPECT_EQ(std::memcmp(expected, shown, sizeof shown), 0);
  EXPECT_EQ(shown[220 + 8][274 + 8 * 5 + 1] - 2, 36);  // field 1 has no cursor: paper
  // the box and the buttons (without hotkey marks in a box with fields)
  auto at = [](int x, int y) { return shown[y][x] - 2; };
  EXPECT_EQ(at(196, 230), kBlack);
  EXPECT_EQ(at(443, 230), kBlack);
  EXPECT_EQ(at(300, 160), kBlack);
  EXPECT_EQ(at(300, 299), kBlack);
  EXPECT_EQ(at(300, 300), kBackground);
  EXPECT_EQ(at(220, 270), kBlack);
  EXPECT_EQ(at(419, 289), kBlack);
  std::memcpy(expected, shown, sizeof expected);
  drawTextOn(expected, kShownHeight, 261, 261, UpButtonText, 0, "OK");
  drawTextOn(expected, kShownHeight, 345, 261, UpButtonText, 0, "Cancel");
  EXPECT_EQ(std::memcmp(expected, shown, sizeof shown), 0);
}
