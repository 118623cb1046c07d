#include "screen/fileselector.h"

#include <algorithm>
#include <vector>

#include "platform/dosfs.h"
#include "platform/program.h"
#include "platform/window.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/line_editor.h"
#include "screen/memblock.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

std::string patternDirectory(const std::string& pattern) {
  const std::size_t slash = pattern.rfind('\\');
  return slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
}

std::string patternMask(const std::string& pattern) {
  const std::size_t slash = pattern.rfind('\\');
  return slash == std::string::npos ? pattern : pattern.substr(slash + 1);
}

// The longest executable path the program directory is taken from.
constexpr std::size_t kMaxProgramPath = 150;

std::string programDirectoryOf(std::string path) {
  path = path.substr(0, kMaxProgramPath);
  if (auto nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
  path = upperText(path);
  if (auto slash = path.rfind('\\'); slash != std::string::npos) path.resize(slash + 1);
  return path;
}

namespace {

constexpr int kPanelX1 = 175, kPanelY1 = 50, kPanelX2 = 465, kPanelY2 = 390;
constexpr int kPathX = 213, kPathY = 80, kPathCells = 30;
constexpr int kFieldX = 357, kFieldY = 108, kFieldWidth = 12;
constexpr int kListX = 188, kListY = 108, kListCells = 13, kListRows = 16, kRowHeight = 16;
constexpr int kScrollX1 = 312, kScrollX2 = 347, kUpY1 = 310, kUpY2 = 345, kDownY1 = 345, kDownY2 = 380;
constexpr int kOkY1 = 310, kOkY2 = 345, kCancelY1 = 345, kCancelY2 = 380, kButtonX1 = 370, kButtonX2 = 452;
constexpr int kParentX1 = 188, kParentY1 = 78, kParentX2 = 208, kParentY2 = 98;
constexpr int kMaxMaskOnDescent = 12;
constexpr std::size_t kMaxPattern = 255;  // a counted string

const std::string kUpGlyph = "\x01";
const std::string kDownGlyph = "\x02";
const std::string kParentGlyph = "\x04";

struct Selector {
  std::string pattern;
  MemBlock listing;
  int count = 0;
  int top = 0;
  int selection = -1;
  int cursor = 0;
};

std::string field() { return getString(screen.listBlock, 0); }
void setField(const std::string& text) { putString(screen.listBlock, 0, text.substr(0, kListSlotSize - 1)); }

std::string entryText(const Selector& s, int index) {
  std::string text;
  const std::int32_t base = index * kListingEntrySize;
  for (int i = 0; i < kListingEntrySize; ++i) {
    const std::uint8_t c = s.listing.get(base + i);
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

bool sortsBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return upperCase(static_cast<unsigned char>(x)) < upperCase(static_cast<unsigned char>(y));
  });
}

// A listed name, blank-trimmed and cut to what an entry holds.
std::string listedName(const std::string& name) { return trimBlanks(name).substr(0, kListingEntrySize - 2); }

void readListing(Selector& s) {
  s.count = 0;
  s.top = 0;
  s.selection = -1;
  std::vector<std::string> kept;
  platform::FindState found;
  const std::string directory = patternDirectory(s.pattern);
  for (bool more = platform::findFirst(directory + "*.*", platform::kAttrEveryEntry, found); more;
       more = platform::findNext(found)) {
    if ((found.attributes & platform::AttrDirectory) == 0 || found.name == "." || found.name == "..") continue;
    const std::string name = listedName(found.name);
    if (!name.empty()) kept.push_back(kFolderMarker + name);
  }
  for (bool more = platform::findFirst(s.pattern, platform::kAttrEveryEntry, found); more; more = platform::findNext(found)) {
    if ((found.attributes & platform::AttrDirectory) != 0) continue;
    const std::string name = listedName(found.name);
    if (!name.empty()) kept.push_back(' ' + name);
  }
  // The marker sorts the folders (5) before the files (blank).
  std::stable_sort(kept.begin(), kept.end(), sortsBefore);
  s.count = static_cast<int>(std::min<std::size_t>(kept.size(), kListingMaxEntries));
  allocBlock(s.listing, s.count * kListingEntrySize);
  fillBytes(s.listing, 0, s.count * kListingEntrySize, 0);
  for (int i = 0; i < s.count; ++i) {
    const std::string& text = kept[static_cast<std::size_t>(i)];
    for (std::size_t k = 0; k < text.size(); ++k) {
      s.listing.set(i * kListingEntrySize + static_cast<std::int32_t>(k), static_cast<std::uint8_t>(text[k]));
    }
  }
}

void showRect(int x1, int y1, int x2, int y2) { copyRect(2, 0, x1, y1, x2 - x1, y2 - y1); }

void drawList(const Selector& s) {
  for (int row = 0; row < kListRows; ++row) {
    const int index = s.top + row;
    const std::string text = index < s.count ? entryText(s, index) : std::string();
    drawText(kListX, kListY + kRowHeight * row, index == s.selection ? Block2Inverse : Block1, kListCells, text);
  }
}

void showList(const Selector& s) {
  drawList(s);
  showRect(kListX, kListY, kListX + 8 * kListCells, kListY + kRowHeight * kListRows);
}

void drawField(const Selector& s) {
  const std::string text = field();
  drawText(kFieldX, kFieldY, Block1, kFieldWidth, text);
  const auto at = static_cast<std::size_t>(s.cursor);
  drawText(kFieldX + 8 * s.cursor, kFieldY, Block2Inverse, 1, std::string(1, at < text.size() ? text[at] : ' '));
}

void showField(const Selector& s) {
  drawField(s);
  showRect(kFieldX, kFieldY, kFieldX + 8 * kFieldWidth, kFieldY + 16);
}

int driveLeft(int drive) { return 312 + 35 * (drive % 4); }
int driveTop(int drive) { return 160 + 30 * (drive / 4); }
std::string driveCaption(int drive) {
  return platform::driveType(drive) == platform::DriveType::NoDrive ? std::string()
                                                                     : std::string(1, static_cast<char>('A' + drive));
}

void drawPanel(const std::string& title, const Selector& s) {
  drawButton(kPanelX1, kPanelY1, kPanelX2, kPanelY2, title, false, true, false);
  drawButton(kParentX1, kParentY1, kParentX2, kParentY2, kParentGlyph, false, false, false);
  drawText(kPathX, kPathY, Block1, kPathCells, s.pattern);
  drawText(312, 108, Shadow1, 0, "File:");
  drawField(s);
  drawText(358, 140, Shadow2, 0, "Drives");
  for (int d = 0; d < platform::DriveCount; ++d) {
    drawButton(driveLeft(d), driveTop(d), driveLeft(d) + 35, driveTop(d) + 30, driveCaption(d), false, false, false);
  }
  drawList(s);
  drawButton(kScrollX1, kUpY1, kScrollX2, kUpY2, kUpGlyph, false, false, true);
  drawButton(kScrollX1, kDownY1, kScrollX2, kDownY2, kDownGlyph, false, false, true);
  drawButton(kButtonX1, kOkY1, kButtonX2, kOkY2, "OK", false, false, false);
  drawButton(kButtonX1, kCancelY1, kButtonX2, kCancelY2, "Cancel", false, false, false);
}

// A new pattern: re-read the listing and show the path, field and list.
void changePattern(Selector& s, const std::string& pattern) {
  if (pattern.size() > kMaxPattern) {
    platform::beep();
    return;
  }
  s.pattern = pattern;
  readListing(s);
  drawText(kPathX, kPathY, Block1, kPathCells, s.pattern);
  showRect(kPathX, kPathY, kPathX + 8 * kPathCells, kPathY + 16);
  showField(s);
  showList(s);
}

void emptyField(Selector& s) {
  setField("");
  s.cursor = 0;
}

// The file field's keys; false when the key is not one of them.
bool editField(Selector& s) {
  LineEditor line{field(), kFieldWidth, s.cursor, InsertRule::PrintableOnly};
  const LineEdit edit = applyKey(line, input.keyChar, input.keyCode);
  if (edit == LineEdit::Ignored) return false;
  s.cursor = line.cursor;
  const bool changed = edit == LineEdit::Changed;
  if (changed) setField(line.text);
  if (changed && s.selection >= 0) {
    s.selection = -1;
    showList(s);
  }
  showField(s);
  return true;
}

bool scrollRequested(int y1, int y2, int code) {
  return input.keyCode == code || mouseIn(kScrollX1, y1, kScrollX2, y2);
}

void scrollStep(Selector& s, int step) {
  const int last = std::max(0, s.count - kListRows);
  const int top = std::clamp(s.top + step, 0, last);
  if (top == s.top) return;
  s.top = top;
  showList(s);
}

// One step at once; held, again after 185 ms and then every 35 ms.
void scroll(Selector& s, int y1, int y2, const std::string& glyph, int step) {
  drawButton(kScrollX1, y1, kScrollX2, y2, glyph, true, false, true);
  showRect(kScrollX1, y1, kScrollX2, y2);
  scrollStep(s, step);
  delay(1);
  while ((input.mouseButtons != 0 || input.keyChar != 0 || input.keyCode != 0) && !input.quitRequested) {
    scrollStep(s, step);
    delay(0);
  }
  drawButton(kScrollX1, y1, kScrollX2, y2, glyph, false, false, true);
  showRect(kScrollX1, y1, kScrollX2, y2);
}

std::string parentOf(const std::string& pattern) {
  std::string directory = patternDirectory(pattern);
  if (directory.size() < 2) return pattern;
  directory.pop_back();
  const std::size_t slash = directory.rfind('\\');
  if (slash == std::string::npos) return pattern;  // the root
  return directory.substr(0, slash + 1) + patternMask(pattern);
}

// A click on a row; true when it confirmed the selected file.
bool clickList(Selector& s) {
  const int index = s.top + (input.mouseY - kListY) / kRowHeight;
  if (index >= s.count) return false;
  const std::string text = entryText(s, index);
  const std::string name = text.substr(1);
  if (text[0] == kFolderMarker) {
    emptyField(s);
    changePattern(s, patternDirectory(s.pattern) + name + "\\" + patternMask(s.pattern).substr(0, kMaxMaskOnDescent));
    showField(s);
    return false;
  }
  if (index == s.selection) return true;
  s.selection = index;
  setField(name);
  s.cursor = cursorAfter(name, kFieldWidth);
  showField(s);
  showList(s);
  return false;
}

}  // namespace

void fileSelector(const std::string& title, std::string& directory, std::string& fileName, int& result) {
  Selector s;
  setField(fileName);
  s.cursor = cursorAfter(field(), kFieldWidth);
  s.pattern = directory.empty() ? programDirectoryOf(platform::programPath()) : directory;
  if (s.pattern.empty() || s.pattern.back() == '\\') s.pattern += "*.*";

  copyRect(1, 2, 0, 0, kPageWidth, kPageHeight);
  setDrawPage(2);
  readListing(s);
  drawPanel(title, s);
  showRect(kPanelX1, kPanelY1, kPanelX2, kPanelY2);
  waitForRelease();

  int outcome = 0;
  bool done = false;
  while (!done && !input.quitRequested) {
    pollInput(false);
    if (editField(s)) continue;
    if (scrollRequested(kUpY1, kUpY2, KeyUp)) {
      scroll(s, kUpY1, kUpY2, kUpGlyph, -1);
      continue;
    }
    if (scrollRequested(kDownY1, kDownY2, KeyDown)) {
      scroll(s, kDownY1, kDownY2, kDownGlyph, 1);
      continue;
    }
    if (buttonActivated(kParentX1, kParentY1, kParentX2, kParentY2, kParentGlyph, false)) {
      const std::string parent = parentOf(s.pattern);
      if (parent != s.pattern) changePattern(s, parent);
      continue;
    }
    for (int d = 0; d < platform::DriveCount; ++d) {
      const std::string letter = driveCaption(d);
      if (letter.empty() ||
          !buttonActivated(driveLeft(d), driveTop(d), driveLeft(d) + 35, driveTop(d) + 30, letter, false)) {
        continue;
      }
      changePattern(s, letter + ":\\" + patternMask(s.pattern));
    }
    // Only the rows shown: the strip below the last one selects nothing.
    if (mouseIn(kListX, kListY, kListX + 8 * kListCells, kListY + kRowHeight * kListRows)) {
      done = clickList(s);
      outcome = done ? 1 : 0;
      waitForRelease();
      continue;
    }
    if (mouseIn(kPathX, kPathY, kPathX + 8 * kPathCells, kPathY + 16)) {
      std::string mask = patternMask(s.pattern);
      if ((input.mouseButtons & 2) != 0) {
        mask = "*.*";
      } else if (!field().empty()) {
        mask = field();
      }
      emptyField(s);
      changePattern(s, patternDirectory(s.pattern) + mask);
      showField(s);
      waitForRelease();
      continue;
    }
    if (buttonActivated(kButtonX1, kOkY1, kButtonX2, kOkY2, "OK", false)) {
      const std::string text = field();
      if (!text.empty() && (text.front() == '*' || text.back() == '*')) {
        emptyField(s);
        changePattern(s, patternDirectory(s.pattern) + text);
        showField(s);
      } else {
        done = true;
        outcome = 1;
      }
      continue;
    }
    if (buttonActivated(kButtonX1, kCancelY1, kButtonX2, kCancelY2, "Cancel", false)) done = true;
  }

  directory = patternDirectory(s.pattern);
  fileName = field();
  freeBlock(s.listing);
  setDrawPage(1);
  copyRect(1, 0, 0, 0, kPageWidth, kShownHeight);
  result = outcome;
}

}  // namespace kestrune
