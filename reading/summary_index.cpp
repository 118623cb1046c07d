#include "reading/summary_index.h"

#include <algorithm>
#include <limits>

#include "config/help_viewer.h"
#include "reading/shell_sort.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr std::size_t kMarkCells = 2;
constexpr int kMinStatusWidth = 20;
// The status box and the panel caption fit the 80 columns of the screen.
constexpr int kMaxStatusWidth = 76;
constexpr std::size_t kCaptionCells = kListCells;
constexpr int kChangingPauseMs = 550;  // ten ticks of 55 ms
const char* const kOk = "OK";
// The summary is part of loading a packet: its help is the System screen's.
const char* const kHelpTopic = "- System Menu";

// The next line of bytes from at on, without its line end (CR, LF or CR LF);
// at moves past the line end. Only the first kSummaryLineBytes bytes are kept.
std::string_view nextLine(std::string_view bytes, std::size_t& at) {
  const std::size_t start = at;
  const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
  at = end;
  if (at < bytes.size() && bytes[at] == '\r') ++at;
  if (at < bytes.size() && bytes[at] == '\n') ++at;
  return bytes.substr(start, std::min<std::size_t>(end - start, kSummaryLineBytes));
}

// The decimal number at the start of text (blanks before it allowed),
// stopping at the first byte that is no digit; 0 without digits.
std::int32_t leadingNumber(std::string_view text) {
  text = blanksTrimmed(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), limit);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, limit - 1));
}

std::string entrySubject(std::string_view subject) {
  if (subject.size() >= 3 && upperText(std::string(subject.substr(0, 3))) == "RE:") subject.remove_prefix(3);
  return std::string(blanksTrimmed(subject));
}

std::string fitted(const std::string& text, std::size_t cells) { return text.substr(0, cells); }

struct SummaryScreen {
  SummaryList& list;
  SummaryView view;
  std::int32_t area = 0;
  ScrollList rows;
};

void drawSummaryIndex(SummaryScreen& s) {
  setDrawPage(1);
  clearPage();
  drawButton(kListPanel, fitted(s.view.areaName, kCaptionCells), ButtonCaptionAtTop);
  drawListArrows(s.rows.layout);
  drawButton(kListCancelButton, kOk, ButtonHotkey);
  setScreenTitle(" - Summary Index");
  drawListRows(s.rows);
}

void showArea(SummaryScreen& s, std::int32_t area) {
  s.area = area;
  s.view = buildSummaryView(s.list, area);
  s.rows.count = static_cast<std::int32_t>(s.view.entries.size());
  s.rows.cursor = 0;
  s.rows.top = 0;
}

// A step past the first or last entry goes on into the neighbouring area.
bool crossArea(SummaryScreen& s, ListEnd end) {
  const bool back = end == ListEnd::Start;
  if (back ? s.area < 1 : s.area >= s.list.areaCount - 1) return false;
  showArea(s, s.area + (back ? -1 : 1));
  const std::string name = fitted(s.view.areaName, kMaxStatusWidth);
  showStatus(std::max(static_cast<int>(name.size()), kMinStatusWidth), "Changing to Area", name);
  pause(kChangingPauseMs);
  if (back) {
    s.rows.cursor = std::max(s.rows.count - 1, 0);
    s.rows.top = std::max(s.rows.count - kListRows, 0);
  }
  drawSummaryIndex(s);
  return true;
}

ListRow summaryRow(const SummaryScreen& s, std::int32_t entry) {
  if (entry < 0 || entry >= static_cast<std::int32_t>(s.view.entries.size())) return {"", Block1};
  const SummaryEntry& e = s.list.entries[static_cast<std::size_t>(s.view.entries[static_cast<std::size_t>(entry)])];
  std::string text(kMarkCells, ' ');
  if (e.entryState == SummaryMarked) text[0] = kGlyphCheckMark;
  return {fitted(text + e.text, kListCells), Block1};
}

void toggleCursorEntry(SummaryScreen& s) {
  if (s.rows.count < 1) return;
  const std::int32_t at = std::clamp(s.rows.cursor, 0, s.rows.count - 1);
  SummaryEntry& e = s.list.entries[static_cast<std::size_t>(s.view.entries[static_cast<std::size_t>(at)])];
  e.entryState = e.entryState == SummaryMarked ? SummaryUnmarked : SummaryMarked;
  drawListRows(s.rows);
}

}  // namespace

SummaryList parseSummary(std::string_view bytes) {
  SummaryList list;
  bool areasFull = false;  // past the last area number: entries are left out
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view line = nextLine(bytes, at);
    if (blanksTrimmed(line).empty()) continue;
    SummaryEntry entry;
    if (line.substr(0, 3) == "***") {
      if (list.areaCount >= kSummaryNoArea) {
        areasFull = true;
        continue;
      }
      entry.entryArea = static_cast<std::uint16_t>(list.areaCount++);
      entry.entryState = SummaryHeader;
      entry.text = std::string(blanksTrimmed(line.substr(3)));
    } else {
      if (areasFull) continue;
      entry.entryArea = list.areaCount == 0 ? kSummaryNoArea : static_cast<std::uint16_t>(list.areaCount - 1);
      const std::size_t colon = line.find(':');
      entry.number = colon == std::string_view::npos ? 0 : leadingNumber(line.substr(0, colon));
      entry.text = entrySubject(colon == std::string_view::npos ? line : line.substr(colon + 1));
    }
    list.entries.push_back(std::move(entry));
  }
  return list;
}

SummaryView buildSummaryView(const SummaryList& list, std::int32_t area) {
  SummaryView view;
  if (area < 0 || area >= list.areaCount) return view;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const SummaryEntry& e = list.entries[i];
    if (e.entryArea != area) continue;
    if (e.entryState == SummaryHeader) {
      view.areaName = e.text;
    } else {
      view.entries.push_back(static_cast<std::int32_t>(i));
    }
  }
  shellSort(view.entries, [&list](std::int32_t a, std::int32_t b) {
    return compareFolded(list.entries[static_cast<std::size_t>(a)].text, list.entries[static_cast<std::size_t>(b)].text) > 0;
  });
  return view;
}

std::string summaryRequestText(const SummaryList& list) {
  std::string text;
  std::string headerName;
  std::int32_t writtenArea = -1;
  for (const SummaryEntry& e : list.entries) {
    if (e.entryState == SummaryHeader) {
      headerName = e.text;
      continue;
    }
    if (e.entryState != SummaryMarked) continue;
    if (e.entryArea != writtenArea) {
      text += "\n*** " + headerName + "\n";
      writtenArea = e.entryArea;
    }
    text += std::to_string(e.number) + ":" + e.text + "\n";
  }
  return text;
}

void summaryIndex(SummaryList& list) {
  SummaryScreen s{list, {}, 0, {}};
  // Rows are not chosen with the mouse, and "OK" stands where "Cancel" does.
  s.rows.layout.clickArea = Rect{};
  s.rows.layout.cancelButton = false;
  s.rows.row = [&s](std::int32_t entry) { return summaryRow(s, entry); };
  s.rows.pastEnd = [&s](ListEnd end) { return crossArea(s, end); };
  showArea(s, 0);
  drawSummaryIndex(s);
  waitForRelease();
  while (!input.quitRequested) {
    pollInput(false);
    helpHook(kHelpTopic);
    // Enter marks like Space: only a click on "OK" or its key leaves, so a
    // mark is never taken for the end of the choice.
    if (input.keyChar == kCharEnter || input.keyChar == kCharSpace || input.keyCode == KeyRight) {
      toggleCursorEntry(s);
      continue;
    }
    if (buttonActivated(kListCancelButton, kOk, ButtonHotkey)) return;
    applyListInput(s.rows);
  }
}

}  // namespace kestrune
