/*
 * Runs a modal dialog from opening to answer: it splits the "|"-separated strings, works out the
 * geometry once, draws on page 2 over a copy of the caller's page and polls until a button, a key
 * or a close request ends it. Each pass looks for a click on a field, then hands a key to the
 * current field or, failing that, tries the buttons. Field values live in the slots of
 * screen.listBlock, where each edit is written back at once, so the caller reads them with
 * promptField after the box closes. The caller's draw page and picture are put back last.
 */
#include "screen/promptbox.h"

#include <algorithm>
#include <cstring>

#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/line_editor.h"
#include "screen/textscreen.h"

namespace kestrune {

int segmentCount(const std::string& text) {
  if (text.empty()) return 0;
  return static_cast<int>(std::count(text.begin(), text.end(), '|')) + 1;
}

int segmentWidth(const std::string& text) {
  int widest = 0, current = 0;
  for (char c : text) {
    if (c == '|') {
      widest = std::max(widest, current);
      current = 0;
      // Even "|", two empty segments, counts as one cell wide.
      widest = std::max(widest, 1);
    } else {
      ++current;
    }
  }
  // The last segment has no bar after it, so it is compared here.
  return std::max(widest, current);
}

// Skips index bars, then takes what lies before the next one. After a trailing bar start equals
// the text's size, for which substr gives "" and does not throw.
std::string segmentAt(const std::string& text, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t bar = text.find('|', start);
    if (bar == std::string::npos) return {};
    start = bar + 1;
  }
  const std::size_t end = text.find('|', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string promptField(int i) { return getString(screen.listBlock, kListSlotSize * i); }

void setPromptField(int i, const std::string& text) {
  putString(screen.listBlock, kListSlotSize * i, text.substr(0, kListSlotSize - 1));
}

namespace {

// A slot holds a length byte and at most 81 characters; a field is drawn in
// at most 80 cells.
constexpr int kMaxFieldWidth = 80;

// Pixel geometry in page coordinates: fw and fx are the width and left edge of labels plus input
// cells, ix the left edge of the cells, bw to by the box, fy the base of the field rows, btx and
// bty the first button's corner.
struct PromptLayout {
  int lines, fields, count, width, labelWidth;
  int fw, fx, ix, bw, bh, bx, by, fy, btx, bty;
};

// Centres everything on x 320 and the box on y 230, half the shown height. A one-line text of 5
// characters with one button and no fields gives bw = max(100, 4, 40) + 20 = 120, bh = 20 + 80 =
// 100, bx = 260, by = 180, fy = 210 and the button at (270, 230).
PromptLayout layoutOf(const std::string& text, const std::string& fieldLabels, const std::string& buttons,
                      int width) {
  PromptLayout l{};
  l.width = std::clamp(width, 0, kMaxFieldWidth);
  l.lines = segmentCount(text);
  const int labels = segmentCount(fieldLabels);
  // Without a width there is nothing to edit, whatever the labels say.
  l.fields = l.width == 0 ? 0 : std::min(labels > 0 ? labels : 1, kPromptClearedSlots);
  l.count = segmentCount(buttons);
  l.labelWidth = segmentWidth(fieldLabels);
  const int textWidth = segmentWidth(text);
  l.fw = (l.width + l.labelWidth) * 8 + 4;
  l.fx = 320 - l.fw / 2;
  l.ix = l.fx + l.labelWidth * 8 + 4;
  l.bw = std::max({l.count * kPromptButtonWidth, l.fw, textWidth * 8}) + 20;
  l.bh = (l.fields + l.lines) * 20 + 80;
  l.bx = 320 - l.bw / 2;
  l.by = 230 - l.bh / 2;
  l.fy = l.lines * 20 + l.by + 10;
  l.btx = 320 - l.count * kPromptButtonWidth / 2;
  l.bty = l.fields * 20 + l.fy + 20;
  return l;
}

int cursorFor(const PromptLayout& l, int field) {
  return cursorAfter(promptField(field), l.width);
}

// The cursor is a one-cell inverse copy of the character under it, or a blank after the text, so
// it must be drawn after the field's own text.
void drawFields(const PromptLayout& l, int current, int cursor) {
  for (int i = 0; i < l.fields; ++i) {
    const std::string value = promptField(i);
    const int y = 20 * i + l.fy + 10;
    drawText(l.ix, y, Block1, l.width, value);
    if (i == current) {
      const std::string under(1, cursor < static_cast<int>(value.size()) ? value[static_cast<std::size_t>(cursor)] : ' ');
      drawText(l.ix + 8 * cursor, y, Block2Inverse, 1, under);
    }
  }
}

// Rounds down where C++ division rounds toward zero: -3 / 8 is 0, but here -1, so a click just
// left of the cells is not taken for column 0.
int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// Needs at least one field, since clamp is undefined when its upper bound is below its lower. Up
// in the first field or Down in the last stays there, but the cursor still goes back to the end of
// the text.
void goToField(const PromptLayout& l, int field, int& current, int& cursor) {
  current = std::clamp(field, 0, l.fields - 1);
  cursor = cursorFor(l, current);
}

// Applies one key to the current field; true when Enter finished the box.
bool editField(const PromptLayout& l, int& current, int& cursor) {
  if (input.keyCode == KeyUp || input.keyCode == KeyDown) {
    goToField(l, current + (input.keyCode == KeyUp ? -1 : 1), current, cursor);
    return false;
  }
  LineEditor line{promptField(current), l.width, cursor, InsertRule::PrintableWithAnyKey};
  const LineEdit edit = applyKey(line, input.keyChar, input.keyCode);
  cursor = line.cursor;
  if (edit == LineEdit::Changed) setPromptField(current, line.text);
  // Enter counts only when the line editor had no use for the key; before the last field it just
  // moves on to the next.
  if (edit != LineEdit::Ignored || input.keyChar != kCharEnter) return false;
  if (current == l.fields - 1) return true;
  goToField(l, current + 1, current, cursor);
  return false;
}

// Page 2 is where the box is drawn; a box opened over page 2 itself keeps
// what was there so that closing can put it back.
std::uint8_t savedPage2[kPageHeight][kPageWidth];

// Typing goes to the fields when there are any; otherwise the captions' keys work.
ButtonFlags buttonFlagsOf(const PromptLayout& l) { return l.fields == 0 ? ButtonHotkey : ButtonRaised; }

// Drawing and hit testing both take a button's place from here, so they cannot drift apart.
Rect buttonRect(const PromptLayout& l, int i) {
  return rectAt(l.btx + kPromptButtonWidth * i, l.bty, kPromptButtonWidth, 40);
}

void drawBox(const PromptLayout& l, const std::string& text, const std::string& fieldLabels,
             const std::string& buttons) {
  drawButton(rectAt(l.bx, l.by, l.bw, l.bh), "");
  for (int i = 0; i < l.lines; ++i) {
    const std::string line = segmentAt(text, i);
    drawText(320 - 4 * static_cast<int>(line.size()), 18 * i + l.by + 10, Shadow1, 0, line);
  }
  for (int i = 0; i < l.fields; ++i) {
    const std::string label = segmentAt(fieldLabels, i);
    const int pad = std::max(0, l.labelWidth - static_cast<int>(label.size()));
    // Labels are right-aligned against the cells: with a label width of 8, a 2-character label
    // starts 6 cells, or 48 pixels, further right.
    drawText(l.fx + 8 * pad, 20 * i + l.fy + 10, Shadow2, 0, label);
  }
  for (int i = 0; i < l.count; ++i) drawButton(buttonRect(l, i), segmentAt(buttons, i), buttonFlagsOf(l));
}

// A click on a field's row makes it current, the cursor where it was
// clicked (or after the text); true when one was clicked.
bool clickField(const PromptLayout& l, int& current, int& cursor) {
  bool clicked = false;
  for (int i = 0; i < l.fields; ++i) {
    if (!mouseIn(rectAt(l.fx, 20 * i + l.fy + 8, l.fw, 20))) continue;
    current = i;
    cursor = cursorFor(l, i);
    const int column = floorDiv(input.mouseX - l.ix, 8);
    // With "abc" in the field, a click 12 pixels into the cells gives column 1, while one at 50
    // gives column 6, past the text, and leaves the cursor at 3.
    if (column >= 0 && column <= cursor) cursor = column;
    clicked = true;
  }
  return clicked;
}

// The 1-based number of the button the input chose, or 0. Without fields,
// Enter (and Escape where the prompt lets it) chooses button enterResult and
// shows its press; Escape chooses the last one where the prompt says so.
int chosenButton(const PromptLayout& l, const std::string& buttons, int enterResult, PromptFlags promptFlags) {
  const ButtonFlags flags = buttonFlagsOf(l);
  const bool escapeKey = input.keyChar == kCharEscape;
  // Takes precedence over PromptEscapeAsEnter when both flags are set.
  const bool escapeToLast = escapeKey && (promptFlags & PromptEscapeChoosesLast) != 0;
  const bool enterKey =
      !escapeToLast && (input.keyChar == kCharEnter || ((promptFlags & PromptEscapeAsEnter) != 0 && escapeKey));
  for (int i = 0; i < l.count; ++i) {
    const std::string caption = segmentAt(buttons, i);
    const Rect button = buttonRect(l, i);
    if ((flags && enterResult == i + 1 && enterKey) || (escapeToLast && i == l.count - 1)) {
      // Each state is drawn on page 2 and has to be copied to the window to be seen; the pause
      // keeps the pressed look up long enough to notice.
      drawButton(button, caption, flags | ButtonPressed);
      copyRect(2, 0, kShownArea);
      pause(kKeyPressShownMs);
      drawButton(button, caption, flags);
      copyRect(2, 0, kShownArea);
      return i + 1;
    }
    if (buttonActivated(button, caption, flags)) return i + 1;
  }
  return 0;
}

}  // namespace

void promptBox(const std::string& text, const std::string& fieldLabels, int enterResult, const std::string& buttons,
               int width, int& result, PromptFlags flags) {
  if (!(flags & PromptKeepValues)) {
    for (int i = 0; i < kPromptClearedSlots; ++i) setPromptField(i, "");
  }
  const PromptLayout l = layoutOf(text, fieldLabels, buttons, width);

  const int page = screen.drawPage;
  if (page == 2) {
    for (int y = 0; y < kPageHeight; ++y) std::memcpy(savedPage2[y], pageRow(2, y), kPageWidth);
  }
  // The box is drawn over a full copy of the caller's page, so its surroundings stay visible and
  // the caller's own page is untouched unless it is page 2.
  copyRect(page, 2, kFullPage);
  setDrawPage(2);
  int current = 0;
  int cursor = l.fields > 0 ? cursorFor(l, 0) : 0;
  drawBox(l, text, fieldLabels, buttons);
  if (l.fields > 0) drawFields(l, current, cursor);
  copyRect(2, 0, kShownArea);
  // The key or click that opened the box must be let go first, or it would answer the box at once.
  waitForRelease();
  input.mouseButtons = 0;
  input.keyChar = 0;
  input.keyCode = 0;

  bool done = false;
  int chosen = 0;
  while (!done && !input.quitRequested) {
    pollInput(false);
    bool fieldsChanged = clickField(l, current, cursor);
    const bool escapeToLast = (flags & PromptEscapeChoosesLast) != 0 && input.keyChar == kCharEscape;
    // With fields, every key goes to the current one, so buttons react to keys only through the
    // Escape that chooses the last.
    if (l.fields > 0 && !escapeToLast && (input.keyChar != 0 || input.keyCode != 0)) {
      // Enter in the last field ends the box with enterResult, even 0.
      done = editField(l, current, cursor);
      // done is kept apart from chosen because an enterResult of 0 is a valid answer here, while 0
      // from chosenButton means nothing was chosen.
      if (done) chosen = enterResult;
      fieldsChanged = true;
    } else {
      chosen = chosenButton(l, buttons, enterResult, flags);
      done = chosen != 0;
    }
    if (fieldsChanged) {
      drawFields(l, current, cursor);
      // Typing alters only the input cells, so just their strip is copied to the window.
      copyRect(2, 0, rectAt(l.ix, l.fy + 10, l.width * 8, l.fields * 20));
    }
  }

  // Keeps the answering key or click from reaching the caller's screen. Page 2 must then be
  // restored before the last copy, which may take its picture from it.
  waitForRelease();
  if (page == 2) {
    for (int y = 0; y < kPageHeight; ++y) std::memcpy(pageRow(2, y), savedPage2[y], kPageWidth);
  }
  setDrawPage(page);
  copyRect(page, 0, kShownArea);
  if (done) result = chosen;
}

// Width 0 means no fields, yet the default flags still empty the prompt slots: read the values of
// an earlier box before calling this.
void promptOk(const std::string& text) {
  int result = 1;
  promptBox(text, "", 1, "OK", 0, result);
}

// Each name brings its own leading bar, so the result can be appended straight to a message's
// first line. Seven names give five lines and "|and 2 more"; none gives "".
std::string listedNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kListedNames; ++i) text += "|" + names[i].substr(0, kListedWidth);
  if (names.size() > kListedNames) text += "|and " + std::to_string(names.size() - kListedNames) + " more";
  return text;
}

}  // namespace kestrune
