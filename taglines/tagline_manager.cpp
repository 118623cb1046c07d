// The taglines.
//
// Sections: the list and TAGLINE.DAT; TEMPTAG.DAT and the selection list;
// stealing; the manager's screen; its buttons and keys; the screen's loop.
#include "taglines/tagline_manager.h"

#include <algorithm>
#include <cmath>

#include "config/directories.h"
#include "config/help_viewer.h"
#include "config/options.h"
#include "core/memblock.h"
#include "platform/dosfs.h"
#include "platform/random.h"
#include "platform/window.h"
#include "reading/find_menu.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/message_text.h"
#include "reading/shell_sort.h"
#include "screen/buttons.h"
#include "screen/fileselector.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"
#include "taglines/tagline_file.h"

namespace kestrune {

// The one list shared by the manager, the chooser, stealing and importing. The functions below
// change it in memory first and then rewrite the file from it. While unreadable is set, texts may
// be empty or only part of the file, so nothing may be saved from it.
TaglineList taglineList;

std::string taglineFilePath() { return systemsDirectory + kTaglineFileName; }
std::string tempTagFilePath() { return systemsDirectory + kTempTagFileName; }

// ---- The list and TAGLINE.DAT ------------------------------------------------

namespace {

std::int32_t taglineCount() { return static_cast<std::int32_t>(taglineList.texts.size()); }

// A directory of that name counts as there too, so loadTaglines goes on to try the read instead of
// reporting an empty list.
bool fileThere(const std::string& path) { return platform::fileLength(path) >= 0 || platform::isDirectory(path); }

void sayUnreadable() {
  promptOk("The taglines could not be read!|" + taglineFilePath() + "|It is left as it is.");
}

void sayUnsaved() { promptOk("The taglines could not be saved!|" + taglineFilePath()); }

// A change that did not reach the file is said, and the list shows the file.
void afterChange(bool saved) {
  if (saved) return;
  // The message is chosen before the reload, because loadTaglines clears the unreadable flag and
  // sets it anew.
  if (taglineList.unreadable) {
    sayUnreadable();
  } else {
    sayUnsaved();
  }
  const std::int32_t current = taglineList.current;
  loadTaglines();
  taglineList.current = current;
}

}  // namespace

// Replaces the texts with those of the file. No file is a valid empty list and returns true. A
// failed read or a file with too many taglines sets unreadable and returns false; in the second
// case the first kMaxTaglines stay in the list for display and choosing.
bool loadTaglines() {
  TaglineList& list = taglineList;
  list.texts.clear();
  list.unreadable = false;
  const std::string path = taglineFilePath();
  if (!fileThere(path)) return true;
  MemBlock image;
  std::int32_t size = 0;
  if (!readWholeFile(path, image, size)) {
    list.unreadable = true;
    return false;
  }
  // More taglines than the list holds: a save would lose the rest.
  TaglineCount count = TaglineCount::Whole;
  parseTaglineFile(ByteView(image, size), list.texts, &count);
  freeBlock(image);
  if (count == TaglineCount::Whole) return true;
  list.unreadable = true;
  return false;
}

// The refusal is what keeps a file that was not fully loaded from being overwritten with a partial
// list.
bool saveTaglines() {
  if (taglineList.unreadable) return false;
  return writeWholeFile(taglineFilePath(), taglineFileImage(taglineList.texts));
}

// The new tagline goes to the end and becomes the current one. When the save fails, both the list
// and the current index are put back, so memory matches the state before the call. It shows no
// message; the caller does that.
bool addTagline(const std::string& text) {
  if (taglineList.unreadable || taglineCount() >= kMaxTaglines) return false;
  const std::int32_t current = taglineList.current;
  taglineList.texts.push_back(text.substr(0, kMaxTaglineText));
  taglineList.current = taglineCount() - 1;
  if (saveTaglines()) return true;
  taglineList.texts.pop_back();
  taglineList.current = current;
  return false;
}

// Sorts indexes, not the texts, so the current tagline can be followed to its new place. Texts
// that compare equal when folded end up side by side, and only the first of them is kept.
bool sortTaglines() {
  TaglineList& list = taglineList;
  if (list.unreadable) return false;
  std::vector<std::int32_t> order(list.texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
  shellSort(order, [&list](std::int32_t a, std::int32_t b) {
    return compareFolded(list.texts[static_cast<std::size_t>(a)], list.texts[static_cast<std::size_t>(b)]) > 0;
  });
  std::vector<std::string> sorted;
  std::int32_t current = 0;
  for (const std::int32_t i : order) {
    const std::string& text = list.texts[static_cast<std::size_t>(i)];
    const bool duplicate = !sorted.empty() && compareFolded(sorted.back(), text) == 0;
    if (!duplicate) sorted.push_back(text);
    // The index of the last text kept is right for a dropped duplicate as well. With "b", "A", "a"
    // and current 2, the two forms of "a" merge into entry 0 and current becomes 0.
    if (i == list.current) current = static_cast<std::int32_t>(sorted.size()) - 1;
  }
  list.texts = std::move(sorted);
  list.current = std::max(current, 0);
  return saveTaglines();
}

// An index out of range gives an empty text, so an empty list needs no test by the caller.
std::string taglineText(std::int32_t i) {
  if (i < 0 || i >= taglineCount()) return {};
  return taglineList.texts[static_cast<std::size_t>(i)];
}

// Reads the file anew on each call, which replaces the texts in the shared list. The result of the
// load is not needed: whatever could be loaded is drawn from, and an empty list gives an empty
// tagline.
std::string randomTagline() {
  loadTaglines();
  const std::int32_t count = taglineCount();
  if (count == 0) return {};
  const auto i = static_cast<std::int32_t>(std::floor(platform::randomUnit() * count));
  // With 4 taglines, 0.6 gives floor(2.4), entry 2. The clamp keeps the index inside the list even
  // for a unit value of 1.
  return taglineText(std::clamp(i, 0, count - 1));
}

// ---- TEMPTAG.DAT and the selection list ----------------------------------------

namespace {

constexpr Rect kSelectPanel{10, 20, 630, 440};
constexpr Rect kAllButton{20, 400, 100, 430};
constexpr Rect kNoneButton{100, 400, 180, 430};
constexpr Rect kSaveButton{460, 400, 540, 430};
constexpr Rect kSelectCancelButton{540, 400, 620, 430};
const char* const kNoneFound = "No Taglines Were Found?";

struct Candidate {
  std::string text;
  bool keep = false;
};

ListLayout selectionLayout() {
  ListLayout layout;
  layout.rows = 21;
  layout.x = 20;
  layout.y = 50;
  layout.cells = 75;
  // 336 pixels high for 21 rows, 16 pixels a row; a change to rows must change this area with it.
  layout.clickArea = Rect{20, 50, 620, 386};
  layout.upButton = Rect{280, 400, 320, 430};
  layout.downButton = Rect{320, 400, 360, 430};
  // The Cancel button of this screen is drawn by drawSelection and tested in the loop of
  // selectTaglines.
  layout.cancelButton = false;
  layout.beepAtEnds = false;
  return layout;
}

// Stealing and importing call this first, so that a leftover file is not offered when they find
// nothing. selectTaglines calls it once the selection is over.
void removeTempTags() {
  const std::string path = tempTagFilePath();
  if (platform::fileLength(path) >= 0) platform::removeFile(path);
}

// TEMPTAG.DAT written whole from what a steal or an import found; false
// (said) when it could not be.
bool writeTempTags(const std::vector<std::string>& found) {
  std::string image;
  image.reserve(found.size() * kTempTagRecordSize);
  for (const std::string& text : found) image += tempTagRecord(text);
  if (writeWholeFile(tempTagFilePath(), image)) return true;
  promptOk("The taglines found could not be saved!|" + tempTagFilePath());
  return false;
}

// Sorted by upper-cased text; then each kept only when it differs from the
// one kept before it, which drops empty ones too.
std::vector<Candidate> candidatesOf(std::vector<std::string> texts) {
  shellSort(texts, [](const std::string& a, const std::string& b) { return compareFolded(a, b) > 0; });
  std::vector<Candidate> kept;
  std::string previous;
  for (std::string& text : texts) {
    if (compareFolded(text, previous) == 0) continue;
    // Copied before the next line moves the text away; the next comparison needs it.
    previous = text;
    kept.push_back({std::move(text), false});
  }
  return kept;
}

void drawSelection(ScrollList& list) {
  setDrawPage(1);
  clearPage();
  drawButton(kSelectPanel, "Select the taglines you wish to keep", ButtonCaptionAtTop);
  drawButton(kAllButton, "All", ButtonHotkey);
  drawButton(kNoneButton, "None", ButtonHotkey);
  drawListArrows(list.layout);
  drawButton(kSaveButton, "Save", ButtonHotkey);
  drawButton(kSelectCancelButton, "Cancel", ButtonHotkey);
  drawListRows(list);
}

// Besides setting the marks, this takes the list back to its first entry.
void markAll(std::vector<Candidate>& candidates, ScrollList& list, bool keep) {
  for (Candidate& c : candidates) c.keep = keep;
  list.cursor = 0;
  list.top = 0;
  drawListRows(list);
}

void toggle(std::vector<Candidate>& candidates, ScrollList& list) {
  // With no entries the cursor points at nothing, and the index below would be out of range.
  if (list.count < 1) return;
  Candidate& c = candidates[static_cast<std::size_t>(list.cursor)];
  c.keep = !c.keep;
  drawListRows(list);
}

// The marked ones added to TAGLINE.DAT, in list order, as far as the list
// holds them; one rewrite. False when none was added.
bool keepMarked(const std::vector<Candidate>& candidates) {
  if (taglineList.unreadable) {
    sayUnreadable();
    return false;
  }
  bool added = false;
  std::int32_t left = 0;
  for (const Candidate& c : candidates) {
    if (!c.keep) continue;
    // The loop runs on when the list is full, only to count what is left out. With room for one
    // and three marked, one is added and the message says 2.
    if (taglineCount() >= kMaxTaglines) {
      ++left;
      continue;
    }
    taglineList.texts.push_back(c.text);
    // The last one added becomes current; the sort that the callers run afterwards carries it
    // along to its new place.
    taglineList.current = taglineCount() - 1;
    added = true;
  }
  if (left > 0) promptOk("The tagline list is full!|" + std::to_string(left) + " marked taglines were not added.");
  if (!added) return false;
  // All additions go out in a single save. If it fails, afterChange reports it and reloads, which
  // drops the additions from memory too.
  const bool saved = saveTaglines();
  afterChange(saved);
  return saved;
}

}  // namespace

// Offers what TEMPTAG.DAT holds and adds the marked entries to the list. True means that at least
// one was added and saved; stealAndSort and importTaglines sort only then. The temporary file is
// used up whichever way the selection ends.
bool selectTaglines() {
  const std::string path = tempTagFilePath();
  // This is also how a steal or an import without results ends: they write no file, and the
  // message comes from here.
  if (platform::fileLength(path) < 0) {
    int answer = 1;
    promptBox(kNoneFound, "", 1, "OK", 0, answer);
    return false;
  }
  MemBlock image;
  std::int32_t size = 0;
  std::vector<std::string> texts;
  if (readWholeFile(path, image, size)) parseTempTagFile(ByteView(image, size), texts);
  freeBlock(image);
  std::vector<Candidate> candidates = candidatesOf(std::move(texts));

  ScrollList list;
  list.layout = selectionLayout();
  list.count = static_cast<std::int32_t>(candidates.size());
  // The row text is built from candidates at each drawing, so a changed mark shows on the next
  // drawListRows. The vector is captured by reference and must outlive the list.
  list.row = [&candidates](std::int32_t entry) {
    const Candidate& c = candidates[static_cast<std::size_t>(entry)];
    return ListRow{std::string(1, c.keep ? kGlyphCheckMark : ' ') + " " + c.text, Block1};
  };
  drawSelection(list);
  bool added = false;
  for (;;) {
    pollInput(false);
    if (input.quitRequested) break;
    helpHook("- Tagline Menu");
    if (buttonActivated(kSelectCancelButton, "Cancel", ButtonHotkey) || input.keyChar == kCharEscape) break;
    if (buttonActivated(kSaveButton, "Save", ButtonHotkey)) {
      // The selection closes after Save even if nothing was added; keepMarked has then shown its
      // own message where one applies.
      added = keepMarked(candidates);
      break;
    }
    if (buttonActivated(kAllButton, "All", ButtonHotkey)) {
      markAll(candidates, list, true);
      continue;
    }
    if (buttonActivated(kNoneButton, "None", ButtonHotkey)) {
      markAll(candidates, list, false);
      continue;
    }
    // A click on an entry makes it the current one and turns its mark.
    if ((input.mouseButtons & kMouseLeft) && list.layout.clickArea.contains(input.mouseX, input.mouseY)) {
      const std::int32_t row = (input.mouseY - list.layout.y) / kListRowHeight;
      // The click area has room for all rows, so a click below the last entry of a short list has
      // to be ignored here.
      if (row >= 0 && row < list.layout.rows && list.top + row < list.count) {
        list.cursor = list.top + row;
        toggle(candidates, list);
      }
      // Without this wait, a button still held down would turn the mark back on the next pass of
      // the loop.
      waitForRelease();
      continue;
    }
    if (input.keyChar == kCharSpace) {
      toggle(candidates, list);
      continue;
    }
    if (applyListInput(list) == ListResult::Chosen) toggle(candidates, list);
  }
  // Every way out of the loop arrives here, Save, Cancel and a closing window alike.
  removeTempTags();
  return added;
}

// ---- Stealing --------------------------------------------------------------------

namespace {

// The taglines of the loaded area's messages added to found; false once
// found is full or the window is closing.
bool stealFromArea(std::vector<std::string>& found) {
  // Walks the messages by moving the shared currentMessage and decoding each one. The position and
  // the decoded text are left changed; stealTaglines puts them back.
  const auto count = static_cast<std::int32_t>(messageBase.messageList.size());
  for (std::int32_t position = 0; position < count; ++position) {
    messageBase.currentMessage = position;
    decodeMessage();
    for (std::int32_t n = 0; n < decodedText.lineCount; ++n) {
      std::string tagline = taglineOfLine(messageLine(n));
      if (tagline.empty()) continue;
      // Tested only when another tagline turns up, so false here means there was one that no
      // longer fitted.
      if (static_cast<std::int32_t>(found.size()) >= kMaxFoundTaglines) return false;
      found.push_back(std::move(tagline));
    }
    // Polled once per message, so that closing the window ends a long scan early.
    pollInputWhileWorking();
    if (input.quitRequested) return false;
  }
  return true;
}

}  // namespace

// Scans every area by loading each in turn, then restores the area and message the user was
// reading, and only after that writes the findings and opens the selection. The restoring comes
// before the early returns below, so a closed window or a failed write also leaves the reader's
// place intact.
bool stealTaglines() {
  removeTempTags();
  const std::int32_t area = messageBase.currentArea, message = messageBase.currentMessage;
  std::vector<std::string> found;
  AreaRecord record;
  setDrawPage(1);
  for (std::int32_t position = 0; position < areaCount(); ++position) {
    messageBase.currentArea = position;
    loadArea();
    if (areaAt(position, record)) drawSearchingPanel(record.areaName);
    if (!stealFromArea(found)) break;
  }
  messageBase.currentArea = area;
  loadArea();
  const auto count = static_cast<std::int32_t>(messageBase.messageList.size());
  // The old position is kept if the reloaded area still has it, or has no messages at all.
  // Position 12 in a list now 10 long falls back to 0.
  messageBase.currentMessage = count == 0 || (message >= 0 && message < count) ? message : 0;
  // What the viewer and quoting take as the message read is that one again.
  decodeMessage();
  if (input.quitRequested) return false;
  if (static_cast<std::int32_t>(found.size()) >= kMaxFoundTaglines) {
    promptOk("More taglines were found than the list holds!|The first " + std::to_string(kMaxFoundTaglines) +
             " are offered.");
  }
  // With nothing found no file is written. The old one was removed at the start, so selectTaglines
  // says that there are none.
  if (!found.empty() && !writeTempTags(found)) return false;
  return selectTaglines();
}

// ---- The manager's screen ------------------------------------------------------

namespace {

constexpr Rect kPanel{20, 20, 620, 400};
constexpr Rect kAddButton{30, 360, 110, 390};
constexpr Rect kLocateButton{110, 360, 190, 390};
constexpr Rect kImportButton{450, 360, 530, 390};
constexpr Rect kExportButton{530, 360, 610, 390};
constexpr Rect kRandomButton{190, 360, 270, 390};
constexpr Rect kChoosingCancelButton{370, 360, 450, 390};
constexpr int kCountLabelX = 240, kCountX = 320, kCountY = 25, kCountCells = 10;
constexpr int kRowCells = 72;
constexpr int kLocateFieldWidth = 50;
const char* const kTitle = " - Tagline Manager";
const char* const kHelpTopic = "- Tagline Menu";

// State of one opening of the screen. The list is a working copy for drawing and input; the
// lasting cursor and top are in taglineList, and drawRows and takeFromList carry them across.
// chosen stays empty unless chooseCurrent fills it.
struct Manager {
  ScrollList list;
  bool choosing = false;
  bool done = false;    // choosing mode: a tagline chosen or Cancel
  std::string chosen;
};

ListLayout managerLayout(bool choosing) {
  ListLayout layout;
  layout.rows = 19;
  layout.x = 31;
  layout.y = 50;
  layout.cells = kRowCells;
  layout.clickArea = Rect{31, 50, 607, 354};
  // Choosing mode shows no arrow buttons; the keys still step.
  layout.upButton = choosing ? Rect{} : Rect{280, 360, 320, 390};
  layout.downButton = choosing ? Rect{} : Rect{320, 360, 360, 390};
  layout.cancelButton = false;
  layout.beepAtEnds = false;
  return layout;
}

// The list's cursor is the current tagline.
void takeFromList(Manager& m) {
  taglineList.current = m.list.cursor;
  taglineList.top = m.list.top;
}

// Hands the shared position to the list, draws, and takes the position back in case the drawing
// adjusted it. Code that changes taglineList.current calls this, directly or through drawManager,
// to bring the list in line.
void drawRows(Manager& m) {
  m.list.count = taglineCount();
  m.list.cursor = taglineList.current;
  m.list.top = taglineList.top;
  drawListRows(m.list);
  takeFromList(m);
}

void drawManager(Manager& m) {
  setDrawPage(1);
  // In choosing mode the page is not cleared and no menu bar is drawn, so the panel goes over what
  // the page already shows.
  if (!m.choosing) {
    clearPage();
    drawMenuBar();
  }
  drawButton(kPanel, "");
  if (m.choosing) {
    drawButton(kRandomButton, "Random", ButtonHotkey);
    drawButton(kChoosingCancelButton, "Cancel", ButtonHotkey);
  } else {
    drawButton(kAddButton, "Add", ButtonHotkey);
    drawButton(kLocateButton, "Locate", ButtonHotkey);
    drawListArrows(m.list.layout);
    drawButton(kImportButton, "Import", ButtonHotkey);
    drawButton(kExportButton, "Export", ButtonHotkey);
  }
  drawText(kCountLabelX, kCountY, Shadow1, 0, "Taglines:");
  drawText(kCountX, kCountY, Block1, kCountCells, std::to_string(taglineCount()));
  drawRows(m);
  setScreenTitle(kTitle);
}

// ---- Its buttons and keys ------------------------------------------------------

// The field of slot 0 as the prompt left it.
std::string field() { return promptField(0); }

void prefill(const std::string& text, int width) {
  setPromptField(0, text.substr(0, static_cast<std::size_t>(width)));
}

void removeCurrent() {
  const std::int32_t i = taglineList.current;
  if (i < 0 || i >= taglineCount()) return;
  if (taglineList.unreadable) {
    sayUnreadable();
    return;
  }
  // The index is not moved, so the tagline that followed the deleted one becomes current.
  taglineList.texts.erase(taglineList.texts.begin() + i);
  afterChange(saveTaglines());
}

void deleteCurrent() {
  if (taglineCount() == 0) {
    platform::beep();
    return;
  }
  // Starts as Cancel; only an answer of 1 deletes.
  int answer = 2;
  promptBox("Are you sure you want to delete this tagline?", "", 1, "OK|Cancel", 0, answer);
  if (answer == 1 && !input.quitRequested) removeCurrent();
}

// Edits or deletes the current tagline in a prompt. The changed text replaces the old one in place
// and the list is not sorted again, so the entry keeps its position.
void editCurrent() {
  const std::int32_t i = taglineList.current;
  if (i < 0 || i >= taglineCount()) return;
  prefill(taglineText(i), kTaglineFieldWidth);
  // A tagline longer than the field shows its start; left as it was, the
  // field keeps the whole tagline.
  const std::string shown = field();
  int answer = 3;
  promptBox("Edit Tagline", "", 2, "Delete|OK|Cancel", kTaglineFieldWidth, answer, PromptKeepValues);
  if (input.quitRequested) return;
  if (answer == 1) {
    removeCurrent();
  } else if (answer == 2) {
    const std::string text = trimBlanks(field());
    // An emptied field changes nothing; removing a tagline takes the Delete button. The comparison
    // with shown keeps a 90-character tagline from being cut to 75 by a plain OK.
    if (text.empty() || field() == shown) return;
    if (taglineList.unreadable) {
      sayUnreadable();
      return;
    }
    taglineList.texts[static_cast<std::size_t>(i)] = text;
    afterChange(saveTaglines());
  }
}

void stealAndSort() {
  // Sorting follows only when something was added, and it also merges new taglines with equal ones
  // already in the list.
  if (stealTaglines() && !input.quitRequested) afterChange(sortTaglines());
}

void add(const Manager& m) {
  // Stealing needs message areas to scan and is not offered while choosing. The extra button
  // shifts the answers: Steal, OK, Cancel are 1, 2, 3; without it OK and Cancel are 1 and 2.
  const bool offersSteal = areaCount() > 0 && !m.choosing;
  int answer = offersSteal ? 3 : 2;
  if (offersSteal) {
    promptBox("Enter New Tagline|or click STEAL to scan messages for taglines", "", 2, "Steal|OK|Cancel",
              kTaglineFieldWidth, answer);
  } else {
    promptBox("Enter New Tagline", "", 1, "OK|Cancel", kTaglineFieldWidth, answer);
  }
  if (input.quitRequested) return;
  const int ok = offersSteal ? 2 : 1;
  if (offersSteal && answer == 1) {
    stealAndSort();
    return;
  }
  const std::string text = trimBlanks(field());
  if (answer != ok || text.empty()) return;
  if (taglineList.unreadable) {
    sayUnreadable();
    return;
  }
  if (taglineCount() >= kMaxTaglines) {
    promptOk("The tagline list is full!");
    return;
  }
  // addTagline has already undone its change; afterChange(false) shows the message and reloads the
  // list.
  if (!addTagline(text)) {
    afterChange(false);
    return;
  }
  // The sort saves a second time. If the new tagline equals an old one, only one of the two stays,
  // and it is the current one.
  afterChange(sortTaglines());
}

// The first tagline after start whose text holds the search text becomes
// the current one.
void locateTagline(Manager& m, std::int32_t start) {
  const std::string wanted = upperText(trimBlanks(taglineList.searchText));
  if (wanted.empty()) return;
  // The search starts after start and does not wrap around: -1 searches the whole list, and the
  // current index gives the next match. When nothing matches, the current tagline stays as it was.
  for (std::int32_t i = std::max(start + 1, 0); i < taglineCount(); ++i) {
    if (upperText(taglineText(i)).find(wanted) == std::string::npos) continue;
    taglineList.current = i;
    drawRows(m);
    return;
  }
  drawRows(m);
  int answer = 1;
  promptBox("No More Matches", "", 1, "OK", 0, answer);
}

// The first use asks for a text and searches from the top. Later uses show the last text again and
// offer Next. The text is kept in taglineList, where the N key finds it, until openManager clears
// it.
void locate(Manager& m) {
  std::string& search = taglineList.searchText;
  if (search.empty()) {
    int answer = 2;
    promptBox("Locate Tagline", "", 1, "OK|Cancel", kLocateFieldWidth, answer);
    if (input.quitRequested || answer != 1 || field().empty()) return;
    search = field();
    locateTagline(m, -1);
    return;
  }
  prefill(search, kLocateFieldWidth);
  int answer = 3;
  promptBox("Locate Tagline", "", 1, "Next|OK|Cancel", kLocateFieldWidth, answer, PromptKeepValues);
  if (input.quitRequested || answer == 3) return;
  const std::string entry = field();
  // Next goes on from the current tagline only if the text is unchanged; an edited text starts
  // again at the top, just like OK.
  if (answer == 1 && entry == search) {
    locateTagline(m, taglineList.current);
    return;
  }
  // An emptied field is stored as well. locateTagline then returns at once, the N key does
  // nothing, and the next Locate begins with the first prompt.
  search = entry;
  locateTagline(m, -1);
}

// Reads a text file into lines, passes them through TEMPTAG.DAT to the selection, and sorts the
// list if any were kept. The current tagline goes back to the first entry afterwards, even when
// the selection was cancelled.
void importTaglines() {
  std::string directory = options.packetDirectory, name;
  int result = 0;
  fileSelector("Import Taglines From Text File", directory, name, result, SelectorExistingFile);
  if (result != 1 || input.quitRequested || platform::fileLength(directory + name) < 0) return;
  removeTempTags();
  MemBlock image;
  std::int32_t size = 0;
  if (!readWholeFile(directory + name, image, size)) {
    freeBlock(image);
    promptOk("The file could not be read!|" + directory + name);
    return;
  }
  // importedLines copies each line into its own string, so the block can be freed right after.
  const std::vector<std::string> lines =
      importedLines(std::string_view(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::size_t>(size)));
  freeBlock(image);
  if (!lines.empty() && !writeTempTags(lines)) return;
  if (selectTaglines() && !input.quitRequested) afterChange(sortTaglines());
  taglineList.current = 0;
  taglineList.top = 0;
}

// Writes the taglines in list order, one per line, each ended by CR LF so that importedLines can
// read them back. An existing file is touched only after the user picks Append or Overwrite.
void exportTaglines() {
  std::string directory = options.replyPacketPath, name;
  int result = 0;
  fileSelector("Export Taglines", directory, name, result);
  if (result != 1 || input.quitRequested || name.empty()) return;
  const std::string path = directory + name;
  bool append = false;
  if (platform::fileLength(path) >= 0) {
    int answer = 3;
    promptBox("File Already Exists!", "", 2, "Append|Overwrite|Cancel", 0, answer);
    if (input.quitRequested || answer == 3) return;
    append = answer == 1;
  }
  std::string text;
  for (const std::string& tagline : taglineList.texts) text += tagline + "\r\n";
  platform::FileChannel file;
  bool written = append ? file.openAppend(path) : file.openOutput(path);
  written = written && file.write(text.data(), static_cast<std::int32_t>(text.size()));
  // close comes first in the condition, so the file is closed even when opening or writing failed.
  // A failed close counts as a failed export.
  if (!(file.close() && written)) promptOk("The taglines could not be exported!|" + path);
}

// Setting done ends the loop of chooseTagline. On an empty list nothing happens and the screen
// stays open.
void chooseCurrent(Manager& m) {
  if (taglineCount() == 0) return;
  m.chosen = taglineText(taglineList.current);
  m.done = true;
}

// Only moves the cursor to a random entry; the user still has to choose it or draw another.
void pickRandom(Manager& m) {
  const std::int32_t count = taglineCount();
  if (count == 0) {
    platform::beep();
    return;
  }
  const auto i = static_cast<std::int32_t>(std::floor(platform::randomUnit() * count));
  taglineList.current = std::clamp(i, 0, count - 1);
  drawRows(m);
}

// A click on a row: the tagline becomes the current one and is chosen or
// edited at once.
bool clickedRow(Manager& m) {
  const ListLayout& layout = m.list.layout;
  if (!(input.mouseButtons & kMouseLeft) || !layout.clickArea.contains(input.mouseX, input.mouseY)) return false;
  const std::int32_t row = (input.mouseY - layout.y) / kListRowHeight;
  // Counts from the top row last taken from the list, which matches what is on the screen.
  const std::int32_t entry = taglineList.top + row;
  // The button must be up before the edit prompt opens, or the same press could act on the prompt.
  waitForRelease();
  // True although nothing was selected: the click is used up and must not go on to applyListInput.
  if (row < 0 || row >= layout.rows || entry >= taglineCount()) return true;
  taglineList.current = entry;
  drawRows(m);
  if (m.choosing) {
    chooseCurrent(m);
  } else {
    editCurrent();
    drawManager(m);
  }
  return true;
}

// Handles one round of input: first the buttons and keys of the current mode, then a click on a
// row, and last the list's own movement. At most one of these acts per call, because each returns
// as soon as it has used the input.
void applyManagerInput(Manager& m) {
  if (m.choosing) {
    if (buttonActivated(kChoosingCancelButton, "Cancel", ButtonHotkey) || input.keyChar == kCharEscape) {
      m.done = true;
      return;
    }
    if (buttonActivated(kRandomButton, "Random", ButtonHotkey)) {
      pickRandom(m);
      return;
    }
  } else {
    // Tells whether a button or key was handled. If so, the screen is drawn anew, since the
    // prompts and file selectors have drawn over it; otherwise the input goes on to the list.
    const bool redraws = [&m] {
      if (buttonActivated(kAddButton, "Add", ButtonHotkey)) {
        add(m);
      } else if (buttonActivated(kLocateButton, "Locate", ButtonHotkey)) {
        locate(m);
      } else if (buttonActivated(kImportButton, "Import", ButtonHotkey)) {
        importTaglines();
      } else if (buttonActivated(kExportButton, "Export", ButtonHotkey)) {
        exportTaglines();
      } else if (input.keyCode == KeyDelete) {
        deleteCurrent();
      } else if ((input.keyChar == 'N' || input.keyChar == 'n') && !taglineList.searchText.empty()) {
        locateTagline(m, taglineList.current);
      } else {
        return false;
      }
      return true;
    }();
    if (redraws) {
      if (!input.quitRequested) drawManager(m);
      return;
    }
  }
  if (clickedRow(m)) return;
  // Adding and deleting change the number of taglines, so the count is refreshed before the list
  // moves its cursor.
  m.list.count = taglineCount();
  const ListResult result = applyListInput(m.list);
  // The new cursor must be in taglineList before the choice is acted on, because chooseCurrent and
  // editCurrent read it from there.
  takeFromList(m);
  if (result != ListResult::Chosen || taglineCount() == 0) return;
  if (m.choosing) {
    chooseCurrent(m);
  } else {
    editCurrent();
    if (!input.quitRequested) drawManager(m);
  }
}

// Prepares a fresh Manager for either mode and resets the shared position and search text. An
// unreadable file is reported, but the screen still opens; the functions that change the list
// check the flag themselves.
void openManager(Manager& m, bool choosing) {
  m.choosing = choosing;
  m.list.layout = managerLayout(choosing);
  // Looks the text up at each drawing, so changes to the list need no new callback.
  m.list.row = [](std::int32_t entry) { return ListRow{taglineText(entry), Block1}; };
  taglineList.searchText.clear();
  taglineList.current = 0;
  taglineList.top = 0;
  if (!loadTaglines()) sayUnreadable();
  drawManager(m);
}

}  // namespace

// ---- The screen's loop ---------------------------------------------------------

void taglineManager(int& menuId) {
  Manager m;
  openManager(m, false);
  int next = MenuNone;
  do {
    pollMenuBar(next);
    helpHook(kHelpTopic);
    // A menu choice made in this round comes first: the screen's own input is skipped and the loop
    // test decides whether to leave.
    if (next == MenuNone && !input.quitRequested) applyManagerInput(m);
  } while (!leavesScreen(next, MenuTagline));
  menuId = next;
}

// Runs the same screen in choosing mode, without the menu bar, and returns the tagline picked. The
// result is empty after Cancel, Escape or a closing window.
std::string chooseTagline() {
  Manager m;
  openManager(m, true);
  while (!m.done && !input.quitRequested) {
    pollInput(false);
    helpHook(kHelpTopic);
    // Tested again because the poll just above may have set the flag after the loop condition was
    // checked.
    if (!input.quitRequested) applyManagerInput(m);
  }
  return m.chosen;
}

}  // namespace kestrune
