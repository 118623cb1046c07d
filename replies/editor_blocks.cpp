/*
 * Marks a stretch of the reply and moves text between the reply and the clipboard. The block is a
 * pair of text positions in the shared editor state, both ends included, and both -1 when nothing
 * is marked. A mouse press places the cursor, then followDrag runs dragStep at each poll, which
 * moves the cursor and stretches the block through updateSelection. Code that sets the cursor
 * calls locateCursor before showEditorText draws.
 */
#include "replies/editor_blocks.h"

#include <algorithm>

#include "platform/window.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/rect.h"

namespace kestrune {

namespace {

constexpr Rect kTextArea{0, kEditorTextTop, 640, 459};
constexpr std::uint32_t kClickMs = 200;
// A drag past the top or bottom scrolls a line at this pace.
constexpr int kDragScrollMs = 35;

void noBlock() { editor.blockStart = editor.blockEnd = -1; }

// The cursor for a click or drag at the pointer on row r.
std::int32_t cursorAt(std::int32_t r) {
  const std::int32_t column = std::max(input.mouseX / 8, 0);
  const std::int32_t start = lineStart(r);
  // The furthest position is the line's last byte: for a line from 40 with the next at 50, column
  // 5 gives 45 and column 30 is held to 49.
  std::int32_t limit = lineStart(r + 1) - 1;
  // The last line's end is the end of the text unless a CR closes it.
  if (r >= currentReply.lastLine && replyTextByte(currentReply.textLength - 1) != '\r') {
    limit = currentReply.textLength;
  }
  return std::clamp(start + column, start, std::max(limit, start));
}

std::int32_t pointerRow() {
  const std::int32_t y = input.mouseY - kEditorTextTop;
  // Division would round a small negative y to row 0, so a pointer above the text is set to -1.
  // One row outside the window is let through on purpose: dragStep scrolls on it.
  const std::int32_t r = editor.topLine + (y >= 0 ? y / 16 : -1);
  return std::max(std::min({r, editor.topLine + kEditorVisibleLines, currentReply.lastLine}),
                  std::max(editor.topLine - 1, 0));
}

void dragStep() {
  const std::int32_t old = editor.cursor;
  std::int32_t r = pointerRow();
  if (r < editor.topLine) {
    if (editor.topLine >= 1) --editor.topLine;
    r = editor.topLine;
    pause(kDragScrollMs);
  } else if (r > editor.topLine + kEditorVisibleLines - 1) {
    if (editor.topLine < currentReply.lastLine - (kEditorVisibleLines - 1)) ++editor.topLine;
    r = editor.topLine + kEditorVisibleLines - 1;
    pause(kDragScrollMs);
  }
  editor.cursor = cursorAt(r);
  locateCursor();
  updateSelection(old, true);
  showEditorText();
}

}  // namespace

bool hasBlock() { return editor.blockStart >= 0 && editor.blockEnd >= editor.blockStart; }

// The end where the cursor stood moves and the other stays. With 10 to 20 marked, going from 20 to
// 5 sets the end to 5, and the swap makes it 5 to 10. If old is at neither end, the block keeps
// its bounds.
void updateSelection(std::int32_t old, bool force) {
  if (input.shiftFlag || force) {
    if (!hasBlock()) {
      editor.blockStart = std::min(old, editor.cursor);
      editor.blockEnd = std::max(old, editor.cursor);
    } else if (old == editor.blockEnd) {
      editor.blockEnd = editor.cursor;
    } else if (old == editor.blockStart) {
      editor.blockStart = editor.cursor;
    }
    if (editor.blockStart > editor.blockEnd) std::swap(editor.blockStart, editor.blockEnd);
    editor.extending = true;
  } else {
    clearSelection();
  }
  editor.movedOnly = true;
}

void clearSelection() {
  if (hasBlock()) editor.fullRedraw = true;
  noBlock();
}

void deleteBlock() {
  if (!hasBlock()) return;
  // Both ends are included, hence the + 1: a block from 10 to 14 removes 5 bytes.
  removeReplyText(editor.blockStart, editor.blockEnd - editor.blockStart + 1);
  editor.cursor = std::min(editor.blockStart, currentReply.textLength);
  noBlock();
  editor.fullRedraw = true;
}

void copyBlock() {
  if (!hasBlock()) {
    promptOk("No text selected");
    return;
  }
  // Only bytes of the text: a block may reach the position after its end.
  const std::string bytes = replyTextBytes(editor.blockStart, editor.blockEnd + 1);
  std::string lines;
  for (char c : bytes) {
    lines += c;
    if (c == '\r') lines += '\n';
  }
  platform::setClipboardText(lines);
}

void insertAtCursor(std::string bytes, std::int32_t room) {
  const auto wanted = static_cast<std::int32_t>(bytes.size());
  // wanted keeps the size from before this cut, so the message comes whether room or the line
  // limit shortened the text. A negative room inserts nothing.
  bytes.resize(static_cast<std::size_t>(std::clamp(room, 0, wanted)));
  const std::int32_t inserted = insertReplyText(editor.cursor, bytes, editor.cursorRow);
  locateCursor();
  if (inserted < wanted) maximumLineReached();
}

void pasteClipboard() {
  if (currentReply.lastLine >= kLastReplyLine) {
    maximumLineReached();
    return;
  }
  std::string text;
  if (!platform::clipboardText(text) || text.empty()) {
    promptOk("No text on the clipboard!");
    return;
  }
  // The marked text stays in the reply and only loses its marking, since the insertion can shift
  // the positions the block refers to.
  noBlock();
  text = text.substr(0, text.find('\0'));
  insertAtCursor(paragraphsOf(text), kReplyTextSize);
}

void editorMouse() {
  if (!(input.mouseButtons & kMouseLeft) || !kTextArea.contains(input.mouseX, input.mouseY)) return;
  // Taken before the redraw, so the click time runs from the press.
  const std::uint32_t t0 = platform::ticks();
  clearSelection();
  editor.cursor = cursorAt(pointerRow());
  locateCursor();
  showEditorText();
  followDrag(t0, dragStep);
}

bool followDrag(std::uint32_t t0, void (*step)()) {
  while (input.mouseButtons && platform::ticks() - t0 <= kClickMs && !input.quitRequested) pollInput(false);
  if (!input.mouseButtons) return false;
  platform::captureMouse(true);
  while (input.mouseButtons && !input.quitRequested) {
    step();
    pollInput(false);
  }
  platform::captureMouse(false);
  return true;
}

void editOperations() {
  int result = 0;
  if (!hasBlock()) {
    result = 2;
    promptBox("Edit Operations", "", 2, "Paste|Cancel", 0, result);
    if (result == 1) pasteClipboard();
    return;
  }
  result = 4;
  promptBox("Edit Operations", "", 0, "Cut|Copy|Delete|Cancel", 0, result);
  // Cut does both steps, and the copy must come first because deleteBlock removes the marking that
  // copyBlock needs.
  if (result == 1 || result == 2) copyBlock();
  if (result == 1 || result == 3) deleteBlock();
}

}  // namespace kestrune
