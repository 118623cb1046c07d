/*
 * Shows the help file in a modal viewer when a screen passes its topic to helpHook and F1 was
 * pressed. runHelpViewer loads the file into a table of fixed-size line slots, searches it for the
 * topic to choose the first page, then polls and applies input until Exit or a closed window. The
 * state lives in the one help object, where top is the line in the first row and drives drawing,
 * searching and scrolling alike. Everything is drawn on page 3 and copied to the window, so the
 * calling screen's page stays intact and is copied back at the end.
 */
#include "config/help_viewer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "config/directories.h"
#include "core/memblock.h"
#include "packets/textutil.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "reading/printing.h"
#include "screen/buttons.h"
#include "screen/identity.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

// The line table: one slot a line, a length byte and up to 81 characters.
// A text of more lines keeps its first kMaxLines.
constexpr std::int32_t kSlotSize = 82;
// The table takes 82 * 1000 = 82 000 bytes while loading and is cut to the lines read afterwards.
constexpr std::int32_t kMaxLines = 1000;
constexpr int kMaxLineLength = kSlotSize - 1;

constexpr int kHelpPage = 3;
constexpr int kRows = 23;
// A slot can hold one character more than the 80 cells shown; searchHelpText and the printing
// still use it.
constexpr int kColumns = 80;
constexpr int kRowHeight = 16;
constexpr int kTextTop = 91;
constexpr Rect kTextArea{0, kTextTop, 640, kShownHeight};
// The rows that one row's scroll moves: 22 of the 23.
constexpr int kMovedHeight = (kRows - 1) * kRowHeight;
constexpr Rect kHeaderPanel{0, 0, 460, 91};
constexpr Rect kHelpButton{460, 0, 550, 30};
constexpr Rect kFindButton{460, 30, 550, 60};
constexpr Rect kNextButton{550, 30, 640, 60};
constexpr Rect kPrintButton{460, 60, 550, 91};
constexpr Rect kExitButton{550, 60, 640, 91};
constexpr std::size_t kTitleLength = 79;
constexpr int kSearchFieldWidth = 30;
constexpr const char* kReleaseDate = "January 2027";
constexpr const char* kNoMoreMatches = "No More Matches Found!";
constexpr const char* kOwnTopic = "The Help System";

struct HelpViewer {
  std::int32_t textLength = 0;  // 0: no help text to show
  // Index of the last line, not a count: -1 means no lines, and 100 lines give 99.
  std::int32_t lastLine = -1;
  std::int32_t top = 0;
  std::int32_t blockStart = -1, blockEnd = -1;  // inclusive; -1 when not set
  std::string searchText;
  MemBlock table;
};

HelpViewer help;
// No second viewer opens over the first.
bool helpOpen = false;

// textLength is set once the file has been opened, so a file that is absent, empty or cannot be
// opened counts as no text.
bool textAvailable() { return help.textLength >= 1; }

std::string helpFilePath() { return programDirectory + kHelpFileName; }

void loadHelpText() {
  help.textLength = 0;
  help.lastLine = -1;
  const std::string path = helpFilePath();
  const std::int64_t length = platform::fileLength(path);
  if (length <= 0) return;
  platform::FileChannel channel;
  if (!channel.openInput(path)) return;
  help.textLength = static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));
  allocBlock(help.table, kSlotSize * kMaxLines);
  std::string line;
  // The length is above 0 here, so there is a first line to read. lastLine is raised before the
  // slot is written: the last pass allowed starts at 998, fills slot 999 and stops.
  do {
    readLine(channel, line, false, true, kMaxLineLength);
    ++help.lastLine;
    // The cut keeps a line inside its own slot; a longer one would run into the next.
    putString(help.table, kSlotSize * help.lastLine, line.substr(0, kMaxLineLength));
  } while (channel.position() < length && help.lastLine < kMaxLines - 1);
  channel.close();
  // Index of the last line plus one slot: with lastLine 499 that is 500 slots, 41 000 bytes.
  resizeBlock(help.table, kSlotSize * help.lastLine + kSlotSize);
}

// A line outside the text reads as empty, so callers can draw the rows below a short text without
// a check of their own.
std::string helpLine(std::int32_t line) {
  if (!textAvailable() || line < 0 || line > help.lastLine) return {};
  return getString(help.table, kSlotSize * line);
}

bool lineMarked(std::int32_t line) {
  return help.blockStart != -1 && help.blockStart <= line && line <= help.blockEnd;
}

// The 1-based place of the search text in text from position from + 1, 0
// when it is not there; an empty search text is never found.
std::size_t findSearchText(const std::string& text, std::size_t from) {
  if (help.searchText.empty()) return 0;
  // Both sides are put in upper case, so the case of the topic or of typed text does not matter.
  const std::size_t at = upperText(text).find(upperText(help.searchText), from);
  return at == std::string::npos ? 0 : at + 1;
}

// Only the rows of the text area are drawn, and only their 80 cells.
void drawHelpLine(std::int32_t line) {
  const std::int32_t row = line - help.top;
  if (row < 0 || row >= kRows) return;
  const std::string text = helpLine(line).substr(0, kColumns);
  const int y = kTextTop + kRowHeight * row;
  drawText(0, y, lineMarked(line) ? Block2Inverse : Block1, kColumns, text);
  const std::size_t n = help.searchText.size();
  // The 1-based place of one match is the 0-based position just after its first character, so the
  // next search starts there and overlapping matches are lit too: "aa" in "aaa" is found at 1 and
  // 2.
  for (std::size_t p = findSearchText(text, 0); p != 0; p = findSearchText(text, p)) {
    const std::size_t cells = std::min(n, text.size() - (p - 1));
    drawText(8 * static_cast<int>(p - 1), y, Highlight, static_cast<int>(cells), text.substr(p - 1, cells));
  }
}

// Redraws all 23 rows from top and copies the whole shown area, header and buttons included.
void showHelpPage() {
  for (int r = 0; r < kRows; ++r) drawHelpLine(help.top + r);
  copyRect(kHelpPage, 0, kShownArea);
}

// The top that puts the last line in the bottom row: lastLine 99 gives 77, and rows 77 to 99 fill
// the page. A text shorter than a page gives 0.
std::int32_t lastTop() { return std::max(0, help.lastLine - (kRows - 1)); }

void noMoreMatches() {
  int result = 0;
  promptBox(kNoMoreMatches, "", 1, "OK", 0, result);
}

// Searches downwards from help.top, so callers set top first: Find and Help to 0, Next a page
// further on.
void searchHelpText() {
  if (help.searchText.empty() || !textAvailable()) {
    showHelpPage();
    return;
  }
  if (help.top >= help.lastLine - (kRows - 1)) {
    noMoreMatches();
    // Next may have pushed top past the last full page; this brings it back.
    help.top = lastTop();
    showHelpPage();
    return;
  }
  std::int32_t i = help.top;
  while (i < help.lastLine && findSearchText(helpLine(i), 0) == 0) ++i;
  // The loop stops at lastLine without testing it, so that line is tested here.
  const bool matched = findSearchText(helpLine(i), 0) != 0;
  if (i > help.top + kRows - 1) help.top = std::min(i, help.lastLine - (kRows - 1));
  if (!matched) noMoreMatches();
  showHelpPage();
}

void askSearchText() {
  int result = 0;
  promptBox("Enter Search String", "", 1, "OK", kSearchFieldWidth, result);
  // An empty answer is allowed; searchHelpText then just redraws the page.
  help.searchText = promptField(0);
}

// The printer's pages: a new one before a line that would come within three
// lines of the bottom.
void printHelpText(std::int32_t first, std::int32_t last) {
  bool ok = false;
  beginPrint("Help Text", ok);
  // The dialog may have drawn elsewhere; the viewer goes on on its own page.
  setDrawPage(kHelpPage);
  if (!ok) return;
  std::int32_t y = 0;
  for (std::int32_t i = first; i <= last; ++i) {
    // With a page height of 3000 and a line height of 50 the limit is 2850: a line at 2850 is
    // still printed, one at 2900 starts a new page.
    if (y > printJob.pageHeight - 3 * printJob.lineHeight) {
      newPrintPage();
      y = 0;
    }
    printTextAt(y, helpLine(i));
    y += printJob.lineHeight;
  }
  endPrint();
  setDrawPage(kHelpPage);
  copyRect(kHelpPage, 0, kShownArea);
}

void printChosenRange() {
  // The whole text, unless a block is marked and chosen below.
  std::int32_t first = 0, last = help.lastLine;
  if (help.blockStart != -1) {
    // Closing the window mid-question prints nothing.
    int result = 0;
    promptBox("Print entire text|or just the marked block?", "", 2, "All|Block", 0, result);
    if (input.quitRequested || (result != 1 && result != 2)) return;
    if (result == 2) {
      first = help.blockStart;
      last = help.blockEnd;
    }
  }
  printHelpText(first, last);
}

// The line under the mouse, held to the text: a click below the last line
// marks the last line.
std::int32_t lineAtMouse() {
  const std::int32_t line = help.top + (input.mouseY - kTextTop) / kRowHeight;
  return std::clamp(line, 0, std::max(help.lastLine, 0));
}

// Keeps blockStart at or before blockEnd, with both set or neither. The first mark sets both to
// its line. With 10 to 20 marked, a new start at 30 gives 30 to 30, and a new end at 5 gives 5 to
// 5.
void markBlock(bool start) {
  const std::int32_t line = lineAtMouse();
  if (start) {
    help.blockStart = line;
    if (help.blockEnd == -1 || help.blockEnd < help.blockStart) help.blockEnd = help.blockStart;
  } else {
    help.blockEnd = line;
    if (help.blockStart == -1 || help.blockEnd < help.blockStart) help.blockStart = help.blockEnd;
  }
  showHelpPage();
  // If Ctrl were let go before the button, the next pass would take the held button for a plain
  // click and scroll.
  waitForRelease();
}

// One row's scroll: 22 rows move inside the page, one row is drawn anew and
// only the text area goes to the window.
void scrollHelp(int step) {
  if (step < 0) {
    if (help.top < 1) return;
    --help.top;
    moveRect({0, kTextTop, 640, kTextTop + kMovedHeight}, kRowHeight);
    drawHelpLine(help.top);
  } else {
    if (help.top >= help.lastLine - (kRows - 1)) return;
    ++help.top;
    moveRect({0, kTextTop + kRowHeight, 640, kTextTop + kRowHeight + kMovedHeight}, -kRowHeight);
    drawHelpLine(help.top + kRows - 1);
  }
  copyRect(kHelpPage, 0, {0, kTextTop, 640, kTextTop + kRows * kRowHeight});
}

bool mouseInText(int buttons) {
  return mouseIn(kTextArea) && input.mouseButtons == buttons;
}

// One pass's input; false once the viewer is to close.
bool applyHelpInput() {
  const bool text = textAvailable();
  if (buttonActivated(kPrintButton, "Print", ButtonHotkey) && text) {
    printChosenRange();
  } else if (buttonActivated(kFindButton, "Find", ButtonHotkey) && text) {
    askSearchText();
    help.top = 0;
    searchHelpText();
  } else if (buttonActivated(kNextButton, "Next", ButtonHotkey) && text) {
    // The search starts at top, so without this step Next would find the match already on the page
    // again.
    help.top += kRows;
    if (help.searchText.empty()) {
      askSearchText();
      help.top = 0;
    }
    searchHelpText();
  } else if (buttonActivated(kExitButton, "Exit", ButtonHotkey)) {
    return false;
  } else if (input.keyCode == KeyPageUp && text) {
    help.top = std::max(0, help.top - kRows);
    showHelpPage();
  } else if (input.keyCode == KeyPageDown && text) {
    // Held to the last full page: from top 70 with lastLine 99, 93 becomes 77. The outer max keeps
    // a text shorter than a page at 0.
    help.top = std::max(0, std::min(help.top + kRows, help.lastLine - (kRows - 1)));
    showHelpPage();
  } else if (input.keyCode == KeyHome && text) {
    help.top = 0;
    showHelpPage();
  } else if (buttonActivated(kHelpButton, "Help", ButtonHotkey) && text) {
    help.searchText = kOwnTopic;
    help.top = 0;
    searchHelpText();
  } else if (input.keyCode == KeyEnd && text) {
    help.top = lastTop();
    showHelpPage();
  } else if (mouseInText(kMouseLeft) && input.ctrlFlag == 1 && text) {
    // The Ctrl cases have to come before the plain clicks below, which do not look at Ctrl and
    // would scroll instead.
    markBlock(true);
  } else if (mouseInText(kMouseRight) && input.ctrlFlag == 1 && text) {
    markBlock(false);
  } else if ((mouseInText(kMouseLeft) || input.keyCode == KeyUp) && text) {
    scrollHelp(-1);
  } else if ((mouseInText(kMouseRight) || input.keyCode == KeyDown) && text) {
    scrollHelp(1);
  }
  return true;
}

void drawHelpScreen() {
  clearPage();
  drawButton(kHeaderPanel, "", ButtonCaptionAtTop);
  drawTitleGraphic(0, 2, 460);
  const std::string version = std::string("Version ") + kVersionText + " (" + kReleaseDate + ")";
  // Centred on x 230, the middle of the 460 wide panel, at 4 pixels for half a character: 24
  // characters start at 134.
  drawText(230 - 4 * static_cast<int>(version.size()), 50, Shadow1, 0, version);
  drawButton(kHelpButton, "Help", ButtonHotkey);
  drawButton(kFindButton, "Find", ButtonHotkey);
  drawButton(kNextButton, "Next", ButtonHotkey);
  drawButton(kPrintButton, "Print", ButtonHotkey);
  drawButton(kExitButton, "Exit", ButtonHotkey);
}

void drawHelpMissing() {
  const std::string disabled = "Help System Disabled";
  const std::string missing = upperText(kHelpFileName) + " Not Found?";
  for (const auto& [text, y] : {std::pair{disabled, 220}, std::pair{missing, 240}}) {
    drawText(320 - 4 * static_cast<int>(text.size()), y, Block1, static_cast<int>(text.size()), text);
  }
  copyRect(kHelpPage, 0, kShownArea);
}

void runHelpViewer(const std::string& topic) {
  help.searchText = topic;
  const std::string title = platform::windowTitle().substr(0, kTitleLength);
  // The caller's page and window title are kept here and put back once the loop ends.
  const int page = screen.drawPage;
  setDrawPage(kHelpPage);
  loadHelpText();
  setScreenTitle(" - Help Menu");
  drawHelpScreen();
  // Must be reset before searchHelpText, which starts at top; the value from the last time the
  // viewer was open is still there.
  help.top = 0;
  help.blockStart = help.blockEnd = -1;
  searchHelpText();
  // Comes after the search, whose page of blank rows would wipe these two lines.
  if (!textAvailable()) drawHelpMissing();
  do {
    pollInput(false);
  } while (applyHelpInput() && !input.quitRequested);
  setDrawPage(page);
  copyRect(page, 0, kShownArea);
  // The next opening loads the file again; until then helpLine has no table to read.
  freeBlock(help.table);
  platform::setWindowTitle(title);
  // The key that closed the viewer is not the calling screen's.
  input.keyChar = 0;
  input.keyCode = 0;
}

}  // namespace

// Meant to be called after each poll of a screen that draws on page 1; on another page F1 is left
// alone. The topic becomes the first search text.
void helpHook(const std::string& topic) {
  if (input.keyCode != KeyF1 || screen.drawPage != 1 || helpOpen) return;
  helpOpen = true;
  runHelpViewer(topic);
  helpOpen = false;
}

}  // namespace kestrune
