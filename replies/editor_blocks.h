// The reply editor's marked block and what moves text in and out of the
// reply: marking with Shift and the movement keys or by dragging the mouse,
// the Edit Operations menu, cut, copy, delete and paste through the
// desktop's clipboard, merging a text file and exporting the text to one.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// After the cursor moved from old: with Shift (or force) the block grows or
// shrinks with it, otherwise it goes.
void updateSelection(std::int32_t old, bool force);
void clearSelection();
bool hasBlock();
void deleteBlock();
// The marked bytes onto the clipboard, paragraphs ending in CR LF; the block
// stays marked.
void copyBlock();
// The clipboard's text at the cursor, cut where it would pass the last line.
void pasteClipboard();
// The left mouse button in the text area: a click places the cursor, a drag
// marks a block and scrolls at the edges.
void editorMouse();
// After a press at t0: false when the button is let go within a click's
// time; otherwise step runs at every poll until it is let go, the mouse
// captured meanwhile.
bool followDrag(std::uint32_t t0, void (*step)());
// The right mouse button's menu.
void editOperations();
// "Merge" and "Export".
void mergeTextFile();
void exportTextFile();

// Text from a file or the clipboard inserted at the cursor: at most room
// bytes, and no further than the last line; the maximum-line message when
// any of it was cut.
void insertAtCursor(std::string bytes, std::int32_t room);

}  // namespace kestrune
