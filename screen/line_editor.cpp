/*
 * Applies one key to a one-line text field and reports whether the key was ignored, used or
 * changed the text. applyKey tries the special keys through moveOrEdit first, then Backspace and
 * Escape, and last the characters that takes lets in.
 */
#include "screen/line_editor.h"

#include <algorithm>

#include "screen/input.h"

namespace kestrune {

namespace {

bool takes(const LineEditor& line, int keyChar, int keyCode) {
  if (keyChar < kCharSpace) return false;
  return line.rule == InsertRule::PrintableWithAnyKey || keyCode == 0;
}

LineEdit moveOrEdit(LineEditor& line, int keyCode) {
  const int length = static_cast<int>(line.text.size());
  switch (keyCode) {
    case KeyLeft:
      if (line.cursor >= 1) --line.cursor;
      return LineEdit::Moved;
    case KeyRight:
      // The cursor may stand just after the text but not beyond the last cell: in a full field of
      // 12 it stops at 11.
      if (length > line.cursor && line.cursor < line.width - 1) ++line.cursor;
      return LineEdit::Moved;
    case KeyDelete:
      // Nothing to delete still reports Moved, so the caller treats the key as used.
      if (length <= line.cursor) return LineEdit::Moved;
      line.text.erase(static_cast<std::size_t>(line.cursor), 1);
      return LineEdit::Changed;
    default:
      return LineEdit::Ignored;
  }
}

}  // namespace

int cursorAfter(const std::string& text, int width) { return std::min(static_cast<int>(text.size()), width - 1); }

LineEdit applyKey(LineEditor& line, int keyChar, int keyCode) {
  if (const LineEdit moved = moveOrEdit(line, keyCode); moved != LineEdit::Ignored) return moved;
  const int length = static_cast<int>(line.text.size());
  if (keyChar == kCharBackspace) {
    if (line.cursor < 1 || length < line.cursor) return LineEdit::Moved;
    line.text.erase(static_cast<std::size_t>(--line.cursor), 1);
    return LineEdit::Changed;
  }
  if (keyChar == kCharEscape) {
    line.text.clear();
    line.cursor = 0;
    return LineEdit::Changed;
  }
  if (!takes(line, keyChar, keyCode)) return LineEdit::Ignored;
  // A full field swallows the character; Ignored would let the caller use it for something else.
  if (length >= line.width) return LineEdit::Moved;
  line.text.insert(std::min(static_cast<std::size_t>(line.cursor), line.text.size()), 1, static_cast<char>(keyChar));
  if (line.cursor < line.width - 1) ++line.cursor;
  return LineEdit::Changed;
}

}  // namespace kestrune
