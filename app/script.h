// The scripted mode: a script drives the real program on the headless
// backend with keys, clicks and waits, and checks what the window shows.
#pragma once

#include <string>
#include <vector>

namespace kestrune {

// Reads and checks a script; prints "FILE:LINE: message" and returns false
// on a script error.
bool loadScript(const std::string& hostPath);
// Feeds the loaded script to the headless backend while the program runs.
void startScript();
// After the program ended: 0 all held, 1 an expect failed or was never
// reached, 2 a line could not be carried out (a file it cannot write).
int finishScript();

// Code page 437 text in the notation of script texts, so that a recognised
// text can be pasted into an expect line: UTF-8, the icon glyphs 1-31 and 127
// as \xNN, and a backslash doubled where it would otherwise start an escape.
std::string scriptNotation(const std::string& cp437);

struct TextRun {
  int x, y;
  std::string text;  // code page 437
};
// The text the window shows, recognised from the built-in font: runs of
// glyphs 8 pixels apart on one row, with at most two blank cells inside.
std::vector<TextRun> recogniseWindowText();

}  // namespace kestrune
