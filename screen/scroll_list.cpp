/*
 * Draws a scrolling list and turns the current input into cursor moves, a choice or a cancel.
 * Paging, Home, End and row clicks set only the cursor and redraw every row, with
 * keepCursorVisible working out the top row. A single step instead shifts the pixels already on
 * the draw page and repaints two rows, so the list must have been drawn there first. Entry texts
 * come from the row callback, and steps past an end go to pastEnd.
 */
#include "screen/scroll_list.h"

#include <algorithm>

#include "platform/window.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

const std::string kUpCaption(1, kGlyphUpArrow);
const std::string kDownCaption(1, kGlyphDownArrow);
const char* const kCancel = "Cancel";
constexpr int kCellWidth = 8;

int lastRow(const ScrollList& list) { return list.layout.rows - 1; }
// PgDn lands on the last row of the following page.
std::int32_t pageDownReach(const ScrollList& list) { return list.layout.rows + lastRow(list); }

int rowY(const ScrollList& list, int row) { return list.layout.y + kListRowHeight * row; }

Rect rowsArea(const ScrollList& list) {
  return rectAt(list.layout.x, list.layout.y, list.layout.cells * kCellWidth, list.layout.rows * kListRowHeight);
}

// The callback is asked only for entries from 0 to count - 1; rows past them are painted blank at
// full width, which wipes what they showed. Row numbers outside the list are ignored, so stepOnce
// needs no check for a neighbour that a one-row list does not have.
void drawRow(const ScrollList& list, int row) {
  if (row < 0 || row > lastRow(list)) return;
  const std::int32_t entry = list.top + row;
  const int x = list.layout.x, cells = list.layout.cells;
  if (entry < 0 || entry >= list.count) {
    drawText(x, rowY(list, row), Block1, cells, "");
    return;
  }
  const ListRow shown = list.row(entry);
  drawText(x, rowY(list, row), entry == list.cursor ? Block2Inverse : shown.style, cells, shown.text);
}

void copyRows(const ScrollList& list) { copyRect(screen.drawPage, 0, rowsArea(list)); }

// All rows but the last moved one row down (or all but the first one row
// up) in one block move.
void scrollRows(const ScrollList& list, int direction) {
  // With 21 rows, moving down takes rows 0 to 19 to rows 1 to 20, and moving up does the reverse.
  // The row left free keeps its old pixels until stepOnce draws it.
  const int firstMoved = direction > 0 ? 0 : 1;
  moveRect(rectAt(list.layout.x, rowY(list, firstMoved), rowsArea(list).width(), lastRow(list) * kListRowHeight),
           direction * kListRowHeight);
}

// A step past an end: true when the screen moved on to other entries.
bool passEnd(ScrollList& list, ListEnd end) {
  if (list.pastEnd && list.pastEnd(end)) return true;
  if (list.layout.beepAtEnds) platform::beep();
  return false;
}

bool stepOnce(ScrollList& list, bool up) {
  // The ends are tested before anything moves. In an empty list count - 1 is -1, so a step down
  // counts as past the end too.
  if (up ? list.cursor <= 0 : list.cursor >= list.count - 1) return passEnd(list, up ? ListEnd::Start : ListEnd::End);
  list.cursor += up ? -1 : 1;
  if (list.cursor < list.top) {
    list.top = list.cursor;
    scrollRows(list, 1);
  } else if (list.cursor > list.top + lastRow(list)) {
    list.top = list.cursor - lastRow(list);
    scrollRows(list, -1);
  }
  // Two rows are enough: the new cursor row, which after a scroll is also the one left free, and
  // the row the cursor came from, which still shows the highlight.
  drawRow(list, list.cursor - list.top);
  drawRow(list, list.cursor - list.top + (up ? 1 : -1));
  copyRows(list);
  return false;
}

// From top 50 with 21 rows the cursor goes to entry 29, above the view, so the redraw makes 29 the
// first row.
void pageUp(ScrollList& list) {
  list.cursor = std::max(list.top - list.layout.rows, 0);
  drawListRows(list);
}

// From top 0 with 21 rows the cursor goes to entry 41 and the redraw puts top at 21. With 30
// entries it stops at 29 and top becomes 9.
void pageDown(ScrollList& list) {
  list.cursor = std::max(std::min(list.count - 1, list.top + pageDownReach(list)), 0);
  drawListRows(list);
}

void showArrow(const Rect& button, const std::string& caption, ButtonFlags state) {
  drawButton(button, caption, ButtonHotkey | state);
  copyRect(screen.drawPage, 0, button);
}

bool held() { return input.mouseButtons != 0 || input.keyChar != 0 || input.keyCode != 0; }

// An arrow button or key: held with the right button it pages; otherwise one
// step, repeated after 185 ms and then every 35 ms while anything is held.
void holdArrow(ScrollList& list, bool up) {
  const Rect& button = up ? list.layout.upButton : list.layout.downButton;
  const std::string& caption = up ? kUpCaption : kDownCaption;
  showArrow(button, caption, ButtonPressed);
  if ((input.mouseButtons & kMouseRight) && button.contains(input.mouseX, input.mouseY)) {
    // Both loops act before they test the input, so a press that is already over still moves the
    // list once. A quit request ends them even while the button is held.
    do {
      up ? pageUp(list) : pageDown(list);
      delay(1);
    } while (input.mouseButtons != 0 && !input.quitRequested);
  } else {
    delay(1);
    do {
      // Moving on to other entries redrew the screen: the button is still held.
      if (stepOnce(list, up)) showArrow(button, caption, ButtonPressed);
      delay(0);
    } while (held() && !input.quitRequested);
  }
  showArrow(button, caption, ButtonRaised);
}

// A left click on a row that shows an entry: the cursor row is chosen, any
// other row becomes the cursor.
ListResult clickRow(ScrollList& list) {
  // The click area can reach below the rows: with the default layout, y 386 to 389 gives row 21,
  // which the test below turns away.
  const int row = (input.mouseY - list.layout.y) / kListRowHeight;
  const std::int32_t entry = list.top + row;
  if (row < 0 || row > lastRow(list) || entry >= list.count) return ListResult::None;
  const bool chosen = entry == list.cursor;
  if (!chosen) {
    list.cursor = entry;
    drawListRows(list);
  }
  // Without this wait the same press would be seen again in the next pass, on what is now the
  // cursor row, and would choose it.
  waitForRelease();
  return chosen ? ListResult::Chosen : ListResult::Moved;
}

}  // namespace

// The cursor is brought into range first, as top follows from it. With 21 rows, cursor 30 and top
// 0 give top 10; cursor 5 and top 10 give top 5. An empty list ends with both at 0.
void keepCursorVisible(ScrollList& list) {
  list.cursor = std::clamp(list.cursor, 0, std::max(list.count - 1, 0));
  if (list.cursor < list.top) list.top = list.cursor;
  if (list.cursor > list.top + lastRow(list)) list.top = list.cursor - lastRow(list);
  list.top = std::clamp(list.top, 0, std::max(list.count - 1, 0));
}

void drawListRows(ScrollList& list) {
  keepCursorVisible(list);
  for (int row = 0; row <= lastRow(list); ++row) drawRow(list, row);
  copyRect(screen.drawPage, 0, kShownArea);
}

void drawListArrows(const ListLayout& layout) {
  drawButton(layout.upButton, kUpCaption, ButtonHotkey);
  drawButton(layout.downButton, kDownCaption, ButtonHotkey);
}

void drawListFrame(const std::string& caption) {
  drawButton(kListPanel, caption, ButtonCaptionAtTop);
  drawListArrows(ListLayout{});
  drawButton(kListCancelButton, kCancel, ButtonHotkey);
}

void stepListUp(ScrollList& list) { stepOnce(list, true); }
void stepListDown(ScrollList& list) { stepOnce(list, false); }

ListResult applyListInput(ScrollList& list) {
  const ListLayout& layout = list.layout;
  if (layout.cancelButton && buttonActivated(kListCancelButton, kCancel, ButtonHotkey)) return ListResult::Cancelled;
  if ((input.mouseButtons & kMouseLeft) && layout.clickArea.contains(input.mouseX, input.mouseY)) return clickRow(list);
  // Up wins when both directions are pressed. The result is Moved even if the step met an end and
  // changed nothing.
  const bool upPressed = mouseIn(layout.upButton) || input.keyCode == KeyUp;
  if (upPressed || mouseIn(layout.downButton) || input.keyCode == KeyDown) {
    holdArrow(list, upPressed);
    return ListResult::Moved;
  }
  switch (input.keyCode) {
    case KeyPageUp:
      pageUp(list);
      return ListResult::Moved;
    case KeyPageDown:
      pageDown(list);
      return ListResult::Moved;
    case KeyHome:
      list.cursor = 0;
      drawListRows(list);
      return ListResult::Moved;
    case KeyEnd:
      list.cursor = std::max(list.count - 1, 0);
      drawListRows(list);
      return ListResult::Moved;
    case KeyRight:
      return ListResult::Chosen;
    default:
      break;
  }
  return input.keyChar == kCharEnter ? ListResult::Chosen : ListResult::None;
}

}  // namespace kestrune
