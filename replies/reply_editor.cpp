#include "replies/reply_editor.h"

namespace kestrune {

EditorBlocks editorBlocks;

namespace {

constexpr int kEditorTextSize = 41000;
constexpr int kEditorLinesSize = 2000;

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
