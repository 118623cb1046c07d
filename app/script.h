// The scripted mode: a script drives the real program on the headless
// backend with keys, clicks and waits, and checks what the window shows.
#pragma once

#include <string>
#include <vector>

namespace kr {

// Reads and checks a script; prints "FILE:LINE: message" and returns false
// on a script error.
bool loadScript(const std::string& hostPath);
// Feeds the loaded script to the headless backend while the program runs.
void startScript();
// After the program ended: 0 all held, 1 an expect failed or was never reached.
int finishScript();

struct TextRun {
  int x, y;
  std::string text;  // code page 437
};
// The text the window shows, recognised from the built-in font.
std::vector<TextRun> recogniseWindowText();

}  // namespace kr
