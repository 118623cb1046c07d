// The reply editor's memory: the text being written and its line index,
// held for the whole run so that opening the editor never has to allocate.
#pragma once

#include "screen/memblock.h"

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

}  // namespace kestrune
