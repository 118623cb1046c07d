/*
 * Runs the message list as a loop that handles its own keys first and passes other input to the
 * scroll list. The ScrollList holds a working copy of the position in messageBase: takeFromBase
 * fills it after an area change, giveToBase writes it back after list input. Marking and read
 * state work on messageBase.currentMessage, so the two must agree before the next key is handled.
 * The area and message at entry are remembered for a cancel.
 */
#include "reading/message_index.h"

#include "config/help_viewer.h"
#include "reading/area_index.h"
#include "reading/message_base.h"
#include "reading/read_marks.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr std::size_t kMarkCells = 7;
constexpr std::size_t kNumberLastCell = 5;
constexpr std::size_t kUnreadCell = 6;
constexpr std::size_t kCountLastCell = 4;
constexpr int kCountLineX = 40, kCountLineY = 390;

std::int32_t messageCount() { return static_cast<std::int32_t>(messageBase.messageList.size()); }

ListRow messageRow(std::int32_t entry) {
  MessageHeader header;
  // An entry outside the list is drawn as a blank row.
  if (!messageAt(entry, header)) return {"", Block1};
  return {messageRowText(entry, header.status, header.subject, !messageRead(entry)), Block1};
}

// The list follows the message base: its cursor is currentMessage and its
// top messageListTop.
void takeFromBase(ScrollList& list) {
  list.count = messageCount();
  list.cursor = messageBase.currentMessage;
  list.top = messageBase.messageListTop;
}

void giveToBase(const ScrollList& list) {
  messageBase.currentMessage = list.cursor;
  messageBase.messageListTop = list.top;
}

void drawMessageIndex(ScrollList& list) {
  AreaRecord area;
  areaAt(messageBase.currentArea, area);
  setDrawPage(1);
  drawListFrame(trimBlanks(shownAreaName(area.areaName)));
  std::string countLine = "      Messages";
  putRightAligned(countLine, kCountLastCell, messageCount());
  drawText(kCountLineX, kCountLineY, Shadow1, 0, countLine);
  setScreenTitle(" - Message Index");
  drawListRows(list);
}

// A step past the first or last message goes on into the neighbouring area.
bool crossArea(ScrollList& list, ListEnd end) {
  const bool back = end == ListEnd::Start;
  // No step leads before area 0 or past the last one: with three areas, position 2 refuses to go
  // forward.
  if (back ? messageBase.currentArea < 1 : messageBase.currentArea >= areaCount() - 1) return false;
  messageBase.currentArea += back ? -1 : 1;
  changeArea();
  // Going back lands on the last message, so 12 messages give position 11; max keeps an empty area
  // at 0 instead of -1.
  messageBase.currentMessage = back ? std::max(messageCount() - 1, 0) : 0;
  // The list must be refreshed here, because messageIndex calls giveToBase afterwards and would
  // otherwise put the old area's cursor into the new one.
  takeFromBase(list);
  drawMessageIndex(list);
  return true;
}

void chooseArea(ScrollList& list) {
  std::int32_t position = messageBase.currentArea;
  areaIndex(position, true);
  // loadArea sets the message position and list top to 0, so picking the same area again skips it
  // and keeps the user's place.
  if (position != messageBase.currentArea) {
    messageBase.currentArea = position;
    loadArea();
  }
  takeFromBase(list);
  drawMessageIndex(list);
}

}  // namespace

std::string messageRowText(std::int32_t position, std::uint16_t status, const std::string& subject, bool unread) {
  std::string text(kMarkCells, ' ');
  if (unread) text[kUnreadCell] = kGlyphUnread;
  // A message marked for retrieval shows the check mark even when its text is also missing from
  // the packet, as both share cell 0.
  if (status & StatusMarkedForRetrieval) {
    text[0] = kGlyphCheckMark;
  } else if (status & StatusTextNotInPacket) {
    text[0] = '-';
  }
  // Widened to 64 bits so that adding 1 cannot overflow.
  putRightAligned(text, kNumberLastCell, std::int64_t{position} + 1);
  return (text + subject).substr(0, kListCells);
}

void toggleRetrievalMarksSaid(bool allMessages) {
  if (toggleRetrievalMarks(allMessages)) return;
  promptOk("The retrieval marks could not be saved!");
}

void messageIndex() {
  const std::int32_t entryArea = messageBase.currentArea;
  const std::int32_t entryMessage = messageBase.currentMessage;
  if (messageCount() == 0) {
    promptOk("No Messages in this area!");
    return;
  }
  ScrollList list;
  takeFromBase(list);
  list.row = messageRow;
  // Captured by reference so that crossArea changes the list being driven, not a copy.
  list.pastEnd = [&list](ListEnd end) { return crossArea(list, end); };
  drawMessageIndex(list);
  waitForRelease();
  // When a quit is requested the loop just ends, and the position reached is kept, not the one at
  // entry.
  while (!input.quitRequested) {
    pollInput(false);
    helpHook("- Message Index");
    if (input.keyCode == KeyLeft) {
      chooseArea(list);
      continue;
    }
    if (input.keyChar == 'R' || input.keyChar == 'r') {
      setMessageRead(messageBase.currentMessage, !messageRead(messageBase.currentMessage));
      drawListRows(list);
      continue;
    }
    if (input.keyChar == kCharSpace) {
      // Space alone toggles the current message; with Ctrl it toggles the whole list.
      toggleRetrievalMarksSaid(input.ctrlFlag != 0);
      drawListRows(list);
      continue;
    }
    const ListResult result = input.keyChar == kCharEscape ? ListResult::Cancelled : applyListInput(list);
    giveToBase(list);
    if (result == ListResult::Chosen) return;
    if (result == ListResult::Cancelled) {
      if (messageBase.currentArea != entryArea) {
        messageBase.currentArea = entryArea;
        loadArea();
      }
      // Set after loadArea, which would reset it to 0. Read and retrieval marks changed meanwhile
      // are not undone.
      messageBase.currentMessage = entryMessage;
      return;
    }
  }
}

}  // namespace kestrune
