// The reply editor driven key by key on the headless window: what each key
// does to the text, the cursor and the block, the clipboard both ways, and
// the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/window.h"
#include "replies/editor_blocks.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;
namespace vk = kestrune::platform::vk;

namespace {

// The events are pushed when the step runs, not when it is built. Modifiers go down before the key
// and come up after it in reverse order, so none stays held for the next step.
Step keyStep(int virtualKey, int ch = 0, bool ctrl = false, bool shift = false) {
  return [=] {
    if (ctrl) pushEvent(platform::EventType::KeyDown, vk::Control);
    if (shift) pushEvent(platform::EventType::KeyDown, vk::Shift);
    pushKey(virtualKey, ch);
    if (shift) pushEvent(platform::EventType::KeyUp, vk::Shift);
    if (ctrl) pushEvent(platform::EventType::KeyUp, vk::Control);
  };
}

Step typed(const std::string& text) {
  // The text is captured by value because the step runs after the caller's string may be gone.
  return [text] { pushText(text); };
}

// Ctrl combinations that also produce a character need it in ch, as Ctrl+C does with kCharCopy.
// Without it the step sends the key with character 0, as for Ctrl+Right.
Step ctrl(int virtualKey, int ch = 0) { return keyStep(virtualKey, ch, true); }
Step shifted(int virtualKey) { return keyStep(virtualKey, 0, false, true); }
Step enter() { return keyStep(vk::Enter, kCharEnter); }

// Several presses of one key.
std::vector<Step> times(int n, const Step& step) { return std::vector<Step>(static_cast<std::size_t>(n), step); }

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  // Keeps the order of the parts, so a test can put runs made by times() before or after single
  // steps.
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string text() { return replyTextBytes(0, currentReply.textLength); }

// Drawing the text there in the style would change no pixel of the window.
bool textShownAt(int x, int y, const std::string& shown, int style = Block1) {
  static std::uint8_t scratch[kShownHeight][kPageWidth];
  // The expected text is drawn over a copy of the window. If it was already there in that place
  // and style, the copy stays equal; one differing pixel makes the comparison fail. The real
  // window is not touched.
  std::memcpy(scratch, screen.window, sizeof scratch);
  drawTextOn(scratch, kShownHeight, x, y, style, static_cast<int>(shown.size()), shown);
  return std::memcmp(scratch, screen.window, sizeof scratch) == 0;
}

class ReplyEditorTest : public ReaderHomeTest {
 protected:
  ReplyEditorTest() : ReaderHomeTest("kr-editor") {}
  void SetUp() override {
    ReaderHomeTest::SetUp();
    // The blocks must exist before a test puts text in the reply. TearDown goes the other way
    // round: replies are reset while the blocks are still there, then the blocks are freed.
    allocEditorBlocks();
    resetReplies();
    // The editor state is global, so a cursor, block or scroll position from an earlier test would
    // otherwise carry over.
    editor = EditorState{};
  }
  void TearDown() override {
    resetReplies();
    freeEditorBlocks();
    ReaderHomeTest::TearDown();
  }

  // Runs the editor on the text through the steps; the window closes after
  // the last one, which keeps a changed text.
  void edit(const std::string& start, std::vector<Step> steps) {
    // Some tests call edit several times. With the length at 0 first, the insertion leaves the
    // start text alone and nothing of the previous run.
    currentReply.textLength = 0;
    insertReplyText(0, start);
    feed(std::move(steps));
    int result = -1;
    replyEditor(result);
    stopFeeding();
    // The expected result follows from comparing the texts, not from whether keys were pressed: a
    // run that ends with the text it began with must report EditorClosed, and a differing text
    // EditorKeep.
    EXPECT_EQ(result, text() == start ? EditorClosed : EditorKeep);
  }
};

TEST_F(ReplyEditorTest, KeysChangeTheTextAsTheirTableSays) {
  // A move leaves no trace in the text, so many cases type a Q where the cursor landed. For "one
  // two", Ctrl+Right stops at 3, the Q gives "oneQ two", and the expected cursor is 4, one past
  // the Q.
  struct Case {
    const char* what;
    std::string start;
    std::vector<Step> steps;
    std::string text;
    std::int32_t cursor;
  };
  // Centring works on 78 columns and drops the line's old outer blanks: (78 - 5) / 2 rounds down
  // to 36. The cursor ends after the CR, at 36 + 5 + 1 = 42. An empty line gets 78 / 2 = 39
  // blanks.
  const std::string title = std::string(36, ' ') + "Title\r";
  const Case cases[] = {
      {"typing, Enter ends a paragraph", "", {typed("ab"), enter(), typed("c")}, "ab\rc", 4},
      {"Tab in column 0 fills to column 5", "", {keyStep(vk::Tab, kCharTab)}, "     ", 5},
      {"Tab in column 7 fills to column 10", "1234567", {ctrl(vk::End), keyStep(vk::Tab, kCharTab)}, "1234567   ", 10},
      {"Backspace at the start does nothing", "abc", {keyStep(vk::Backspace, kCharBackspace)}, "abc", 0},
      {"Backspace removes the byte before", "abc", {ctrl(vk::End), keyStep(vk::Backspace, kCharBackspace)}, "ab", 2},
      {"Delete removes the byte under the cursor", "abc", {keyStep(vk::Delete)}, "bc", 0},
      {"with a block Delete removes the block only", "abcdef",
       {keyStep(vk::Right), shifted(vk::Right), shifted(vk::Right), keyStep(vk::Delete)}, "aef", 1},
      {"with a block Backspace also removes the byte before it", "abcdef",
       {keyStep(vk::Right), keyStep(vk::Right), shifted(vk::Right), keyStep(vk::Backspace, kCharBackspace)}, "aef", 1},
      {"Ctrl+Delete on the last line removes the rest of the text", "one\rtwo three",
       {keyStep(vk::Down), keyStep(vk::Right), ctrl(vk::Delete)}, "one\r", 4},
      {"Ctrl+Enter joins the lines of a paragraph", "one\rtwo\r\rthree", {ctrl(vk::Enter, kCharLineFeed)},
       "one two\r\rthree", 0},
      {"a line ending in a blank is joined without another", "one \rtwo", {ctrl(vk::Enter, kCharLineFeed)}, "one two", 0},
      {"Ctrl+Space centres the line", "  Title  ", {ctrl(vk::Space, kCharSpace)}, title, 42},
      {"Ctrl+Space on the empty last line", "a\r", {ctrl(vk::End), ctrl(vk::Space, kCharSpace)},
       "a\r" + std::string(39, ' ') + "\r", 42},
      {"Escape and Ctrl+Z insert nothing", "ab", {keyStep(vk::Right), keyStep(vk::Escape, kCharEscape), ctrl('Z', 26)},
       "ab", 1},
      {"other control characters are bytes of the text", "", {ctrl('A', 1)}, "\x01", 1},
      {"word right ends after the word", "one two", {ctrl(vk::Right), typed("Q")}, "oneQ two", 4},
      {"word right passes blank lines", "a \r\r\rword x", {keyStep(vk::Right), ctrl(vk::Right), typed("Q")},
       "a \r\r\rwordQ x", 10},
      {"word right from a CR goes on into the next paragraph", "one\r\rtwo x",
       {ctrl(vk::Right), ctrl(vk::Right), typed("Q")}, "one\r\rtwoQ x", 9},
      {"word left goes to the word's start", "one two", {ctrl(vk::End), ctrl(vk::Left), typed("Q")}, "one Qtwo", 5},
      {"word left from a paragraph's first letter goes back over its CRs", "one two\r\rx",
       {ctrl(vk::End), keyStep(vk::Left), ctrl(vk::Left), typed("Q")}, "one Qtwo\r\rx", 5},
      {"End stops on the line's CR", "ab\rcd", {keyStep(vk::End), typed("Q")}, "abQ\rcd", 3},
      {"End on the last line stops on a final CR", "ab\rcd\r", {keyStep(vk::Down), keyStep(vk::End), typed("Q")},
       "ab\rcdQ\r", 6},
      {"Down on the last line goes to the end", "ab", {keyStep(vk::Down), typed("Q")}, "abQ", 3},
      {"Up keeps the column", "abcd\refgh", {ctrl(vk::End), keyStep(vk::Up), typed("Q")}, "abcdQ\refgh", 5},
  };
  for (const Case& c : cases) {
    edit(c.start, c.steps);
    EXPECT_EQ(text(), c.text) << c.what;
    EXPECT_EQ(editor.cursor, c.cursor) << c.what;
  }
}

TEST_F(ReplyEditorTest, CtrlEnterJoinsATextThatReachesPastTheLastLine) {
  // As a reply packet from elsewhere may bring it: 600 lines.
  std::string lines = "one\rtwo\r";
  for (int i = 0; i < 600; ++i) lines += "l\r";
  // The text goes in through setReplyText instead of edit(), so the steps are fed and the editor
  // started by hand here.
  setReplyText(lines);
  feed({ctrl(vk::Enter, kCharLineFeed)});
  int result = -1;
  replyEditor(result);
  stopFeeding();
  EXPECT_EQ(text().substr(0, 12), "one two l l ");
  // Each joined CR becomes one blank, so the length stays at 8 + 1200 = 1208 bytes. As one
  // paragraph, these wrap into far fewer lines than before, and the wrap can reach the end again.
  EXPECT_EQ(currentReply.textLength, static_cast<std::int32_t>(lines.size()));
  EXPECT_TRUE(wrapReachesEnd());
}

TEST_F(ReplyEditorTest, EightyFiveLettersWrapAndShowColumnSevenOfRowTwo) {
  edit("", {typed(std::string(85, 'w'))});
  // Without a blank to break at, the word is cut after 79 letters, and the other 6 go to the next
  // line.
  EXPECT_EQ(replyLine(0), std::string(79, 'w'));
  EXPECT_EQ(replyLine(1), std::string(6, 'w'));
  EXPECT_EQ(editor.cursorRow, 1);
  EXPECT_EQ(editor.cursorColumn, 6);
  // The editor counts rows and columns from 0, the display from 1: column 6 shows as 7 and row 1
  // as 2. The padding to four cells also checks that no digits of a longer number are left behind.
  EXPECT_EQ(textShownAt(440, 5, "7   "), true);
  EXPECT_EQ(textShownAt(440, 25, "2   "), true);
}

TEST_F(ReplyEditorTest, ShiftAndTheArrowsMarkABlockWithBothEndsIncluded) {
  const std::string start = "0123456789abcdefghij";
  edit(start, join({times(10, keyStep(vk::Right)), times(3, shifted(vk::Right))}));
  // Ten moves put the cursor on byte 10, where the first Shift+Right anchors the block; three
  // steps take its end to 13. That is four bytes, 10 to 13, since the byte under the cursor
  // belongs to it.
  EXPECT_EQ(editor.blockStart, 10);
  EXPECT_EQ(editor.blockEnd, 13);
  edit(start, join({times(10, keyStep(vk::Right)), times(3, shifted(vk::Right)), {shifted(vk::Left)}}));
  EXPECT_EQ(editor.blockStart, 10);
  // Shift+Left moves the end that follows the cursor, from 13 back to 12, while the anchor stays
  // at 10.
  EXPECT_EQ(editor.blockEnd, 12);
  // A key without Shift removes the block.
  edit(start, {shifted(vk::Right), keyStep(vk::Right)});
  // A blockStart of -1 means that no block is marked.
  EXPECT_EQ(editor.blockStart, -1);
}

TEST_F(ReplyEditorTest, CopyPutsLinesOnTheClipboardAndPasteBringsThemBack) {
  // ab CR cd marked whole; Ctrl+C; then to the end and Ctrl+V.
  edit("ab\rcd", {shifted(vk::Right), shifted(vk::Right), shifted(vk::Right), shifted(vk::Right),
                  ctrl('C', kCharCopy), ctrl(vk::End), ctrl('V', kCharPaste)});
  std::string clipboard;
  ASSERT_TRUE(platform::clipboardText(clipboard));
  EXPECT_EQ(clipboard, "ab\ncd");  // the desktop's line end
  EXPECT_EQ(text(), "ab\rcdab\rcd");
  EXPECT_EQ(editor.cursor, 5);  // at the start of what was pasted
}

TEST_F(ReplyEditorTest, ACopiedBlockReachingTheEndHoldsOnlyTheText) {
  // The cursor goes from 2 to 3, which is the text's length, so the block's end is one past the
  // last byte. The copy and the cut must stop at the text and take the "z" alone.
  edit("xyz", {keyStep(vk::Right), keyStep(vk::Right), shifted(vk::Right), ctrl('X', kCharCut)});
  std::string clipboard;
  ASSERT_TRUE(platform::clipboardText(clipboard));
  EXPECT_EQ(clipboard, "z");
  EXPECT_EQ(text(), "xy");
}

TEST_F(ReplyEditorTest, PastedLinesEndingInLfAloneStayLines) {
  platform::setClipboardText("");
  // LF and CR LF must each become a single CR, and the last line, which has no line end, must not
  // gain one.
  platform::setClipboardText(std::string("first\nsecond\r\nthird"));
  edit("", {ctrl('V', kCharPaste)});
  EXPECT_EQ(text(), "first\rsecond\rthird");
}

TEST_F(ReplyEditorTest, APasteThatWouldPassTheLastLineIsCutThereWithTheMessage) {
  std::string lines;
  for (int i = 0; i < 498; ++i) lines += "x\r";
  platform::setClipboardText("a\nb\nc\nd\n");
  // The check runs while the message box is open. The Enter after it goes to the box and closes
  // it, so it adds no line to the text.
  edit(lines, {ctrl(vk::End), ctrl('V', kCharPaste),
               [] { EXPECT_TRUE(textShownAt(188, 190, "You have reached the maximum line", Shadow1)); }, enter()});
  // Lines 498, 499 and 500 hold a, b and c; d would have been line 501.
  EXPECT_EQ(currentReply.textLength, 996 + 6);
  EXPECT_TRUE(wrapReachesEnd());
  // Typing is refused there too.
  edit(text(), {ctrl(vk::End), typed("q"), enter()});
  EXPECT_EQ(currentReply.textLength, 1002);
}

TEST_F(ReplyEditorTest, ADragBelowTheTextAreaMarksAndScrollsALineAStep) {
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + "\r";
  edit(lines, {[] { pushEvent(platform::EventType::MouseMove, 0, 0, 0, kEditorTextTop + 2);
                    pushEvent(platform::EventType::MouseDown, 0, 0, 0, kEditorTextTop + 2, 1); },
               // Held past 200 ms: a drag. Below the text area it scrolls.
               [] { pushEvent(platform::EventType::MouseMove, 0, 0, 16, 470); },
               [] { pushEvent(platform::EventType::MouseUp, 0, 0, 16, 470, 1); }});
  EXPECT_GE(editor.topLine, 3);
  EXPECT_LE(editor.topLine, 60 - 22);
  // While it scrolls, the cursor stays on the lowest visible line and the block's end follows it.
  // Column 2 comes from the mouse at x 16, with cells 8 pixels wide.
  EXPECT_EQ(editor.cursorRow, editor.topLine + kEditorVisibleLines - 1);
  EXPECT_EQ(editor.blockStart, 0);
  EXPECT_EQ(editor.blockEnd, editor.cursor);
  EXPECT_EQ(editor.cursorColumn, 2);
}

TEST_F(ReplyEditorTest, TheRightButtonsMenuPastesWithoutABlockAndCutsWithOne) {
  platform::setClipboardText("zz");
  edit("abc", {[] { pushClick(100, 100, 2); },
               [] { EXPECT_TRUE(textShownAt(260, 190, "Edit Operations", Shadow1)); },
               [] { pushClick(270, 250); },  // Paste
               shifted(vk::Right), shifted(vk::Right),
               [] { pushClick(100, 100, 2); },
               [] { pushClick(170, 250); }});  // Cut
  // The paste at the start gives "zzabc" and leaves the cursor at 0. Two Shift+Right then mark
  // bytes 0 to 2, "zza", which Cut moves to the clipboard, leaving "bc".
  EXPECT_EQ(text(), "bc");
  std::string clipboard;
  ASSERT_TRUE(platform::clipboardText(clipboard));
  EXPECT_EQ(clipboard, "zza");
}

// Hundreds of keys and clicks in a random order near the last line: the
// cursor and the block stay inside the text and every byte stays on a
// display line. (Ctrl+Enter, which makes the whole text one paragraph, is
// left out so that the text stays at the limit.)
TEST_F(ReplyEditorTest, AnyOrderOfKeysKeepsCursorBlockAndLinesInsideTheText) {
  // The fixed seed, with the generator's raw numbers taken modulo the number of choices, gives the
  // same order of keys on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  // Enter is listed twice, which doubles its share, and it is also the key that closes a limit
  // message.
  const std::vector<Step> choices = {
      typed("word "), typed("x"), enter(), keyStep(vk::Tab, kCharTab), keyStep(vk::Backspace, kCharBackspace),
      keyStep(vk::Delete), ctrl(vk::Delete), enter(), ctrl(vk::Space, kCharSpace),
      ctrl('C', kCharCopy), ctrl('X', kCharCut), ctrl('V', kCharPaste), keyStep(vk::Left), keyStep(vk::Right),
      keyStep(vk::Up), keyStep(vk::Down), keyStep(vk::Home), keyStep(vk::End), keyStep(vk::PageUp),
      keyStep(vk::PageDown), ctrl(vk::Left), ctrl(vk::Right), ctrl(vk::Home), ctrl(vk::End), shifted(vk::Right),
      shifted(vk::Left), shifted(vk::Down), shifted(vk::Up), [] { pushClick(200, 200); }, typed(std::string(90, 'z')),
  };
  std::vector<Step> steps;
  std::int32_t highest = 0;
  for (int i = 0; i < 700; ++i) {
    const Step& chosen = choices[random() % choices.size()];
    // A limit message may be up: the keys after it go to its box until an
    // Enter closes it.
    steps.push_back(chosen);
    // A check follows each chosen step, so a failure shows up right after the key that caused it.
    // An ASSERT here leaves just this lambda; the remaining steps still run.
    steps.push_back([&highest] {
      highest = std::max(highest, currentReply.lastLine);
      const EditorState& e = editor;
      const std::int32_t length = currentReply.textLength;
      ASSERT_GE(e.cursor, 0);
      // The cursor may equal the length: that is the place after the last byte, where typing
      // appends.
      ASSERT_LE(e.cursor, length);
      // A negative blockStart means no block, and then blockEnd is not looked at.
      if (e.blockStart >= 0) {
        ASSERT_LE(e.blockStart, e.blockEnd);
        ASSERT_LE(e.blockStart, length);
      }
      ASSERT_TRUE(wrapReachesEnd());
      ASSERT_LE(currentReply.lastLine, kLastReplyLine);
    });
  }
  // Near the last line, where the limits are met.
  std::string start;
  // 490 lines leave about ten before the limit, close enough for the random keys to reach it.
  for (int i = 0; i < 490; ++i) start += "line\r";
  platform::setClipboardText("pasted\nlines\n");
  edit(start, steps);
  // Shows that the run did get to the last line. Without this, the checks above could pass without
  // the limit ever being met.
  EXPECT_EQ(highest, kLastReplyLine);
}

TEST_F(ReplyEditorTest, AtTheLastLineWhatWouldAddTextIsRefusedAndTheRestStillWorks) {
  std::string full;
  for (int i = 0; i < 501; ++i) full += "l\r";
  full.pop_back();  // lines 0 to 500, the last one without its CR
  platform::setClipboardText("more");
  const auto refused = [] { EXPECT_TRUE(textShownAt(188, 190, "You have reached the maximum line", Shadow1)); };
  struct Case {
    const char* what;
    Step key;
    bool limitSaid;
    // The length and last line expected afterwards. A refused key leaves 1001 and 500. A text
    // ending in a CR does not count an empty line after it, so removing the last letter gives 499.
    std::int32_t length, lastLine;
  };
  const Case cases[] = {
      {"typing", typed("q"), true, 1001, 500},
      {"Tab", keyStep(vk::Tab, kCharTab), true, 1001, 500},
      {"Ctrl+Space", ctrl(vk::Space, kCharSpace), true, 1001, 500},
      {"Ctrl+V", ctrl('V', kCharPaste), true, 1001, 500},
      // The last line's "l" goes: the text ends in a CR on line 499.
      {"Backspace", keyStep(vk::Backspace, kCharBackspace), false, 1000, 499},
      {"Ctrl+Delete", ctrl(vk::Delete), false, 1000, 499},
  };
  for (const Case& c : cases) {
    std::vector<Step> steps = {ctrl(vk::End), c.key};
    // The extra steps are added just where a message is expected. After Backspace or Ctrl+Delete
    // no box is open, so the Enter would go into the text and spoil the expected length.
    if (c.limitSaid) steps.insert(steps.end(), {refused, enter()});
    edit(full, steps);
    EXPECT_EQ(currentReply.textLength, c.length) << c.what;
    EXPECT_EQ(currentReply.lastLine, c.lastLine) << c.what;
  }
}

TEST_F(ReplyEditorTest, AClickInAnEmptyReplyLeavesTheCursorOnTheText) {
  // The click is far right of and below an empty text. The letter typed next shows that the cursor
  // was brought back to position 0.
  edit("", {[] { pushClick(300, 200); }, typed("k")});
  EXPECT_EQ(text(), "k");
  // A click right of a short line lands on its CR; below the text on the last line.
  edit("ab\rcdef", {[] { pushClick(300, kEditorTextTop + 4); }, typed("Q")});
  EXPECT_EQ(text(), "abQ\rcdef");
  edit("ab\rcdef", {[] { pushClick(16, 300); }, typed("Q")});
  // Below the text the row becomes the last line but the column is kept: x 16 is column 2, so the
  // Q goes between "cd" and "ef".
  EXPECT_EQ(text(), "ab\rcdQef");
}

}  // namespace
