/*
 * Runs the full-screen editor for the reply held in currentReply, from opening until it is sent,
 * abandoned or kept. replyEditor polls input and offers each round first to the buttons, then to
 * the header zones, then to the right mouse button, and only then to editorKey and editorMouse.
 * The cursor and the block are byte offsets into the text; rows and columns are derived from them
 * through the line starts. After a change the order is therefore wrapReplyText, locateCursor,
 * bringCursorIntoView, then drawing. Drawing goes to page 1 and is copied to page 0 when complete.
 */
#include "replies/reply_editor.h"

#include <algorithm>

#include "config/help_viewer.h"
#include "reading/message_base.h"
#include "reading/printing.h"
#include "replies/editor_blocks.h"
#include "replies/quoting.h"
#include "replies/reply_areas.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/textscreen.h"

namespace kestrune {

EditorBlocks editorBlocks;
EditorState editor;

namespace {

constexpr int kEditorTextSize = kReplyTextSize;
constexpr int kEditorLinesSize = kLineIndexEntries * 4;

constexpr int kValueX = 50, kValueWidth = 43;
constexpr Rect kHeaderPanel{0, 0, 480, 91};
constexpr Rect kTextBand{0, kEditorTextTop, 640, kEditorTextTop + 16 * kEditorVisibleLines};
// Covers just the Col and Row values: four cells of 8 pixels make 440 to 472, and the second
// value, drawn at y 25, ends 16 pixels lower at 41.
constexpr Rect kPositionValues{440, 5, 472, 41};

// Drawing in drawHeader and hit testing in editorButton share one rectangle and caption, so a
// button moved here moves for both.
struct EditorButton {
  Rect area;
  const char* caption;
};
const EditorButton kMerge{{480, 0, 560, 30}, "Merge"};
const EditorButton kQuote{{560, 0, 640, 30}, "Quote"};
const EditorButton kExport{{480, 30, 560, 60}, "Export"};
const EditorButton kPrint{{560, 30, 640, 60}, "Print"};
const EditorButton kSend{{480, 60, 560, 91}, "Send"};
const EditorButton kAbort{{560, 60, 640, 91}, "Abort"};
// Used for drawing alone. A new button also needs its own branch in editorButton before it does
// anything.
const EditorButton* const kButtons[] = {&kMerge, &kQuote, &kExport, &kPrint, &kSend, &kAbort};

// The zones follow the rows that drawHeader lays out at 5 + 20 * i, starting two pixels higher:
// "To:" is row 2, drawn at y 45, and its zone runs from 43 to 63. Move the two together.
constexpr Rect kAreaZone{5, 3, 395, 23};
constexpr Rect kFromZone{5, 23, 395, 43};
constexpr Rect kToZone{5, 43, 395, 63};
constexpr Rect kSubjectZone{5, 63, 395, 83};
constexpr Rect kPrivacyZone{400, 43, 480, 63};

std::string number(std::int32_t value) { return std::to_string(value); }

// The shown form of a line's bytes: a CR is a blank cell.
std::string shown(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\r', ' ');
  return bytes;
}

// One past the line's last byte, so the range from lineStart to here includes the CR. From the
// last line on there is no following line to ask, and the end of the text is the answer.
std::int32_t lineEnd(std::int32_t row) {
  return row >= currentReply.lastLine ? currentReply.textLength : lineStart(row + 1);
}

void drawHeader() {
  const CurrentReply& r = currentReply;
  drawButton(kHeaderPanel, "");
  const char* const labels[] = {"Area:", "From:", "To:", "Subj:"};
  const std::string values[] = {editor.areaName, r.from, r.to, r.subject};
  for (int i = 0; i < 4; ++i) {
    drawText(5, 5 + 20 * i, Shadow1, 0, labels[i]);
    drawText(kValueX, 5 + 20 * i, Block1, kValueWidth, values[i]);
  }
  drawText(401, 5, Shadow1, 0, "Col:");
  drawText(401, 25, Shadow1, 0, "Row:");
  const bool isPrivate = (r.flags & kReplyPrivate) != 0;
  drawText(400, 45, isPrivate ? Highlight : Block1, 9, isPrivate ? "Private" : "Public");
  for (const EditorButton* b : kButtons) drawButton(b->area, b->caption);
}

// Both are counted from 0 internally and shown from 1.
void drawPosition() {
  drawText(440, 5, Block1, 4, number(editor.cursorColumn + 1));
  drawText(440, 25, Block1, 4, number(editor.cursorRow + 1));
}

// --- moving the cursor -------------------------------------------------------

// A word move starting on a CR goes on over it like a blank, into the next
// or the previous paragraph.
bool startsOnBlank(std::int32_t offset) {
  const std::uint8_t b = replyTextByte(offset);
  return b == ' ' || b == '\r';
}

// Steps back one byte first, so that a cursor already at a word's start leaves that word. In "ab
// cd", offset 3 goes to the blank at 2, over it to "b" and on to 0.
void wordLeft() {
  std::int32_t& c = editor.cursor;
  c = std::max(c - 1, 0);
  if (startsOnBlank(c)) {
    while (c >= 1 && replyTextByte(c) <= ' ') --c;
  }
  while (c >= 1 && replyTextByte(c) > ' ') --c;
  // The loop stopped on the blank before the word, so one step forward lands on its first letter;
  // from "d" in "ab cd" it stops at 2 and ends at 3. When the loop stopped at offset 0 on a
  // letter, no step is due.
  if (replyTextByte(c) <= ' ' && c < currentReply.textLength) ++c;
}

// Stops behind a word, not at the start of the next: in "ab cd" offset 0 goes to 2, and from there
// over the blank to 5, the end of the text.
void wordRight() {
  std::int32_t& c = editor.cursor;
  const std::int32_t end = currentReply.textLength;
  if (startsOnBlank(c)) {
    while (c < end && replyTextByte(c) <= ' ') ++c;
  }
  while (c < end && replyTextByte(c) > ' ') ++c;
  if (c == end) {
    editor.topLine = std::max(currentReply.lastLine - (kEditorVisibleLines - 1), 0);
    editor.fullRedraw = true;
  }
}

void pageUp() {
  editor.topLine = std::max(editor.topLine - kEditorVisibleLines, 0);
  editor.cursor = lineStart(editor.topLine);
  editor.fullRedraw = true;
}

void pageDown() {
  const std::int32_t last = currentReply.lastLine;
  editor.topLine = std::max(std::min(last - (kEditorVisibleLines - 1), editor.topLine + kEditorVisibleLines), 0);
  const std::int32_t r = editor.topLine + kEditorVisibleLines - 1;
  // With more text below, the cursor goes to the start of the bottom row; otherwise it goes to the
  // end of the text, so repeated presses arrive there.
  editor.cursor = last > r ? lineStart(r) : currentReply.textLength;
  editor.fullRedraw = true;
}

void lineUp() {
  const std::int32_t row = editor.cursorRow;
  if (row < 1) return;
  // Keeps the column, but no further than the last byte of the line above. From column 30 to a
  // line holding offsets 100 to 109, the smaller of 130 and 109 is taken.
  editor.cursor = std::min(lineStart(row - 1) + editor.cursorColumn, lineStart(row) - 1);
}

void lineDown() {
  const std::int32_t row = editor.cursorRow;
  // On the empty line after a final CR the row is already lastLine + 1, so neither branch applies
  // and the cursor stays.
  if (row < currentReply.lastLine) {
    editor.cursor = std::min(lineStart(row + 1) + editor.cursorColumn, lineStart(row + 2) - 1);
  } else if (row == currentReply.lastLine) {
    editor.cursor = currentReply.textLength;
  }
}

void lineEndKey() {
  const std::int32_t row = editor.cursorRow;
  if (row < currentReply.lastLine) {
    editor.cursor = lineStart(row + 1) - 1;
    return;
  }
  // The last line ends on its CR, like every other line; the empty line
  // after a final CR is reached with Down or the mouse.
  const std::int32_t end = currentReply.textLength;
  editor.cursor = row == currentReply.lastLine && replyTextByte(end - 1) == '\r' ? end - 1 : end;
}

void textStart() {
  editor.topLine = 0;
  editor.cursor = 0;
  editor.fullRedraw = true;
}

void textEnd() {
  editor.topLine = std::max(currentReply.lastLine - (kEditorVisibleLines - 1), 0);
  editor.cursor = currentReply.textLength;
  editor.fullRedraw = true;
}

// Applies a movement key; false when the key is not one.
bool moveKey(int code, bool ctrl) {
  switch (code) {
    case KeyPageUp: pageUp(); return true;
    case KeyPageDown: pageDown(); return true;
    case KeyUp: ctrl ? pageUp() : lineUp(); return true;
    case KeyDown: ctrl ? pageDown() : lineDown(); return true;
    case KeyLeft:
      if (ctrl) wordLeft(); else editor.cursor = std::max(editor.cursor - 1, 0);
      return true;
    case KeyRight:
      if (ctrl) wordRight(); else editor.cursor = std::min(editor.cursor + 1, currentReply.textLength);
      return true;
    case KeyHome:
      if (ctrl) textStart(); else editor.cursor = lineStart(editor.cursorRow);
      return true;
    case KeyEnd: ctrl ? textEnd() : lineEndKey(); return true;
    default: return false;
  }
}

// --- changing the text -------------------------------------------------------

// Inserts bytes whole at offset, or shows the limit and changes nothing.
bool insertWhole(std::int32_t offset, const std::string& bytes) {
  // A count below the full size means the text took only part of the bytes. Exactly that many are
  // removed again and the lines wrapped anew, so callers may move the cursor only when this
  // returns true.
  const std::int32_t inserted = insertReplyText(offset, bytes, editor.cursorRow);
  if (inserted == static_cast<std::int32_t>(bytes.size())) return true;
  removeReplyText(offset, inserted);
  wrapReplyText(editor.cursorRow);
  maximumLineReached();
  return false;
}

// A marked block goes first, whatever Ctrl says. Ctrl+Delete takes the whole line with its CR, so
// the next line moves up to the cursor; a plain Delete takes one byte and does nothing at the end
// of the text.
void deleteKey() {
  if (hasBlock()) {
    deleteBlock();
  } else if (input.ctrlFlag) {
    // The empty line after a final CR has no bytes to remove.
    if (editor.cursorRow > currentReply.lastLine) return;
    const std::int32_t start = lineStart(editor.cursorRow);
    removeReplyText(start, lineEnd(editor.cursorRow) - start);
    editor.cursor = start;
    editor.fullRedraw = true;
  } else if (editor.cursor < currentReply.textLength) {
    removeReplyText(editor.cursor, 1);
  }
}

void backspaceKey() {
  deleteBlock();
  if (editor.cursor < 1) return;
  // The byte to be removed lies on the line above the window, so the view scrolls up by one line
  // to follow the cursor.
  if (editor.cursor == lineStart(editor.topLine) && editor.topLine > 0) {
    --editor.topLine;
    editor.fullRedraw = true;
  }
  removeReplyText(editor.cursor - 1, 1);
  --editor.cursor;
}

void tabKey() {
  deleteBlock();
  if (currentReply.lastLine >= kLastReplyLine) {
    maximumLineReached();
    return;
  }
  // Blanks up to the next tab stop, at least one: with a tab width of 8, column 10 gets 6 and
  // column 16 gets a full 8.
  const std::int32_t n = kEditorTabWidth - editor.cursorColumn % kEditorTabWidth;
  if (insertWhole(editor.cursor, std::string(static_cast<std::size_t>(n), ' '))) editor.cursor += n;
}

// Strips the line's outer blanks, pads it on the left and replaces the old bytes. The result ends
// in a CR even if the line had none, and the cursor moves behind it to the next line.
void centreLine() {
  // The empty line after a final CR starts and ends at the end of the text.
  const std::int32_t row = editor.cursorRow;
  const std::int32_t start = row > currentReply.lastLine ? currentReply.textLength : lineStart(row);
  const std::int32_t end = lineEnd(row);
  std::string old = replyTextBytes(start, end);
  std::string line = old;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::size_t first = line.find_first_not_of(' ');
  line = first == std::string::npos ? std::string() : line.substr(first, line.find_last_not_of(' ') - first + 1);
  // For a line width of 80, "Hello" gets (80 - 5 - 2) / 2 = 36 blanks. A line too long for the
  // width gives a negative number and is left without padding.
  const int pad = std::max((kReplyLineWidth - static_cast<int>(line.size()) - 2) / 2, 0);
  const std::string centred = std::string(static_cast<std::size_t>(pad), ' ') + line + "\r";
  removeReplyText(start, end - start);
  if (!insertWhole(start, centred)) {
    // The old bytes are already out of the text, so a refused insertion has to put them back.
    insertReplyText(start, old, editor.cursorRow);
    return;
  }
  editor.cursor = start + static_cast<std::int32_t>(centred.size());
  editor.fullRedraw = true;
}

// Ctrl+Enter: the line breaks inside paragraphs become blanks; blank and
// indented lines keep theirs.
// The text never grows: each CR gives way to one blank at most.
void joinParagraphLines() {
  showStatus(32, "Stripping Carriage Returns...", "");
  const std::string text = replyTextBytes(0, currentReply.textLength);
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lineBreak = text[i] == '\r';
    const bool nextEndsOrIndents = i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == ' ');
    if (lineBreak && nextEndsOrIndents) {
      // Copies the CR together with the byte after it; the extra increment skips that byte, so the
      // second CR of a pair is not taken for a line break of its own.
      joined += text.substr(i++, 2);
    } else if (lineBreak) {
      // A line that already ended in a blank gets no second one.
      if (joined.empty() || joined.back() != ' ') joined += ' ';
    } else {
      joined += text[i];
    }
  }
  setReplyText(joined);
  wrapReplyText();
  copyRect(1, 0, kShownArea);
}

// The block is replaced by what is typed, so it goes before the limit is checked: deleting it may
// free the lines needed.
void typeCharacter(int ch) {
  deleteBlock();
  if (currentReply.lastLine >= kLastReplyLine) {
    maximumLineReached();
  } else if (ch == kCharSpace && input.ctrlFlag) {
    centreLine();
  } else if (insertWhole(editor.cursor, std::string(1, static_cast<char>(ch)))) {
    ++editor.cursor;
  }
}

// Bytes a board would misread are never typed into a reply: Escape starts a
// colour sequence there, 0x1A is DOS's end of file and cuts the message,
// and a NUL ends the text for many readers.
constexpr int kCharNul = 0;
constexpr int kCharDosEndOfFile = 26;

void characterKey(int ch) {
  switch (ch) {
    case kCharNul:
    case kCharDosEndOfFile:
    case kCharEscape: break;
    case kCharBackspace: backspaceKey(); break;
    case kCharTab: tabKey(); break;
    case kCharLineFeed:
      deleteBlock();
      joinParagraphLines();
      editor.cursor = 0;
      // The offsets of a block belong to the text as it was before the joining.
      editor.blockStart = editor.blockEnd = -1;
      editor.fullRedraw = true;
      break;
    case kCharCut:
      // The copy must come first, while the block's bytes are still in the text.
      copyBlock();
      deleteBlock();
      editor.fullRedraw = true;
      break;
    case kCharCopy: copyBlock(); break;
    case kCharPaste:
      pasteClipboard();
      editor.fullRedraw = true;
      break;
    default: typeCharacter(ch); break;
  }
}

// The cursor's line in view after a key.
void bringCursorIntoView() {
  if (editor.cursorRow < editor.topLine) {
    editor.topLine = editor.cursorRow;
  } else if (editor.cursorRow > editor.topLine + kEditorVisibleLines - 1) {
    editor.topLine = editor.cursorRow - (kEditorVisibleLines - 1);
  }
}

// --- the header ----------------------------------------------------------------

// Asks for a header value in a field of 50 pre-filled with it; the third
// button, when there is one, sets its own value.
void askHeaderValue(const char* question, const char* buttons, std::string& value, const char* third) {
  const std::string shownValue = value.substr(0, kListSlotSize - 1);
  setPromptField(0, shownValue);
  // Stands for Cancel, the second button, which leaves the value alone.
  int result = 2;
  promptBox(question, "", 1, buttons, 50, result, PromptKeepValues);
  const std::string entered = promptField(0);
  // OK without a change keeps a value longer than the field.
  if (result == 1 && entered != shownValue) value = entered;
  if (result == 3 && third) value = third;
}

// A click on one of the header's zones; false when there was none.
bool headerClick() {
  CurrentReply& r = currentReply;
  if (mouseIn(kAreaZone)) {
    chooseReplyArea(r.areaNumber, editor.areaName);
  } else if (mouseIn(kFromZone)) {
    askHeaderValue("Who is this message from?", "OK|Cancel", r.from, nullptr);
  } else if (mouseIn(kToZone)) {
    askHeaderValue("Who is this message to?", "OK|Cancel|All", r.to, "All");
  } else if (mouseIn(kSubjectZone)) {
    askHeaderValue("What is the subject of this message?", "OK|Cancel|Misc", r.subject, "Miscellaneous");
  } else if (mouseIn(kPrivacyZone)) {
    r.flags ^= kReplyPrivate;
  } else {
    return false;
  }
  // Waits out the click, so that a button still held does not act again in the next round; a
  // second pass over the privacy zone would switch it straight back.
  waitForRelease();
  wrapReplyText(editor.cursorRow);
  drawEditorScreen();
  return true;
}

// Compared by content: a letter typed and rubbed out again is no change,
// and neither is a moved cursor or a marked block.
bool replyChanged() {
  const CurrentReply& r = currentReply;
  const CurrentReply& o = editor.opened;
  return r.flags != o.flags || r.areaNumber != o.areaNumber || r.to != o.to || r.from != o.from ||
         r.subject != o.subject || replyTextBytes(0, r.textLength) != editor.openedText;
}

// A changed reply is given up only on the user's word; a window closed at
// the question leaves it to the editor's end, which keeps it.
void abortReply(int& result) {
  if (!replyChanged()) {
    result = EditorAbort;
    return;
  }
  // "No" is the preset answer; only 2, "Yes", gives the reply up. Otherwise result stays
  // EditorClosed and editing goes on.
  int answer = 1;
  promptBox("Abandon this reply?", "", 1, "No|Yes", 0, answer);
  if (!input.quitRequested && answer == 2) result = EditorAbort;
}

// The buttons of the editor; false when none was chosen.
bool editorButton(int& result) {
  if (buttonActivated(kQuote.area, kQuote.caption)) {
    if (messageBase.messageList.empty()) {
      promptOk("No Messages to Quote From?");
    } else {
      quoteMenu();
    }
  } else if (buttonActivated(kMerge.area, kMerge.caption)) {
    mergeTextFile();
  } else if (buttonActivated(kExport.area, kExport.caption)) {
    if (currentReply.textLength == 0) {
      promptOk("No Text to Save?");
    } else {
      exportTextFile();
    }
  } else if (buttonActivated(kPrint.area, kPrint.caption)) {
    if (currentReply.textLength == 0) {
      promptOk("No Text to Print?");
    } else {
      printLines(currentReply.lastLine + 1, replyLine);
    }
  } else if (buttonActivated(kAbort.area, kAbort.caption)) {
    abortReply(result);
    // A declined Abort falls through to the redraw below, which clears away the question.
    if (result != EditorClosed) return true;
  } else if (buttonActivated(kSend.area, kSend.caption)) {
    result = EditorSend;
    return true;
  } else {
    return false;
  }
  // Quoting and merging may have changed the text and the cursor, so the row is found again before
  // the view is scrolled to it and drawn.
  locateCursor();
  bringCursorIntoView();
  drawEditorScreen();
  return true;
}

}  // namespace

void allocEditorBlocks() {
  allocBlock(editorBlocks.editorText, kEditorTextSize);
  allocBlock(editorBlocks.editorLines, kEditorLinesSize);
}

void freeEditorBlocks() {
  freeBlock(editorBlocks.editorText);
  freeBlock(editorBlocks.editorLines);
}

void notAvailableYet(const std::string& what) { promptOk(what + " is not available yet."); }

void maximumLineReached() { promptOk("You have reached the maximum line"); }

// Clamps the cursor and finds the last line that starts at or before it. It reads the line starts,
// so after an edit the text must be wrapped first.
void locateCursor() {
  const CurrentReply& r = currentReply;
  editor.cursor = std::clamp(editor.cursor, 0, r.textLength);
  std::int32_t row = 0;
  while (row < r.lastLine && lineStart(row + 1) <= editor.cursor) ++row;
  editor.cursorRow = row;
  editor.cursorColumn = editor.cursor - lineStart(row);
  // Behind a final CR the cursor belongs on the empty line that follows, which lastLine does not
  // count. For "ab\r" with the cursor at 3, the search gives row 0, column 3; this turns it into
  // row 1, column 0.
  if (editor.cursor == r.textLength && r.textLength > 0 && replyTextByte(r.textLength - 1) == '\r' &&
      lineStart(row + 1) == r.textLength) {
    editor.cursorRow = row + 1;
    editor.cursorColumn = 0;
  }
}

void drawEditorLine(std::int32_t n) {
  if (n < editor.topLine || n >= editor.topLine + kEditorVisibleLines) return;
  const int y = kEditorTextTop + 16 * (n - editor.topLine);
  const std::string line = shown(replyLine(n));
  drawText(0, y, Block1, kReplyLineWidth, line);
  const std::int32_t start = lineStart(n);
  if (hasBlock() && n <= currentReply.lastLine) {
    const std::int32_t from = std::max(editor.blockStart, start);
    // blockEnd is itself part of the block, hence the + 1. On a line starting at 100, a block from
    // 105 to 109 gives 105 and 110: five inverse cells from x 40. Lines outside the block end with
    // from not below to and draw nothing.
    const std::int32_t to = std::min(editor.blockEnd + 1, start + static_cast<std::int32_t>(line.size()));
    if (from < to) drawText(8 * (from - start), y, Block1Inverse, to - from, line.substr(from - start, to - from));
  }
  // Drawn after the block, so the cursor stays visible inside it. Past the line's last byte it is
  // an inverse blank.
  if (n == editor.cursorRow && editor.cursorColumn < kReplyLineWidth) {
    const auto column = static_cast<std::size_t>(editor.cursorColumn);
    drawText(8 * editor.cursorColumn, y, Block2Inverse, 1, column < line.size() ? line.substr(column, 1) : " ");
  }
}

void drawEditorLines() {
  for (std::int32_t n = editor.topLine; n < editor.topLine + kEditorVisibleLines; ++n) drawEditorLine(n);
}

// Copies only the parts a key can alter, the text band and the two position values; the header and
// buttons on page 0 stay as they are.
void showEditorText() {
  drawEditorLines();
  drawPosition();
  copyRect(1, 0, kTextBand);
  copyRect(1, 0, kPositionValues);
}

void drawEditorScreen() {
  setDrawPage(1);
  clearPage();
  drawHeader();
  drawPosition();
  drawEditorLines();
  setScreenTitle(" - Reply Editor");
  copyRect(1, 0, kShownArea);
}

void editorKey() {
  if (input.keyCode == 0 && input.keyChar == 0) return;
  editor.fullRedraw = editor.movedOnly = editor.extending = false;
  const std::int32_t old = editor.cursor;
  if (moveKey(input.keyCode, input.ctrlFlag != 0)) {
    // The selection is updated from the old and the new cursor, so the new one has to be a valid
    // offset by then.
    editor.cursor = std::clamp(editor.cursor, 0, currentReply.textLength);
    updateSelection(old, false);
  } else if (input.keyCode == KeyDelete) {
    deleteKey();
  } else if (input.keyChar != 0) {
    characterKey(input.keyChar);
  } else {
    // A key with no meaning here leaves the text, the view and the screen alone.
    return;
  }
  // Both flags were cleared at the start of the key. Wrapping is skipped just for a plain
  // movement, which leaves the text as it was; anything else is wrapped before locateCursor reads
  // the line starts.
  if (!editor.movedOnly || editor.extending) wrapReplyText(editor.cursorRow);
  locateCursor();
  bringCursorIntoView();
  showEditorText();
}

void replyEditor(int& result, EditorOpening opening) {
  result = EditorClosed;
  enterReplyAreas(currentReply.areaNumber, editor.areaName);
  // With another opening, the copies from the earlier one stay, so replyChanged goes on comparing
  // with the reply as it was first opened.
  if (opening == EditorOpensReply) {
    editor.opened = currentReply;
    editor.openedText = replyTextBytes(0, currentReply.textLength);
  }
  // Offsets left from an earlier session would point into a different text.
  editor.blockStart = editor.blockEnd = -1;
  editor.topLine = 0;
  editor.cursor = 0;
  resetQuoteView();
  wrapReplyText();
  locateCursor();
  drawEditorScreen();
  // The click that opened the editor must not also press something in it.
  waitForRelease();
  constexpr Rect kTextArea{0, kEditorTextTop, 640, 459};
  while (result == EditorClosed && !input.quitRequested) {
    pollInput(false);
    helpHook("- Reply Editor");
    // A handled click starts a new round with fresh input, so the same event does not reach the
    // text as well.
    if (editorButton(result) || headerClick()) continue;
    if ((input.mouseButtons & kMouseRight) && kTextArea.contains(input.mouseX, input.mouseY)) {
      editOperations();
      waitForRelease();
      wrapReplyText(editor.cursorRow);
      locateCursor();
      drawEditorScreen();
      continue;
    }
    editorKey();
    editorMouse();
  }
  // Whatever was open when the window closed (the text, a header prompt,
  // the area index, a file selector, a question), a changed reply is kept
  // as it stands, so nothing typed is lost.
  if (result == EditorClosed && input.quitRequested && replyChanged()) result = EditorKeep;
  // Undoes enterReplyAreas. The loop has no other way out, so the reading list comes back however
  // the editor ended.
  leaveReplyAreas();
}

}  // namespace kestrune
