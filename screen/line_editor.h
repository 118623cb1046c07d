// The one-line text field of the prompt box and the file selector: the text,
// its width and the cursor, and the routine that applies one key to them.
// Drawing stays with the dialog that owns the field.
#pragma once

#include <string>

namespace kestrune {

// Which typed characters a field takes. Neither takes Tab or another control
// character (below 32): a name or a path has no place for them.
enum class InsertRule {
  PrintableWithAnyKey,  // 32 and up, even with a special key down
  PrintableWithoutKey,  // 32 and up, and only when no special key came with it
};

struct LineEditor {
  std::string text;
  int width = 0;  // cells; the text never grows past it
  int cursor = 0;  // 0 .. min(text length, width - 1)
  InsertRule rule = InsertRule::PrintableWithAnyKey;
};

enum class LineEdit {
  Ignored,  // not a key of the field
  Moved,    // the cursor moved (or a key that could do nothing here)
  Changed,  // the text changed
};

// Where the cursor stands when a field is entered: after the text, or on the
// last cell when the text fills the field.
int cursorAfter(const std::string& text, int width);

// Left, Right, Delete, Backspace, Escape (empties the field) and typing.
LineEdit applyKey(LineEditor& line, int keyChar, int keyCode);

}  // namespace kestrune
