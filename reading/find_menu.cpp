// Find.
//
// Sections: FIND.DAT and the results; matching one message; the messages
// worth matching; the screen; the search; opening a result; the screen's
// loop.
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
#include "reading/message_order.h"
#include "reading/message_text.h"
#include "reading/shell_sort.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

// Outlives each ScrollList: the screen and the search build their own lists and exchange the
// cursor and top row through this state.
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
  // Built on the first call, so upperCase runs 256 times in all and not once per character of each
  // message searched.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(upperCase(c));
    return t;
  }();
  out.resize(text.size());
  // The cast to unsigned char matters: where char is signed, code page 437 letters above 127 would
  // otherwise give a negative index.
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = table[static_cast<unsigned char>(text[i])];
}

// The wanted text must already be upper case, since only the searched text is converted here. The
// static buffer keeps its capacity from message to message, which makes the function unfit for use
// from two threads.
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
  // Giving up is cheap: an "@X" that is ordinary text merely sends the message through the full
  // decoding.
  if (ansi && (text.find("@X") != std::string_view::npos || text.find("@CLS") != std::string_view::npos ||
               text.find("@NOMORE") != std::string_view::npos)) {
    return false;
  }
  if (!ansi || text.find(kEsc) == std::string_view::npos) {
    upperInto(text, out);
    return true;
  }
  // Copies the stretches between colour sequences, so that a word coloured in the middle is still
  // found. For "AB", ESC, "[31m", "CD" the sequence starts at 2, the scan for its end runs from 4
  // to the "m" at 6, and copying resumes at 7, which gives "ABCD".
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
    // A final byte other than "m" is no colour change, so the copy could differ from what the
    // viewer shows. A sequence cut off by the end of the text has no final byte; it is left out,
    // and the next step moves past the end and stops the loop.
    if (end < text.size() && text[end] != 'm') return false;
    at = end + 1;
  }
  upperInto(kept, out);
  return true;
}

bool decodedLinesHold(std::string_view text, const std::string& wanted) {
  static DecodedText decoded;
  // Decodes under the current ansiOn and cleaningOn settings, so the same message can match or not
  // depending on them.
  decodeText(text, (ansiOn ? DecodeAnsi : 0) | (cleaningOn ? DecodeCleaning : 0), decoded);
  for (std::int32_t n = 0; n < decoded.lineCount; ++n) {
    // Each line is tested by itself, so a wanted text that is split over two decoded lines is not
    // found.
    if (upperText(messageLine(decoded, n)).find(wanted) != std::string::npos) return true;
  }
  return false;
}

// ---- The messages worth matching --------------------------------------------

// The record at offset of an area image, as a view of its own.
ByteView recordAt(ByteView image, std::int32_t offset) {
  std::int32_t length = 0;
  image.longInt(offset, length);
  return image.part(offset, length);
}


// The upper-cased text in raw bytes of any case, by Horspool's skips over
// the upper-cased alphabet: the bytes are never copied.
class CaseBlindSearch {
 public:
  explicit CaseBlindSearch(const std::string& wanted) : wanted_(wanted) {
    const auto& fold = foldTable();
    std::array<std::size_t, 256> folded;
    folded.fill(wanted_.size());
    for (std::size_t i = 0; i + 1 < wanted_.size(); ++i) folded[static_cast<unsigned char>(wanted_[i])] = wanted_.size() - 1 - i;
    for (int b = 0; b < 256; ++b) shift_[static_cast<std::size_t>(b)] = folded[fold[static_cast<std::size_t>(b)]];
  }
  // The first place from from on where the text begins; size when nowhere.
  std::size_t find(const std::uint8_t* data, std::size_t from, std::size_t size) const {
    const auto& fold = foldTable();
    const std::size_t m = wanted_.size();
    if (m == 0) return from;
    const auto last = static_cast<std::uint8_t>(wanted_[m - 1]);
    for (std::size_t end = from + m - 1; end < size; end += shift_[data[end]]) {
      if (fold[data[end]] != last) continue;
      const std::size_t start = end + 1 - m;
      std::size_t i = m - 1;
      while (i > 0 && fold[data[start + i - 1]] == static_cast<std::uint8_t>(wanted_[i - 1])) --i;
      if (i == 0) return start;
    }
    return size;
  }

 private:
  const std::string& wanted_;
  std::array<std::size_t, 256> shift_{};
};

// Where a record's text starts, past its three strings; record.size when
// the strings fill it.
std::size_t textStart(ByteView record) {
  ByteCursor strings(record, kMessageStringsOffset);
  std::string ignored;
  for (const char* field : {"toName", "fromName", "subject"}) strings.countedCut(ignored, field);
  return strings.atEnd() ? record.size : static_cast<std::size_t>(strings.position);
}

// Whether the lines of a text may hold wanted although its bytes do not:
// the decoder moves text (tabs, cursor moves, PCBoard codes), or dropping
// a run of colour sequences joins the characters on either side of it into
// two neighbours of wanted.
bool linesMayHoldOtherwise(std::string_view text, bool ansi, const std::string& wanted) {
  if (text.find('\t') != std::string_view::npos) return true;
  if (!ansi) return false;
  if (text.find("@X") != std::string_view::npos || text.find("@CLS") != std::string_view::npos ||
      text.find("@NOMORE") != std::string_view::npos) {
    return true;
  }
  const auto& fold = foldTable();
  for (std::size_t at = text.find("\x1b["); at != std::string_view::npos; at = text.find("\x1b[", at + 1)) {
    std::size_t end = at;
    while (end + 1 < text.size() && text[end] == kEsc && text[end + 1] == '[') {
      std::size_t last = end + 2;
      while (last < text.size() && static_cast<unsigned char>(text[last]) <= '@') ++last;
      if (last < text.size() && text[last] != 'm') return true;
      end = last + 1;
    }
    if (at > 0 && end < text.size()) {
      const std::uint8_t before = fold[static_cast<unsigned char>(text[at - 1])];
      const std::uint8_t after = fold[static_cast<unsigned char>(text[end])];
      for (std::size_t k = 1; k < wanted.size(); ++k) {
        if (static_cast<std::uint8_t>(wanted[k - 1]) == before && static_cast<std::uint8_t>(wanted[k]) == after) return true;
      }
    }
    at = std::max(at, end == 0 ? 0 : end - 1);
  }
  return false;
}

// The records of an area image (offsets in file order) that messageMatches
// may accept, in file order: those whose bytes hold the text in any case,
// and those whose lines may hold it otherwise. Every other record is one
// it refuses.
void recordsWorthMatching(ByteView image, const std::vector<std::int32_t>& records, const std::string& wanted,
                          std::vector<std::int32_t>& out) {
  out.clear();
  const auto recordEnd = [&](std::size_t r) {
    return r + 1 < records.size() ? static_cast<std::size_t>(records[r + 1]) : image.size;
  };
  const auto recordOf = [&](std::size_t offset) {
    return static_cast<std::size_t>(std::upper_bound(records.begin(), records.end(), static_cast<std::int64_t>(offset)) -
                                    records.begin()) - 1;
  };
  std::vector<char> worth(records.size(), 0);
  const CaseBlindSearch search(wanted);
  for (std::size_t at = records.empty() ? image.size : 0; (at = search.find(image.data, at, image.size)) < image.size;) {
    const std::size_t r = recordOf(at);
    worth[r] = 1;
    at = recordEnd(r);
  }
  // The bytes the decoder may make more of: tabs always, with ANSI the
  // escape and the start of a PCBoard code.
  const std::string_view bytes(reinterpret_cast<const char*>(image.data), image.size);
  std::string special = "\t";
  if (ansiOn) special += std::string{kEsc, '@'};
  for (const char c : special) {
    for (std::size_t at = records.empty() ? bytes.npos : bytes.find(c); at != bytes.npos; at = bytes.find(c, at)) {
      const std::size_t r = recordOf(at);
      at = recordEnd(r);
      if (worth[r]) continue;
      const ByteView record = recordAt(image, records[r]);
      std::uint16_t status = 0;
      record.word(kMessageStatusOffset, status);
      if (status & StatusTextNotInPacket) continue;
      const std::size_t start = textStart(record);
      const std::string_view text(reinterpret_cast<const char*>(record.data) + start, record.size - start);
      if (linesMayHoldOtherwise(text, ansiOn, wanted)) worth[r] = 1;
    }
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (worth[r]) out.push_back(records[r]);
  }
}

// ---- The screen ------------------------------------------------------------

ListRow resultRow(std::int32_t entry) {
  if (findInArchive) return {archiveResults.entries[static_cast<std::size_t>(entry)].row, Block1};
  return {findState.results.entries[static_cast<std::size_t>(entry)].subject, Block1};
}

ListLayout resultLayout() {
  ListLayout layout;
  // The click area fits these numbers: 18 rows of 16 pixels are 288, from 60 to 348, and 60 cells
  // of 8 pixels are 480, from 80 to 560.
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

// Adds the record at offset of the area at position as an entry; false once
// the list is full.
bool addResult(std::int32_t position, ByteView image, std::int32_t offset) {
  MessageHeader header;
  readMessageRecord(image, offset, header);
  findState.results.entries.push_back({position, offset, header.subject.substr(0, kMaxResultSubject)});
  drawCount();
  copyRect(1, 0, kCountField);
  return resultCount() < kMaxFindResults;
}

// Searches the area at position (its image) in the order of its message
// list: only the messages whose bytes may hold the text are matched, and
// only they are put in the list's order. False when the search is to end:
// the list is full, or a key or mouse button was pressed since it began, or
// the window is closing.
bool searchArea(std::int32_t position, ByteView image, std::int32_t pressesAtStart) {
  const std::string& wanted = findState.results.searchString;
  static std::vector<std::int32_t> records, worth;
  ParseResult ignored;
  listRecords(image, records, ignored);
  recordsWorthMatching(image, records, wanted, worth);
  orderSomeMessages(image, records, worth);
  for (const std::int32_t offset : worth) {
    if (messageMatches(recordAt(image, offset), wanted) && !addResult(position, image, offset)) return false;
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
  // Half of an 8-pixel cell per character centres the name: 10 characters start at 320 - 40 = 280.
  // The longest, 48 characters, runs from 128 to 512 and stays inside the panel.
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
  // The short header strings are tested first, so that a hit there saves handling the text at all.
  if (holdsUpper(subject, wanted) || holdsUpper(fromName, wanted) || holdsUpper(toName, wanted)) return true;
  // A summary entry's text is not the message's: only its header counts.
  if ((status & StatusTextNotInPacket) || strings.atEnd()) return false;
  const std::string_view text(reinterpret_cast<const char*>(record.data) + strings.position,
                              record.size - static_cast<std::size_t>(strings.position));
  static std::string lines;
  // A miss in the joined text settles the matter without decoding. A hit does not:
  // decodedLinesHold still has to find the text within a single line.
  if (textOfTheLines(text, ansiOn, lines) && lines.find(wanted) == std::string::npos) return false;
  return decodedLinesHold(text, wanted);
}

void loadFindResults() {
  MemBlock image;
  std::int32_t size = 0;
  findState.results = FindResults{};
  if (readWholeFile(findFilePath(), image, size)) parseFindFile(ByteView(image, size), areaCount(), findState.results);
  // Block 0 can hold up to 69 characters in any case; this brings the string to the form newSearch
  // produces, upper case and at most 45.
  findState.results.searchString = upperText(findState.results.searchString.substr(0, kMaxSearchString));
  freeBlock(image);
}

void clearFindResults() {
  findState = FindState{};
  const std::string path = findFilePath();
  // A negative length is taken to mean that there is no file, so nothing needs deleting and no
  // message appears.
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
  const std::int32_t pressesAtStart = input.presses;
  // Each area file is read once, into a block of the search's own: the area
  // being read stays loaded and is searched where it is.
  MemBlock searched;
  std::int32_t searchedSize = 0;
  AreaRecord record;
  for (std::int32_t position = 0; position < areaCount(); ++position) {
    if (!areaAt(position, record)) continue;
    ByteView image = areaView();
    if (position != messageBase.currentArea || image.size == 0) {
      ParseResult ignored;
      readAreaFile(record, searched, searchedSize, ignored);
      image = ByteView(searched, searchedSize);
    }
    drawSearchingPanel(record.areaName);
    if (!searchArea(position, image, pressesAtStart)) break;
  }
  freeBlock(searched);
  // The key or click that stopped the search has done its work: Escape does
  // not close the list, nor Enter open a result.
  if (input.presses != pressesAtStart) waitForRelease();
  if (!saveFindResults()) sayUnsaved();
  // The list shows the message read before from its top, as after loading
  // its area again.
  messageBase.messageListTop = 0;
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
