// The one-line field shared by the prompt box and the file selector: each
// key against a field of width 4, under both insert rules.
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include "screen/input.h"

namespace kestrune {
namespace {

// One key press: the field's text and cursor before it, the rule, the key as a character and a
// special key code (0 for none), and the result, text and cursor expected after it.
struct KeyCase {
  const char* label;
  const char* text;
  int cursor;
  InsertRule rule;
  int keyChar, keyCode;
  LineEdit wantEdit;
  const char* wantText;
  int wantCursor;
};

// The two rules part only when a character comes together with a special key: 'x' with KeyHome is
// inserted under kAny and ignored under kPrintable.
constexpr InsertRule kAny = InsertRule::PrintableWithAnyKey;
constexpr InsertRule kPrintable = InsertRule::PrintableWithoutKey;

// In a field of width 4 the cursor stays within 0 to 3, so a full "abcd" keeps it on cell 3
// instead of after the text. Moved also answers keys that the field takes without any effect, such
// as Left at 0 or a letter typed into a full field; Ignored is for keys that are not the field's
// at all.
const KeyCase kCases[] = {
    {"left", "ab", 2, kAny, 0, KeyLeft, LineEdit::Moved, "ab", 1},
    {"left at the start", "ab", 0, kAny, 0, KeyLeft, LineEdit::Moved, "ab", 0},
    {"right", "ab", 0, kAny, 0, KeyRight, LineEdit::Moved, "ab", 1},
    {"right stops at the text's end", "ab", 2, kAny, 0, KeyRight, LineEdit::Moved, "ab", 2},
    {"right stops on the last cell", "abcd", 3, kAny, 0, KeyRight, LineEdit::Moved, "abcd", 3},
    {"delete under the cursor", "abc", 1, kAny, 0, KeyDelete, LineEdit::Changed, "ac", 1},
    {"delete after the text", "ab", 2, kAny, 0, KeyDelete, LineEdit::Moved, "ab", 2},
    {"backspace", "abc", 2, kAny, kCharBackspace, 0, LineEdit::Changed, "ac", 1},
    {"backspace at the start", "abc", 0, kAny, kCharBackspace, 0, LineEdit::Moved, "abc", 0},
    {"escape empties", "abc", 2, kPrintable, kCharEscape, 0, LineEdit::Changed, "", 0},
    {"typing inserts", "ac", 1, kAny, 'b', 0, LineEdit::Changed, "abc", 2},
    {"typing into the last cell keeps the cursor", "abc", 3, kAny, 'd', 0, LineEdit::Changed, "abcd", 3},
    {"a full field takes nothing", "abcd", 3, kAny, 'e', 0, LineEdit::Moved, "abcd", 3},
    {"enter is never typed", "ab", 2, kAny, kCharEnter, 0, LineEdit::Ignored, "ab", 2},
    {"home is not a field key", "ab", 2, kAny, 0, KeyHome, LineEdit::Ignored, "ab", 2},
    {"any-key rule: no Tab", "ab", 2, kAny, kCharTab, 0, LineEdit::Ignored, "ab", 2},
    {"any-key rule: no Ctrl+V", "ab", 2, kAny, 22, 0, LineEdit::Ignored, "ab", 2},
    {"any-key rule: no Ctrl+A", "ab", 2, kAny, 1, 0, LineEdit::Ignored, "ab", 2},
    {"without-key rule: no Tab", "ab", 2, kPrintable, kCharTab, 0, LineEdit::Ignored, "ab", 2},
    {"without-key rule: no Ctrl+V", "ab", 2, kPrintable, 22, 0, LineEdit::Ignored, "ab", 2},
    {"a blank is typed", "ab", 2, kAny, kCharSpace, 0, LineEdit::Changed, "ab ", 3},
    {"so is code page 437 beyond ASCII", "ab", 2, kPrintable, 0x82, 0, LineEdit::Changed, "ab\x82", 3},
    {"any rule: a character with a special key", "ab", 2, kAny, 'x', KeyHome, LineEdit::Changed, "abx", 3},
    {"printable rule: not with a special key", "ab", 2, kPrintable, 'x', KeyHome, LineEdit::Ignored, "ab", 2},
    {"special keys come before characters", "ab", 2, kAny, 'x', KeyLeft, LineEdit::Moved, "ab", 1},
};

TEST(LineEditor, EachKeyUnderEachRule) {
  for (const KeyCase& c : kCases) {
    // applyKey edits the line in place, so each case starts with a fresh one.
    LineEditor line{c.text, 4, c.cursor, c.rule};
    EXPECT_EQ(applyKey(line, c.keyChar, c.keyCode), c.wantEdit) << c.label;
    EXPECT_EQ(line.text, c.wantText) << c.label;
    EXPECT_EQ(line.cursor, c.wantCursor) << c.label;
  }
}

// The cursor goes to the smaller of the text's length and width - 1: "ab" gives 2, but "abcd"
// gives 3, because there is no cell 4.
TEST(LineEditor, EnteringAFieldPutsTheCursorAfterItsText) {
  EXPECT_EQ(cursorAfter("", 4), 0);
  EXPECT_EQ(cursorAfter("ab", 4), 2);
  EXPECT_EQ(cursorAfter("abcd", 4), 3);
}

}  // namespace
}  // namespace kestrune
