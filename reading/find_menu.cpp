// Find.
//
// Sections: FIND.DAT and the results; matching one message; the screen; the
// search; opening a result; the screen's loop.
#include "reading/find_menu.h"

#include <algorithm>
#include <array>
#include <string>

#include "config/directories.h"
#include "config/help_viewer.h"
#include "platform/dosfs.h"
#include "reading/archive_results.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/message_text.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

FindState findState;

namespace {

constexpr Rect kFindPanel{70, 10, 570, 400};
constexpr int kSearchLabelX = 80, kSearchX = 200, kSearchY = 35;
constexpr Rect kNewSearchButton{80, 360, 180, 390};
constexpr int kMatchesLabelX = 450, kMatchesY = 370, kCountX = 520, kCountCells = 5;
constexpr Rect kCountField = rectAt(kCountX, kMatchesY, 40, 16);
constexpr Rect kSearchingPanel{120, 180, 520, 230};
constexpr int kSearchingNameY = 205, kSearchingCentreX = 320, kMostShownAreaName = 48;
const char* const kNewSearch = "New Search";
// The scope switch, in the row's free part between New Search and the arrows.
constexpr Rect kArchiveButton{190, 360, 270, 390};
const char* const kArchive = "Archive";

std::string findFilePath() { return systemsDirectory + "FIND.DAT"; }

std::int32_t resultCount() {
  return static_cast<std::int32_t>(findInArchive ? archiveResults.entries.size() : findState.results.entries.size());
}

// ---- FIND.DAT and the results ----------------------------------------------

bool saveFindResults() { return writeWholeFile(findFilePath(), findFileImage(findState.results)); }

// ---- Matching one message --------------------------------------------------

// Code page 437 upper-casing of a whole text into out, by table.
void upperInto(std::string_view text, std::string& out) {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(upperCase(c));
    return t;
  }();
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = table[static_cast<unsigned char>(text[i])];
}

bool holdsUpper(std::string_view text, const std::string& wanted) {
  static std::string upper;
  upperInto(text, upper);
  return upper.find(wanted) != std::string::npos;
}

constexpr char kEsc = '\x1b';

// The text as the decoded lines are pieces of (trailing blanks aside),
// upper-cased into out: the text itself without its colour sequences, which
// only colour what follows. False when the decoder may move or drop
// characters otherwise (tabs, cursor moves and erasing, PCBoard codes):
// then only decoding tells.
bool textOfTheLines(std::string_view text, bool ansi, std::string& out) {
  if (text.find('\t') != std::string_view::npos) return false;
  if (ansi && (text.find("@X") != std::string_view::npos || text.find("@CLS") != std::string_view::npos ||
               text.find("@NOMORE") != std::string_view::npos)) {
    return false;
  }
  if (!ansi || text.find(kEsc) == std::string_view::npos) {
    upperInto(text, out);
    return true;
  }
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t esc = text.find("\x1b[", at);
    if (esc == std::string_view::npos) esc = text.size();
    kept.append(text.substr(at, esc - at));
    if (esc == text.size()) break;
    // An escape sequence runs to its final byte, the first one above "@".
    std::size_t end = esc + 2;
    while (end < text.size() && static_cast<unsigned char>(text[end]) <= '@') ++end;
    if (end < text.size() && text[end] != 'm') return false;
    at = end + 1;
  }
  upperInto(kept, out);
  return true;
}

bool decodedLinesHold(std::string_view text, const std::string& wanted) {
  static DecodedText decoded;
  decodeText(text, (ansiOn ? DecodeAnsi : 0) | (cleaningOn ? DecodeCleaning : 0), decoded);
  for (std::int32_t n = 0; n < decoded.lineCount; ++n) {
    if (upperText(messageLine(decoded, n)).find(wanted) != std::string::npos) return true;
  }
  return false;
}

// ---- The screen ------------------------------------------------------------

ListRow resultRow(std::int32_t entry) {
  if (findInArchive) return {archiveResults.entries[static_cast<std::size_t>(entry)].row, Block1};
  return {findState.results.entries[static_cast<std::size_t>(entry)].subject, Block1};
}

ListLayout resultLayout() {
  ListLayout layout;
  layout.rows = 18;
  layout.x = 80;
  layout.y = 60;
  layout.cells = kMaxResultSubject;
  layout.clickArea = Rect{80, 60, 560, 348};
  layout.upButton = Rect{280, 360, 320, 390};
  layout.downButton = Rect{320, 360, 360, 390};
  layout.cancelButton = false;
  layout.beepAtEnds = false;
  return layout;
}

void takeFromState(ScrollList& list) {
  list.count = resultCount();
  list.cursor = findState.cursor;
  list.top = findState.top;
}

void drawCount() { drawText(kCountX, kMatchesY, Block1, kCountCells, std::to_string(resultCount())); }

void drawFindScreen(ScrollList& list) {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  drawButton(kFindPanel, findInArchive ? "Find in Archive" : "Find", ButtonCaptionAtTop);
  drawText(kSearchLabelX, kSearchY, Shadow1, 0, "Search String:");
  drawText(kSearchX, kSearchY, Block1, kMaxSearchString,
           findInArchive ? archiveResults.searchString : findState.results.searchString);
  drawButton(kNewSearchButton, kNewSearch, ButtonHotkey);
  drawButton(kArchiveButton, kArchive, ButtonHotkey);
  drawListArrows(list.layout);
  drawText(kMatchesLabelX, kMatchesY, Shadow1, 0, "Matches:");
  drawCount();
  setScreenTitle(" - Find Menu");
  takeFromState(list);
  drawListRows(list);
  findState.cursor = list.cursor;
  findState.top = list.top;
}

// ---- The search ------------------------------------------------------------

// What one message's record is: its offset in the area image and the view
// of it.
ByteView recordAt(std::int32_t position) {
  const ByteView image = areaView();
  const std::int32_t offset = messageBase.messageList[static_cast<std::size_t>(position)];
  std::int32_t length = 0;
  image.longInt(offset, length);
  return image.part(offset, length);
}

// Adds the message at list position as an entry; false once the list is full.
bool addResult(std::int32_t position) {
  MessageHeader header;
  messageAt(position, header);
  findState.results.entries.push_back({messageBase.currentArea, messageBase.messageList[static_cast<std::size_t>(position)],
                                       header.subject.substr(0, kMaxResultSubject)});
  drawCount();
  copyRect(1, 0, kCountField);
  return resultCount() < kMaxFindResults;
}

// Searches the loaded area; false when the search is to end: the list is
// full, or a key or mouse button was pressed since it began, or the window
// is closing.
bool searchArea(std::int32_t pressesAtStart) {
  const std::string& wanted = findState.results.searchString;
  const auto count = static_cast<std::int32_t>(messageBase.messageList.size());
  for (std::int32_t position = 0; position < count; ++position) {
    if (messageMatches(recordAt(position), wanted) && !addResult(position)) return false;
    pollInputWhileWorking();
    if (input.presses != pressesAtStart || input.quitRequested) return false;
  }
  return true;
}

void sayUnsaved() {
  promptOk("The search results could not be saved!|" + findFilePath());
}

// ---- Opening a result ------------------------------------------------------

void openResult(int& next) {
  if (findInArchive) {
    if (openArchiveResult(findState.cursor)) next = MenuMessage;
    return;
  }
  const FindResult& entry = findState.results.entries[static_cast<std::size_t>(findState.cursor)];
  messageBase.currentArea = entry.areaPosition;
  loadArea();
  const std::vector<std::int32_t>& list = messageBase.messageList;
  const auto found = std::find(list.begin(), list.end(), entry.recordOffset);
  messageBase.currentMessage =
      found != list.end() ? static_cast<std::int32_t>(found - list.begin()) : std::max(static_cast<std::int32_t>(list.size()) - 1, 0);
  searchText = findState.results.searchString;
  next = MenuMessage;
}

// ---- The screen's loop -----------------------------------------------------

constexpr int kSearchFieldWidth = kMaxSearchString;

void newSearch(ScrollList& list) {
  int answer = 2;
  if (findInArchive) {
    promptBox("Enter New Search String", "", 1, "OK|Cancel", kSearchFieldWidth, answer);
    const std::string field = promptField(0).substr(0, kMaxSearchString);
    if (answer == 1 && !field.empty() && !input.quitRequested) {
      findState.cursor = 0;
      findState.top = 0;
      runArchiveSearch(field);
    }
  } else if (areaCount() == 0) {
    answer = 1;
    promptBox("No Messages in Packet?", "", 1, "OK", 0, answer);
  } else {
    promptBox("Enter New Search String", "", 1, "OK|Cancel", kSearchFieldWidth, answer);
    const std::string field = promptField(0).substr(0, kMaxSearchString);
    if (answer == 1 && !field.empty() && !input.quitRequested) {
      findState.results.searchString = upperText(field);
      runSearch();
    }
  }
  drawFindScreen(list);
}

void applyFindInput(ScrollList& list, int& next) {
  // The list closes without opening a result, back to the message read.
  if (input.keyChar == kCharEscape) {
    next = MenuMessage;
    return;
  }
  if (buttonActivated(kNewSearchButton, kNewSearch, ButtonHotkey)) {
    newSearch(list);
    return;
  }
  if (buttonActivated(kArchiveButton, kArchive, ButtonHotkey)) {
    findInArchive = !findInArchive;
    findState.cursor = 0;
    findState.top = 0;
    drawFindScreen(list);
    return;
  }
  const ListResult result = applyListInput(list);
  findState.cursor = list.cursor;
  findState.top = list.top;
  if (result == ListResult::Chosen && resultCount() > 0) openResult(next);
}

}  // namespace

void drawSearchingPanel(const std::string& areaName) {
  const std::string name = shownAreaName(areaName).substr(0, kMostShownAreaName);
  drawButton(kSearchingPanel, "Searching", ButtonCaptionAtTop);
  drawText(kSearchingCentreX - 4 * static_cast<int>(name.size()), kSearchingNameY, Shadow2, 0, name);
  copyRect(1, 0, kShownArea);
}

bool messageMatches(ByteView record, const std::string& wanted) {
  std::uint16_t status = 0;
  record.word(kMessageStatusOffset, status);
  ByteCursor strings(record, kMessageStringsOffset);
  std::string toName, fromName, subject;
  strings.countedCut(toName, "toName");
  strings.countedCut(fromName, "fromName");
  strings.countedCut(subject, "subject");
  if (holdsUpper(subject, wanted) || holdsUpper(fromName, wanted) || holdsUpper(toName, wanted)) return true;
  // A summary entry's text is not the message's: only its header counts.
  if ((status & StatusTextNotInPacket) || strings.atEnd()) return false;
  const std::string_view text(reinterpret_cast<const char*>(record.data) + strings.position,
                              record.size - static_cast<std::size_t>(strings.position));
  static std::string lines;
  if (textOfTheLines(text, ansiOn, lines) && lines.find(wanted) == std::string::npos) return false;
  return decodedLinesHold(text, wanted);
}

void loadFindResults() {
  MemBlock image;
  std::int32_t size = 0;
  findState.results = FindResults{};
  if (readWholeFile(findFilePath(), image, size)) parseFindFile(ByteView(image, size), areaCount(), findState.results);
  findState.results.searchString = upperText(findState.results.searchString.substr(0, kMaxSearchString));
  freeBlock(image);
}

void clearFindResults() {
  findState = FindState{};
  const std::string path = findFilePath();
  if (platform::fileLength(path) < 0 || platform::removeFile(path)) return;
  promptOk("The last search results could not be deleted!|" + path);
}

void runSearch() {
  findState.results.entries.clear();
  findState.cursor = 0;
  findState.top = 0;
  ScrollList list;
  list.layout = resultLayout();
  list.row = resultRow;
  drawFindScreen(list);
  const std::int32_t area = messageBase.currentArea, message = messageBase.currentMessage;
  const std::int32_t pressesAtStart = input.presses;
  AreaRecord record;
  for (std::int32_t position = 0; position < areaCount(); ++position) {
    messageBase.currentArea = position;
    loadArea();
    if (areaAt(position, record)) drawSearchingPanel(record.areaName);
    if (!searchArea(pressesAtStart)) break;
  }
  // The key or click that stopped the search has done its work: Escape does
  // not close the list, nor Enter open a result.
  if (input.presses != pressesAtStart) waitForRelease();
  if (!saveFindResults()) sayUnsaved();
  messageBase.currentArea = area;
  loadArea();
  const auto count = static_cast<std::int32_t>(messageBase.messageList.size());
  messageBase.currentMessage = count == 0 || (message >= 0 && message < count) ? message : 0;
}

void findScreen(int& menuId) {
  loadFindResults();
  loadArchiveResults();
  ScrollList list;
  list.layout = resultLayout();
  list.row = resultRow;
  drawFindScreen(list);
  int next = MenuNone;
  do {
    pollMenuBar(next);
    helpHook("- Find Menu");
    applyFindInput(list, next);
  } while (!leavesScreen(next, MenuFind));
  menuId = next;
}

}  // namespace kestrune
