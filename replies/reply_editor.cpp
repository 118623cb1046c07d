#include "replies/reply_editor.h"

#include "replies/reply_store.h"

namespace kestrune {

EditorBlocks editorBlocks;

namespace {

constexpr int kEditorTextSize = kReplyTextSize;
constexpr int kEditorLinesSize = kLineIndexEntries * 4;

}  // namespace

void allocEditorBlocks() {
  allocBlock(editorBlocks.editorText, kEditorTextSize);
  allocBlock(editorBlocks.editorLines, kEditorLinesSize);
}

void freeEditorBlocks() {
  freeBlock(editorBlocks.editorText);
  freeBlock(editorBlocks.editorLines);
}

}  // namespace kestrune
