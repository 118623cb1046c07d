// The reply editor: the full-screen editor of the current reply's text and
// header, with the memory that holds the text being written and its line
// index for the whole run, so that opening the editor never has to allocate.
#pragma once

#include <cstdint>
#include <string>

#include "core/memblock.h"
#include "replies/reply_store.h"

namespace kestrune {

struct EditorBlocks {
  MemBlock editorText;   // 41000: the reply's text, CR ending each paragraph
  MemBlock editorLines;  // 2008: the line index the wrap builds, 502 offsets
};

extern EditorBlocks editorBlocks;

// Start-up allocates them right after the text screen's blocks; shutdown
// frees them.
void allocEditorBlocks();
void freeEditorBlocks();

// What one run of the editor keeps besides the reply itself.
struct EditorState {
  std::int32_t cursor = 0;  // byte offset where the next character goes in
  std::int32_t cursorRow = 0, cursorColumn = 0;
  std::int32_t topLine = 0;  // the display line in the first row
  std::int32_t blockStart = -1, blockEnd = -1;  // both included; -1 for none
  bool extending = false;   // the key extended the block
  bool fullRedraw = false;  // every visible line is to be drawn again
  bool movedOnly = false;   // the key only moved the cursor
  std::string areaName;
  // The reply as the editor opened it, header and text: Abort asks before
  // it gives up a reply that differs from it.
  CurrentReply opened;
  std::string openedText;
};

extern EditorState editor;

// EditorKeep: the window was closed while the editor held a changed reply;
// the caller stores the reply as it stands.
enum EditorResult { EditorClosed = 0, EditorSend = 1, EditorAbort = 2, EditorKeep = 3 };

// A reply that comes back to the editor after its save failed is still
// unsaved: Abort compares it with the reply as it was first opened.
enum EditorOpening { EditorOpensReply, EditorReopensUnsaved };

// Text area: 23 lines of 16 pixels from y 91.
constexpr int kEditorTextTop = 91;
constexpr int kEditorVisibleLines = 23;
constexpr int kEditorTabWidth = 5;

// Runs the editor on the current reply; result: EditorSend, EditorAbort, or,
// when the program is closing, EditorKeep for a changed reply and
// EditorClosed for an unchanged one.
void replyEditor(int& result, EditorOpening opening = EditorOpensReply);
void drawEditorScreen();
void drawEditorLines();
void drawEditorLine(std::int32_t n);
// cursorRow and cursorColumn from cursor.
void locateCursor();
// Applies the key of the input state to the text and the screen.
void editorKey();
// Shows "You have reached the maximum line".
void maximumLineReached();
// Says that a part of the reader ("Quoting") is not there yet.
void notAvailableYet(const std::string& what);
// Puts the text area and the position values on the window.
void showEditorText();

}  // namespace kestrune
