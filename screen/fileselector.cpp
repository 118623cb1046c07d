#include "screen/fileselector.h"

#include <algorithm>
#include <vector>

#include "core/memblock.h"
#include "platform/dosfs.h"
#include "platform/homelock.h"
#include "platform/program.h"
#include "platform/window.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/line_editor.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

// Splits at the same backslash as patternMask, so the two results joined give the pattern back.
// The code below relies on this to replace one part and keep the other.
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

constexpr Rect kPanel{175, 50, 465, 390};
constexpr int kPathX = 213, kPathY = 80, kPathCells = 30;
constexpr Rect kPath = rectAt(kPathX, kPathY, 8 * kPathCells, 16);
constexpr int kFieldX = 357, kFieldY = 108;
constexpr Rect kField = rectAt(kFieldX, kFieldY, 8 * kFileFieldCells, 16);
constexpr int kListX = 188, kListY = 108, kListCells = 13, kListRows = 16, kRowHeight = 16;
// Only the rows shown: the strip below the last one selects nothing.
constexpr Rect kList = rectAt(kListX, kListY, 8 * kListCells, kRowHeight * kListRows);
constexpr Rect kUpButton{312, 310, 347, 345};
constexpr Rect kDownButton{312, 345, 347, 380};
constexpr Rect kOkButton{370, 310, 452, 345};
constexpr Rect kCancelButton{370, 345, 452, 380};
constexpr Rect kParentButton{188, 78, 208, 98};
constexpr int kMaxMaskOnDescent = 12;
constexpr std::size_t kMaxPattern = 255;  // a counted string

const std::string kUpGlyph(1, kGlyphUpArrow);
const std::string kDownGlyph(1, kGlyphDownArrow);
const std::string kParentGlyph(1, kGlyphLeftArrow);

struct Selector {
  std::string pattern;
  MemBlock listing;
  int count = 0;
  int top = 0;
  int selection = -1;
  int cursor = 0;
  int fieldLeft = 0;  // the first character the field shows
};

std::string field() { return getString(screen.listBlock, 0); }
void setField(const std::string& text) { putString(screen.listBlock, 0, text.substr(0, kFileFieldLength)); }

// The result still starts with the marker, so the name begins at index 1. An index outside the
// listing reads zeros and gives an empty string.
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

// Compares without regard to case. Names that differ only in case count as equal, and the stable
// sort then leaves them in the order they were found.
bool sortsBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return upperCase(static_cast<unsigned char>(x)) < upperCase(static_cast<unsigned char>(y));
  });
}

// A listed name, blank-trimmed and cut to what an entry holds.
std::string listedName(const std::string& name) { return trimBlanks(name).substr(0, kListingEntrySize - 2); }

// The reader's own lock file sits among the user's packets in the program
// directory; it is not one to choose. Any drive that reaches the home names
// it, so the host paths are compared.
bool isHomeLock(const std::string& directory, const std::string& name) {
  const std::string lockName = patternMask(platform::kHomeLockPath);
  if (upperText(name) != lockName) return false;
  const std::string lock = platform::hostPathOf(platform::kHomeLockPath);
  return !lock.empty() && platform::hostPathOf(directory + name) == lock;
}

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
    if ((found.attributes & platform::AttrDirectory) != 0 || isHomeLock(directory, found.name)) continue;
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

void showRect(const Rect& area) { copyRect(2, 0, area); }

// Rows past the end are drawn with an empty text. With selection at -1 no row is highlighted, as
// index is never negative.
void drawList(const Selector& s) {
  for (int row = 0; row < kListRows; ++row) {
    const int index = s.top + row;
    const std::string text = index < s.count ? entryText(s, index) : std::string();
    drawText(kListX, kListY + kRowHeight * row, index == s.selection ? Block2Inverse : Block1, kListCells, text);
  }
}

void showList(const Selector& s) {
  drawList(s);
  showRect(kList);
}

// A name longer than the field scrolls it, so that the cursor stays in view.
void drawField(Selector& s) {
  s.fieldLeft = std::clamp(s.fieldLeft, std::max(0, s.cursor - (kFileFieldCells - 1)), s.cursor);
  const std::string text = field();
  const auto left = static_cast<std::size_t>(s.fieldLeft);
  drawText(kFieldX, kFieldY, Block1, kFileFieldCells, left < text.size() ? text.substr(left) : std::string());
  const auto at = static_cast<std::size_t>(s.cursor);
  drawText(kFieldX + 8 * (s.cursor - s.fieldLeft), kFieldY, Block2Inverse, 1,
           std::string(1, at < text.size() ? text[at] : ' '));
}

void showField(Selector& s) {
  drawField(s);
  showRect(kField);
}

// A 4 x 4 grid, A: to D: in the top row.
Rect driveButton(int drive) { return rectAt(312 + 35 * (drive % 4), 160 + 30 * (drive / 4), 35, 30); }
// An empty caption marks a letter without a drive; the main loop skips such buttons.
std::string driveCaption(int drive) {
  return platform::driveType(drive) == platform::DriveType::NoDrive ? std::string()
                                                                     : std::string(1, static_cast<char>('A' + drive));
}

void drawPanel(const std::string& title, Selector& s) {
  drawButton(kPanel, title, ButtonCaptionAtTop);
  drawButton(kParentButton, kParentGlyph);
  drawText(kPathX, kPathY, Block1, kPathCells, s.pattern);
  drawText(312, 108, Shadow1, 0, "File:");
  drawField(s);
  drawText(358, 140, Shadow2, 0, "Drives");
  for (int d = 0; d < platform::kDriveCount; ++d) {
    drawButton(driveButton(d), driveCaption(d));
  }
  drawList(s);
  drawButton(kUpButton, kUpGlyph, ButtonHotkey);
  drawButton(kDownButton, kDownGlyph, ButtonHotkey);
  drawButton(kOkButton, "OK");
  drawButton(kCancelButton, "Cancel");
}

// A new pattern: re-read the listing and show the path, field and list.
void changePattern(Selector& s, const std::string& pattern) {
  // A pattern that is too long is refused before anything changes, so the old listing stays valid.
  // Nothing is redrawn in that case, which is why callers that emptied the field show it again
  // themselves.
  if (pattern.size() > kMaxPattern) {
    platform::beep();
    return;
  }
  s.pattern = pattern;
  readListing(s);
  drawText(kPathX, kPathY, Block1, kPathCells, s.pattern);
  showRect(kPath);
  showField(s);
  showList(s);
}

// The field filled anew, shown from its start.
void putField(Selector& s, const std::string& text) {
  setField(text);
  s.cursor = cursorAfter(field(), kFileFieldCells);
  s.fieldLeft = 0;
}

void emptyField(Selector& s) { putField(s, ""); }

// The file field's keys; false when the key is not one of them.
bool editField(Selector& s) {
  LineEditor line{field(), kFileFieldLength, s.cursor, InsertRule::PrintableWithoutKey};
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

bool scrollRequested(const Rect& button, int code) { return input.keyCode == code || mouseIn(button); }

void scrollStep(Selector& s, int step) {
  // With 20 entries and 16 rows top may reach 4, which puts the last entry in the bottom row; a
  // list that fits stays at 0.
  const int last = std::max(0, s.count - kListRows);
  const int top = std::clamp(s.top + step, 0, last);
  if (top == s.top) return;
  s.top = top;
  showList(s);
}

// One step at once; held, again after 185 ms and then every 35 ms.
void scroll(Selector& s, const Rect& button, const std::string& glyph, int step) {
  drawButton(button, glyph, ButtonHotkey | ButtonPressed);
  showRect(button);
  scrollStep(s, step);
  delay(1);
  // delay polls without clearing the key, so a held arrow key stays visible here until its key-up
  // event sets it to 0.
  while ((input.mouseButtons != 0 || input.keyChar != 0 || input.keyCode != 0) && !input.quitRequested) {
    scrollStep(s, step);
    delay(0);
  }
  drawButton(button, glyph, ButtonHotkey);
  showRect(button);
}

// Drops the last directory and keeps the mask: C:\A\B\*.QWK becomes C:\A\*.QWK. For a root such as
// C:\*.* the pattern comes back unchanged, which tells the caller there is nothing to do.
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
  putField(s, name);
  showField(s);
  showList(s);
  return false;
}

// The name of the field as the directory knows it: as typed when a file of
// that name is there, else the file whose long host name it is; empty when
// there is neither.
std::string existingFile(const std::string& directory, const std::string& name) {
  if (platform::fileLength(directory + name) >= 0) return name;
  const std::string alias = platform::dosNameOfHostName(directory, name);
  if (!alias.empty() && platform::fileLength(directory + alias) >= 0) return alias;
  return {};
}

// The most of a typed name the message shows.
constexpr std::size_t kMaxNameShown = 60;

// OK on the name in the field: true when it confirms. A long name becomes
// its file's DOS name; a name that finds no file is said where one must.
bool confirmName(Selector& s, SelectorFlags flags) {
  const std::string text = field();
  if (text.empty()) return true;
  const std::string found = existingFile(patternDirectory(s.pattern), text);
  if (!found.empty()) {
    if (found != text) putField(s, found);
    return true;
  }
  if ((flags & SelectorExistingFile) == 0) return true;
  int answer = 1;
  // The name stays in the field, to be put right.
  promptBox("File not found:|" + text.substr(0, kMaxNameShown), "", 1, "OK", 0, answer, PromptKeepValues);
  return false;
}

}  // namespace

void fileSelector(const std::string& title, std::string& directory, std::string& fileName, int& result,
                  SelectorFlags flags) {
  Selector s;
  putField(s, fileName);
  s.pattern = directory.empty() ? programDirectoryOf(platform::programPath()) : directory;
  if (s.pattern.empty() || s.pattern.back() == '\\') s.pattern += "*.*";

  copyRect(1, 2, kFullPage);
  setDrawPage(2);
  readListing(s);
  drawPanel(title, s);
  showRect(kPanel);
  waitForRelease();

  int outcome = 0;
  bool done = false;
  while (!done && !input.quitRequested) {
    pollInput(false);
    if (editField(s)) continue;
    if (scrollRequested(kUpButton, KeyUp)) {
      scroll(s, kUpButton, kUpGlyph, -1);
      continue;
    }
    if (scrollRequested(kDownButton, KeyDown)) {
      scroll(s, kDownButton, kDownGlyph, 1);
      continue;
    }
    if (buttonActivated(kParentButton, kParentGlyph)) {
      const std::string parent = parentOf(s.pattern);
      if (parent != s.pattern) changePattern(s, parent);
      continue;
    }
    for (int d = 0; d < platform::kDriveCount; ++d) {
      const std::string letter = driveCaption(d);
      if (letter.empty() || !buttonActivated(driveButton(d), letter)) continue;
      changePattern(s, letter + ":\\" + patternMask(s.pattern));
    }
    if (mouseIn(kList)) {
      done = clickList(s);
      outcome = done ? 1 : 0;
      waitForRelease();
      continue;
    }
    if (mouseIn(kPath)) {
      std::string mask = patternMask(s.pattern);
      if ((input.mouseButtons & kMouseRight) != 0) {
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
    if (buttonActivated(kOkButton, "OK")) {
      const std::string text = field();
      if (!text.empty() && (text.front() == '*' || text.back() == '*')) {
        emptyField(s);
        changePattern(s, patternDirectory(s.pattern) + text);
        showField(s);
      } else if (confirmName(s, flags)) {
        done = true;
        outcome = 1;
      }
      continue;
    }
    if (buttonActivated(kCancelButton, "Cancel")) done = true;
  }

  directory = patternDirectory(s.pattern);
  fileName = field();
  freeBlock(s.listing);
  setDrawPage(1);
  copyRect(1, 0, kShownArea);
  result = outcome;
}

}  // namespace kestrune
