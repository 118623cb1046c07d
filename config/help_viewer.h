// The help viewer, opened from every screen by F1: the help text beside the
// program (k_reader.txt in C:\), shown on page 3 with paging, search, a
// block marked with the mouse and printing.
#pragma once

#include <string>

namespace kestrune {

// Called by every screen once per pass, right after its input poll. When F1
// was pressed on a screen drawn on page 1, runs the viewer at the first
// place the topic occurs and returns once it is closed, with the page, the
// window and its title as they were.
void helpHook(const std::string& topic);

}  // namespace kestrune
