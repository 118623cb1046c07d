// The scrolling list of the list screens (areas, messages, replies, find
// results, taglines, addresses): 21 rows of 16 pixels inside a panel, a
// cursor and the top row, two arrow buttons with auto-repeat, paging by 21
// and Home and End. The list owns its cursor and top row; the screen that
// uses it says what a row shows and what happens past either end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "screen/rect.h"

namespace kestrune {

constexpr int kListRows = 21;
constexpr int kListRowHeight = 16;
constexpr int kListCells = 70;
constexpr int kListX = 40;
constexpr int kListY = 50;
constexpr Rect kListPanel{30, 20, 610, 435};
// Clicks choose rows here; the rows themselves are drawn and copied in
// kListRowsArea.
constexpr Rect kListClickArea{40, 50, 600, 390};
constexpr Rect kListRowsArea = rectAt(kListX, kListY, 560, kListRows * kListRowHeight);
constexpr Rect kListUpButton{280, 395, 320, 425};
constexpr Rect kListDownButton{320, 395, 360, 425};
constexpr Rect kListCancelButton{530, 395, 600, 425};

// Where a list lies and how it behaves; the defaults are the list screens'
// own (21 rows in the panel kListPanel, "Cancel", a beep at either end).
struct ListLayout {
  int rows = kListRows;
  int x = kListX;
  int y = kListY;
  int cells = kListCells;  // character cells of a row
  Rect clickArea = kListClickArea;
  Rect upButton = kListUpButton;
  Rect downButton = kListDownButton;
  bool cancelButton = true;  // "Cancel" at kListCancelButton
  bool beepAtEnds = true;    // a step past an end that goes nowhere beeps
};

// What one row shows: its text and the style it has when it is not the
// cursor row.
struct ListRow {
  std::string text;
  int style = 0;
};

enum class ListEnd {
  Start,  // a step up from the first entry
  End,    // a step down from the last
};

struct ScrollList {
  ListLayout layout;
  std::int32_t count = 0;
  std::int32_t cursor = 0;  // the highlighted entry
  std::int32_t top = 0;     // the entry in the first row
  // The row of an entry below count is never asked for.
  std::function<ListRow(std::int32_t entry)> row;
  // A step past either end: true when the screen moved on (to another area,
  // with the list and the whole screen redrawn); false beeps.
  std::function<bool(ListEnd)> pastEnd;
};

// What one pass of the list's input did.
enum class ListResult {
  None,      // the input was not the list's
  Moved,     // the cursor or the view moved
  Chosen,    // the cursor entry was chosen (Enter, Right, a click on the cursor row)
  Cancelled, // "Cancel"
};

// top put where cursor is visible, as close to where it was as it can be.
void keepCursorVisible(ScrollList& list);
// All rows on the draw page, then the whole shown area to the window.
void drawListRows(ScrollList& list);
// The panel with its caption, the arrow buttons and "Cancel".
void drawListFrame(const std::string& caption);
// The two arrow buttons where the layout puts them.
void drawListArrows(const ListLayout& layout);
// One step; a step past an end goes to pastEnd (or beeps). Scrolls the
// rows by one block move and redraws two rows.
void stepListUp(ScrollList& list);
void stepListDown(ScrollList& list);
// Applies the input state of this pass: clicks on rows, the arrow buttons
// (held: repeating; with the right button: paging), Up, Down, PgUp, PgDn,
// Home, End, Right and Enter, and "Cancel".
ListResult applyListInput(ScrollList& list);

}  // namespace kestrune
