// The message viewer.
//
// Sections: the header's display strings and decoding; drawing the header
// and the text window; scrolling; stepping through messages and areas;
// Locate; the information box; the screen's loop.
#include "reading/message_viewer.h"

#include <algorithm>
#include <cstdio>

#include "config/help_viewer.h"
#include "config/options.h"
#include "core/packed_date.h"
#include "reading/archive_results.h"
#include "reading/archive_threads.h"
#include "reading/area_index.h"
#include "reading/message_base.h"
#include "reading/message_export.h"
#include "reading/message_index.h"
#include "reading/message_notes.h"
#include "reading/message_text.h"
#include "reading/printing.h"
#include "reading/read_marks.h"
#include "replies/address_book.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr int kTextY = 93;
constexpr int kRowHeight = 16;
constexpr Rect kTextArea = rectAt(0, kTextY, kPageWidth, kViewerRows * kRowHeight);
constexpr Rect kHeaderPanel{0, 0, 500, 93};
constexpr Rect kLocateButton{500, 0, 570, 31};
constexpr Rect kAreaButton{500, 31, 570, 62};
constexpr Rect kIndexButton{500, 62, 570, 93};
constexpr Rect kPrintButton{570, 0, 640, 31};
constexpr Rect kExportButton{570, 31, 640, 62};
constexpr Rect kPreviousButton{570, 62, 605, 93};
constexpr Rect kNextButton{605, 62, 640, 93};
constexpr Rect kFromRow{5, 25, 365, 45};
constexpr Rect kToRow{5, 45, 365, 65};
constexpr int kLeftLabelX = 5, kLeftValueX = 50, kLeftValueWidth = 39;
constexpr int kRightLabelX = 368, kRightValueX = 410, kRightValueWidth = 10;
constexpr int kHeaderRowY[4] = {8, 28, 48, 68};
// A field's first character is drawn at x 50: occurrence p (1-based) at 42 + 8p.
constexpr int kHighlightBaseX = 42;
constexpr int kHighlightCells = 40;
// "Unread" at the end of the Area row, over the last cells of a long name.
constexpr int kUnreadX = kLeftValueX + 8 * (kLeftValueWidth - 6), kUnreadWidth = 6;
constexpr int kToggleShownMs = 275;  // five ticks of 55 ms
constexpr int kHeldScrollMs = 35;
constexpr int kStatusBoxWidth = 30;
constexpr int kLocateFieldWidth = 30;
constexpr int kDefaultAnsiBackground = 17;  // ColorComponent "Default ANSI Background"
const std::string kPreviousCaption(1, kGlyphLeftArrow);
const std::string kNextCaption(1, kGlyphRightArrow);

struct ViewerState {
  std::int32_t top = 0;  // viewerTop: the decoded line in the first text row
  std::string previousSearchText;
  std::string area, date, time, position, status;  // the header's display strings
  // The message that was unread when it was shown: its header says so while
  // it stays the current one.
  std::int32_t unreadArea = -1, unreadMessage = -1;
};

ViewerState viewer;

// An archived message shown in place of the packet's.
struct ArchivedShown {
  bool active = false;
  bool ofLoadedBoard = false;
  bool forReplies = false;  // shown last, and of the loaded board
  ArchivedMessage message;
};

ArchivedShown archived;

std::int32_t messageCount() { return static_cast<std::int32_t>(messageBase.messageList.size()); }
std::int32_t lineCount() { return decodedText.lineCount; }
// The largest value top may take: the last page is full, and a text shorter than the window gives
// 0.
std::int32_t lastPageTop() { return std::max(lineCount() - kViewerRows, 0); }

// ---- The header's display strings and decoding ------------------------------

std::int32_t currentRecordLength() {
  std::int32_t length = 0;
  // The range is checked before the index is used, since currentMessage may point past a list that
  // is empty or has become shorter.
  if (messageBase.currentMessage < 0 || messageBase.currentMessage >= messageCount()) return 0;
  areaView().longInt(messageBase.messageList[static_cast<std::size_t>(messageBase.currentMessage)], length);
  return length;
}

void buildDisplayStrings() {
  const MessageHeader& h = messageBase.header;
  AreaRecord area;
  viewer.area = archived.active ? "Archive"
                : areaAt(messageBase.currentArea, area) ? shownAreaName(area.areaName) : std::string();
  viewer.date = shownDate(h.date);
  viewer.time = shownTime(h.time);
  viewer.position = archived.active ? "1 of 1"
                                    : std::to_string(messageBase.currentMessage + 1) + " of " +
                                          std::to_string(messageCount());
  viewer.status = (h.status & StatusPrivate) ? "Private" : "Public";
}

// Empties the header too, because drawHeaderValues takes the names and the subject straight from
// it; in an area without messages the old ones would stay on the screen.
void clearDisplayStrings() {
  messageBase.header = MessageHeader{};
  viewer.area.clear();
  viewer.date.clear();
  viewer.time.clear();
  viewer.position.clear();
  viewer.status.clear();
}

// ---- Drawing the header and the text window -----------------------------------

void drawHeaderHighlight(const std::string& field, int y) {
  if (searchText.empty()) return;
  // Only the field is upper-cased here, as locate stores searchText in upper case already. The
  // first occurrence in the field is the one highlighted.
  const std::size_t found = upperText(field).find(searchText);
  if (found == std::string::npos) return;
  const int p = static_cast<int>(found) + 1;
  // Keeps the highlight inside the 39 cells of the value. A match at index 35 has p 36 and x 330,
  // and at most 4 cells are left; one at index 39 has p 40, width 0, and is not drawn.
  const int width = std::min(static_cast<int>(searchText.size()), kHighlightCells - p);
  if (width > 0) drawText(kHighlightBaseX + 8 * p, y, Highlight, width, field.substr(found, static_cast<std::size_t>(width)));
}

void drawHeaderValues() {
  const MessageHeader& h = messageBase.header;
  const std::string* left[4] = {&viewer.area, &h.fromName, &h.toName, &h.subject};
  const std::string* right[4] = {&viewer.date, &viewer.time, &viewer.position, &viewer.status};
  for (int i = 0; i < 4; ++i) {
    drawText(kLeftValueX, kHeaderRowY[i], Block1, kLeftValueWidth, *left[i]);
    drawText(kRightValueX, kHeaderRowY[i], Block1, kRightValueWidth, *right[i]);
    if (i > 0) drawHeaderHighlight(*left[i], kHeaderRowY[i]);
  }
  if (!archived.active && viewer.unreadArea == messageBase.currentArea &&
      viewer.unreadMessage == messageBase.currentMessage && messageCount() > 0) {
    drawText(kUnreadX, kHeaderRowY[0], Highlight, kUnreadWidth, "Unread");
  }
}

// Shown, the message is read; the header keeps saying it was not.
void markShownMessageRead() {
  if (messageCount() == 0 || messageRead(messageBase.currentMessage)) return;
  viewer.unreadArea = messageBase.currentArea;
  viewer.unreadMessage = messageBase.currentMessage;
  setMessageRead(messageBase.currentMessage, true);
}

// Goes through every row of the window even when the text is shorter: drawMessageLine paints lines
// past the end blank, which wipes what the rows held before.
void drawTextRows() {
  for (int i = 0; i < kViewerRows; ++i) drawMessageLine(viewer.top + i, viewer.top, kTextY);
}

void drawSummaryNotice() {
  fillRect(kTextArea, paletteIndexOf(kDefaultAnsiBackground));
  drawText(176, 200, Block1, 36, "Message text not available in packet");
  if (messageBase.header.status & StatusMarkedForRetrieval) {
    drawText(196, 240, Highlight, 31, "Message is marked for retrieval");
  } else {
    drawText(180, 240, Block1, 35, "Message is not marked for retrieval");
  }
  drawText(192, 280, Block1, 32, "Press SPACE BAR to change status");
}

void copyTextArea() { copyRect(1, 0, kTextArea); }

// Builds the fixed parts on page 1 and leaves the values and the text to loadCurrentMessage, whose
// final copy shows the whole screen at once. Calling it also decodes the message again.
void drawViewerScreen() {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  drawButton(kHeaderPanel, "");
  const char* const leftLabels[4] = {"Area:", "From:", "  To:", "Subj:"};
  const char* const rightLabels[4] = {"Date:", "Time:", " Msg:", "Stat:"};
  for (int i = 0; i < 4; ++i) {
    drawText(kLeftLabelX, kHeaderRowY[i], Shadow1, 0, leftLabels[i]);
    drawText(kRightLabelX, kHeaderRowY[i], Shadow1, 0, rightLabels[i]);
  }
  drawButton(kLocateButton, "Locate", ButtonHotkey);
  drawButton(kAreaButton, "Area", ButtonHotkey);
  drawButton(kIndexButton, "Index", ButtonHotkey);
  drawButton(kPrintButton, "Print", ButtonHotkey);
  drawButton(kExportButton, "Export", ButtonHotkey);
  drawButton(kPreviousButton, kPreviousCaption);
  drawButton(kNextButton, kNextCaption);
  setScreenTitle(" - Message Viewer");
  loadCurrentMessage();
}

// ---- Scrolling ------------------------------------------------------------------

void scrollUpOneLine() {
  if (viewer.top < 1) return;
  --viewer.top;
  // All rows but the last move down by one row height, so only the line that enters at the top has
  // to be drawn. top is already lowered, which makes that line land on the first row.
  moveRect(rectAt(0, kTextY, kPageWidth, (kViewerRows - 1) * kRowHeight), kRowHeight);
  drawMessageLine(viewer.top, viewer.top, kTextY);
  copyTextArea();
}

void scrollDownOneLine() {
  // Stops at the last full page. For a text shorter than the window the right side is negative, so
  // top stays 0.
  if (viewer.top >= lineCount() - kViewerRows) return;
  ++viewer.top;
  // The rectangle starts at the second row, y 109, and moves up 16 pixels to y 93; the freed last
  // row then gets line top + kViewerRows - 1.
  moveRect(rectAt(0, kTextY + kRowHeight, kPageWidth, (kViewerRows - 1) * kRowHeight), -kRowHeight);
  drawMessageLine(viewer.top + kViewerRows - 1, viewer.top, kTextY);
  copyTextArea();
}

// Accepts any line number and clamps it to 0 through lastPageTop(), so the paging keys can pass a
// value beyond either end.
void showPageAt(std::int32_t top) {
  viewer.top = std::max(std::min(lastPageTop(), top), 0);
  drawTextRows();
  copyTextArea();
}

// ---- Stepping through messages and areas ------------------------------------------

void showFirstPageOfMessage() {
  // Has to come before the load, which draws from viewer.top.
  viewer.top = 0;
  loadCurrentMessage();
}

// Into the next or previous area; false at the last (first) one, where the
// viewer gives way to the System screen.
bool stepArea(bool forward) {
  const std::int32_t area = messageBase.currentArea + (forward ? 1 : -1);
  if (area < 0 || area >= areaCount()) return false;
  messageBase.currentArea = area;
  changeArea();
  // The count is read after changeArea because it has to be that of the new area. Going backward
  // lands on its last message; an empty area would give -1, hence the lower limit of 0.
  messageBase.currentMessage = forward ? 0 : std::max(messageCount() - 1, 0);
  showFirstPageOfMessage();
  delay(1);
  return true;
}

bool stepMessage(bool forward) {
  const std::int32_t next = messageBase.currentMessage + (forward ? 1 : -1);
  // Past either end of the list the step goes on into the neighbouring area, so going back from
  // message 0 shows the last message of the previous one. An empty area is passed the same way.
  if (next < 0 || next >= messageCount()) return stepArea(forward);
  messageBase.currentMessage = next;
  showFirstPageOfMessage();
  return true;
}

bool somethingHeld() { return input.mouseButtons != 0 || input.keyChar != 0 || input.keyCode != 0; }

// The arrow buttons and keys: with Ctrl one step of an area, otherwise a
// message at a time while held. next becomes MenuSystem past the ends.
void holdStep(bool forward, int& next) {
  // The first step from an archived message goes back to the packet's.
  if (archived.active) {
    archived.active = false;
    searchText.clear();
    showFirstPageOfMessage();
    waitForRelease();
    return;
  }
  // Ctrl counts as it was at the press: it is often let go during the pause.
  const bool byArea = input.ctrlFlag != 0;
  const Rect& button = forward ? kNextButton : kPreviousButton;
  const std::string& caption = forward ? kNextCaption : kPreviousCaption;
  drawButton(button, caption, ButtonPressed);
  copyRect(1, 0, button);
  delay(1);
  searchText.clear();
  bool moved = true;
  if (byArea) {
    moved = stepArea(forward);
  } else {
    do {
      moved = stepMessage(forward);
      pause(kHeldScrollMs);
    } while (moved && somethingHeld() && !input.quitRequested);
  }
  if (!moved) next = MenuSystem;
  drawButton(button, caption);
  copyRect(1, 0, button);
}

// ---- Locate ---------------------------------------------------------------------------

bool lineHasSearchText(std::int32_t n) { return upperText(messageLine(n)).find(searchText) != std::string::npos; }

// The first line from `from` on that holds searchText, looked for up to the
// last page, shown at the top as far as the text allows.
std::int32_t firstMatchTop(std::int32_t from) {
  // The scan stops just after lastPageTop(), as any later line is already visible on the last
  // page. Without a match the line ends there too, and the result is the last page.
  std::int32_t line = std::max(from, 0);
  while (line < lineCount() - (kViewerRows - 1) && !lineHasSearchText(line)) ++line;
  return std::max(std::min(lastPageTop(), line), 0);
}

// The search reads the lines decoded earlier, so decodedText must still hold the current message
// when this is called; the load afterwards draws the page and its highlights.
void showFirstMatchFrom(std::int32_t from) {
  viewer.top = firstMatchTop(from);
  loadCurrentMessage();
}

// The next occurrence below the page shown: the lines of the page itself are
// skipped, the first line below it is the first one looked at.
void findNextBelowPage() {
  const std::int32_t below = viewer.top + kViewerRows;
  viewer.top = std::max(std::min(lastPageTop(), below), 0);
  showFirstMatchFrom(below);
}

void locate() {
  if (messageCount() == 0) {
    promptOk("No Message in Area?");
    return;
  }
  viewer.previousSearchText = searchText;
  const bool offersNext = !searchText.empty();
  setPromptField(0, searchText);
  const int cancel = offersNext ? 3 : 2;
  int answer = cancel;
  promptBox("Enter text to locate in current message", "", 1, offersNext ? "Next|OK|Cancel" : "OK|Cancel",
            kLocateFieldWidth, answer, offersNext ? PromptKeepValues : PromptClearsValues);
  const std::string field = promptField(0);
  if (field.empty() || answer == cancel || input.quitRequested) {
    loadCurrentMessage();
    return;
  }
  searchText = upperText(field);
  if (offersNext && answer == 1 && searchText == viewer.previousSearchText) {
    findNextBelowPage();
  } else {
    showFirstMatchFrom(0);
  }
}

// ---- The information box -----------------------------------------------------------------

// The rows of the design and the character set the message came in below
// them; the box grows by that row.
constexpr Rect kInformationPanel{10, 110, 630, 380};
constexpr Rect kInformationOk{270, 340, 370, 370};
constexpr int kInformationRows = 10;

// The character set the current message came in: as its import noted it,
// code page 437 when nothing was noted.
std::string shownCharset() {
  MessageNote note;
  if (archived.active) return "CP437";  // as the archive keeps its text
  if (messageCount() == 0) return {};
  messageNoteOf(messageBase.currentMessage, note);
  return note.charset.empty() ? "CP437" : note.charset;
}

// The archive's id of the message shown; 0 when the archive lacks it.
std::int64_t shownArchiveId() {
  if (archived.active) return archived.message.id;
  if (messageCount() == 0 || !options.archiveOn) return 0;
  return archivedIdOfLoaded(messageBase.header, messageBase.currentAreaNumber);
}

// ", 2 of 5 in its thread" when the archive knows the thread.
std::string threadPlace() {
  std::vector<ThreadEntry> thread;
  std::int32_t position = 0;
  const std::int64_t id = shownArchiveId();
  if (id == 0 || !archiveThread(id, thread, position)) return "";
  return ", " + std::to_string(position + 1) + " of " + std::to_string(thread.size()) + " in its thread";
}

void drawInformation() {
  const MessageHeader& h = messageBase.header;
  drawButton(kInformationPanel, "Message Information", ButtonCaptionAtTop);
  const char* const labels[kInformationRows] = {" System:", "   Area:", "   From:", "     To:", "Subject:",
                                                "Message:", "   Date:", " Status:", "   Size:", "Charset:"};
  const std::string values[kInformationRows] = {
      archived.active ? archived.message.boardName : loadedSystemName(),
      viewer.area,
      h.fromName,
      h.toName,
      h.subject,
      (archived.active ? std::string("Archive")
                       : std::string("#").append(std::to_string(messageBase.currentMessage + 1)).append(" of ").append(
                             std::to_string(messageCount())).append(" messages")) + threadPlace(),
      viewer.date + " at " + viewer.time,
      (h.status & StatusPrivate) ? "Private Message" : "Public Message",
      std::to_string(lineCount()) + " Lines",
      shownCharset()};
  for (int k = 0; k < kInformationRows; ++k) {
    drawText(17, 140 + 20 * k, Shadow1, 0, labels[k]);
    drawText(85, 140 + 20 * k, Block1, 67, values[k]);
  }
  drawButton(kInformationOk, "OK", ButtonHotkey);
}

// ---- The screen's loop ---------------------------------------------------------------------

void print() {
  if (messageCount() == 0) {
    promptOk("No Message to Print?");
    return;
  }
  printMessage();
  drawViewerScreen();
}

void addAddress(const std::string& name) {
  if (name.empty()) return;
  addNewAddress(name);
  drawViewerScreen();
}

void chooseArea() {
  archived.active = false;
  const std::int32_t area = messageBase.currentArea, message = messageBase.currentMessage;
  std::int32_t position = area;
  areaIndex(position, true);
  if (position != messageBase.currentArea) {
    messageBase.currentArea = position;
    loadArea();
  }
  // Personal Mail moves the message, and may keep the area.
  if (area != messageBase.currentArea || message != messageBase.currentMessage) {
    viewer.top = 0;
    searchText.clear();
  }
  drawViewerScreen();
}

void nextUnread() {
  archived.active = false;
  if (!goToNextUnread()) {
    promptOk("No unread messages");
    loadCurrentMessage();
    return;
  }
  searchText.clear();
  showFirstPageOfMessage();
}

void chooseMessage() {
  archived.active = false;
  const std::int32_t area = messageBase.currentArea, message = messageBase.currentMessage;
  messageIndex();
  if (area != messageBase.currentArea || message != messageBase.currentMessage) {
    viewer.top = 0;
    searchText.clear();
  }
  drawViewerScreen();
}

// Flips the caller's switch through the reference. The text is then decoded anew from its first
// page, because line numbers can differ under the other setting.
void toggleSwitch(bool& on, const std::string& name) {
  on = !on;
  showStatus(kStatusBoxWidth, name + (on ? " ON" : " OFF"), "");
  pause(kToggleShownMs);
  showFirstPageOfMessage();
}

// Paces scrolling while a mouse button is held; a key press goes on without this pause.
void afterMouseScroll() {
  if (input.mouseButtons != 0) pause(kHeldScrollMs);
}

// The screen's own buttons; true when one of them took the input.
bool applyButtons(int& next) {
  // This chain runs before applyTextKeys, so Ctrl with Up or Down opens an index here and does not
  // scroll the text.
  if (buttonActivated(kPrintButton, "Print", ButtonHotkey)) {
    print();
  } else if (buttonActivated(kAreaButton, "Area", ButtonHotkey) || (input.ctrlFlag && input.keyCode == KeyDown)) {
    chooseArea();
  } else if (buttonActivated(kIndexButton, "Index", ButtonHotkey) || (input.ctrlFlag && input.keyCode == KeyUp)) {
    chooseMessage();
  } else if (buttonActivated(kExportButton, "Export", ButtonHotkey)) {
    exportCurrentMessage(viewer.area);
    loadCurrentMessage();
  } else if (mouseIn(kPreviousButton) || input.keyCode == KeyLeft) {
    holdStep(false, next);
  } else if (mouseIn(kNextButton) || input.keyCode == KeyRight) {
    holdStep(true, next);
  } else {
    return false;
  }
  return true;
}

// The text window's keys and clicks; true when one of them took the input.
bool applyTextKeys() {
  // In the text window the left button scrolls up and the right one down, the same as the Up and
  // Down keys.
  const bool left = (input.mouseButtons & kMouseLeft) && kTextArea.contains(input.mouseX, input.mouseY);
  const bool right = (input.mouseButtons & kMouseRight) && kTextArea.contains(input.mouseX, input.mouseY);
  if (left || input.keyCode == KeyUp) {
    scrollUpOneLine();
    afterMouseScroll();
  } else if (right || input.keyCode == KeyDown) {
    scrollDownOneLine();
    afterMouseScroll();
  } else if (input.keyCode == KeyPageUp) {
    showPageAt(viewer.top - kViewerRows);
  } else if (input.keyCode == KeyPageDown) {
    showPageAt(viewer.top + kViewerRows);
  } else if (input.keyCode == KeyHome) {
    showPageAt(0);
  } else if (input.keyCode == KeyEnd) {
    showPageAt(lastPageTop());
  } else {
    return false;
  }
  return true;
}

constexpr int kCharCtrlA = 1;
constexpr int kCharCtrlC = 3;
constexpr int kCharCtrlT = 20;

// The thread of the message shown, across packets; the one chosen opens in
// the Archive area.
void listThread() {
  std::vector<ThreadEntry> thread;
  std::int32_t position = 0;
  const std::int64_t id = shownArchiveId();
  if (id == 0 || !archiveThread(id, thread, position)) {
    promptOk("This message is not in the archive.");
    loadCurrentMessage();
    return;
  }
  const std::int64_t chosen = threadList(thread, position);
  ArchivedMessage message;
  if (chosen != 0 && archivedMessage(chosen, message)) {
    openArchivedInViewer(message);
    viewer.top = 0;
    drawViewerScreen();
  }
}

void applyOtherKeys() {
  const int c = input.keyChar;
  const bool rightOnHeader = (input.mouseButtons & kMouseRight) && kHeaderPanel.contains(input.mouseX, input.mouseY);
  const bool leftClick = (input.mouseButtons & kMouseLeft) != 0;
  if (c == kCharCtrlC) {
    toggleSwitch(cleaningOn, "Message Cleaning");
  } else if (c == kCharCtrlA) {
    toggleSwitch(ansiOn, "ANSI Decoding");
  } else if (c == kCharTab || rightOnHeader) {
    showMessageInformation();
  } else if (c == kCharCtrlT) {
    listThread();
  } else if (c == kCharSpace && (messageBase.header.status & StatusTextNotInPacket)) {
    toggleRetrievalMarksSaid(input.ctrlFlag != 0);
    loadCurrentMessage();
  } else if (leftClick && kFromRow.contains(input.mouseX, input.mouseY)) {
    waitForRelease();
    addAddress(messageBase.header.fromName);
  } else if (leftClick && kToRow.contains(input.mouseX, input.mouseY)) {
    waitForRelease();
    addAddress(messageBase.header.toName);
  } else if (buttonActivated(kLocateButton, "Locate", ButtonHotkey)) {
    locate();
  } else if ((c == 'N' || c == 'n') && !searchText.empty()) {
    findNextBelowPage();
  } else if (c == 'U' || c == 'u') {
    nextUnread();
  }
}

}  // namespace

std::string shownDate(std::uint16_t packedDate) {
  return std::to_string(packedMonth(packedDate)) + "/" + std::to_string(packedDay(packedDate)) + "/" +
         std::to_string(packedYear(packedDate));
}

std::string shownTime(std::uint16_t packedTime) {
  int hour = packedHour(packedTime);
  const int minute = packedMinute(packedTime);
  const bool pm = hour >= 12;
  if (pm) hour -= 12;
  if (hour == 0) hour = 12;
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d %s", hour, minute, pm ? "pm" : "am");
  return text;
}

void loadCurrentMessage() {
  clearDisplayStrings();
  archived.forReplies = archived.active && archived.ofLoadedBoard;
  if (archived.active) {
    messageBase.header = archived.message.header;
    decodeText(archived.message.header.text, (ansiOn ? DecodeAnsi : 0) | (cleaningOn ? DecodeCleaning : 0), decodedText);
    buildDisplayStrings();
  } else if (messageCount() > 0) {
    if (currentRecordLength() > kLongRecordLength) showStatus(kStatusBoxWidth, "Extracting Message...", "");
    decodeMessage();
    buildDisplayStrings();
    markShownMessageRead();
  } else {
    decodeText({}, 0, decodedText);
  }
  drawHeaderValues();
  if (!archived.active && messageCount() > 0 && (messageBase.header.status & StatusTextNotInPacket)) {
    drawSummaryNotice();
  } else {
    drawTextRows();
  }
  copyRect(1, 0, kShownArea);
}

void showMessageInformation() {
  // Page 2 keeps the viewer's screen while the box is drawn on page 1; copying it back at the end
  // restores the view without decoding the message again.
  copyRect(1, 2, kShownArea);
  setDrawPage(1);
  drawInformation();
  copyRect(1, 0, kShownArea);
  waitForRelease();
  while (!input.quitRequested) {
    pollInput(false);
    if (buttonActivated(kInformationOk, "OK", ButtonHotkey)) break;
  }
  copyRect(2, 1, kShownArea);
  copyRect(1, 0, kShownArea);
}

void messageViewer(int& menuId) {
  viewer.top = 0;
  viewer.unreadArea = viewer.unreadMessage = -1;
  if (!searchText.empty() && !archived.active) {
    decodeMessage();
    viewer.top = firstMatchTop(0);
  }
  drawViewerScreen();
  int next = MenuNone;
  do {
    pollMenuBar(next);
    helpHook("- Message Viewer");
    if (!applyButtons(next) && !applyTextKeys()) applyOtherKeys();
  } while (!leavesScreen(next, MenuMessage));
  // What the reply side reads is the packet's message unless the archived
  // one is of the loaded board.
  if (archived.active && !archived.ofLoadedBoard) decodeMessage();
  archived.active = false;
  menuId = next;
}

// Only while the packet of its board is loaded: another load forgets it.
bool answersArchived() { return archived.forReplies && archivedOfLoadedBoard(archived.message); }

bool viewedMessage(MessageHeader& out) {
  if (answersArchived()) {
    out = archived.message.header;
    return true;
  }
  if (!messageAt(messageBase.currentMessage, out)) return false;
  // The board's number lives beside the area file.
  MessageNote note;
  messageNoteOf(messageBase.currentMessage, note);
  out.number = note.number;
  return true;
}

void decodeViewedMessage() {
  if (!answersArchived()) {
    decodeMessage();
    return;
  }
  messageBase.header = archived.message.header;
  decodeText(messageBase.header.text, (ansiOn ? DecodeAnsi : 0) | (cleaningOn ? DecodeCleaning : 0), decodedText);
}

void showArchivedMessage(const ArchivedMessage& message, bool ofLoadedBoard) {
  archived.active = true;
  archived.ofLoadedBoard = ofLoadedBoard;
  archived.message = message;
}

}  // namespace kestrune
