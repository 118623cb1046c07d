#include "replies/reply_menu.h"

#include <algorithm>

#include "config/help_viewer.h"
#include "config/options.h"
#include "packets/systems.h"
#include "reading/message_base.h"
#include "reading/message_viewer.h"
#include "replies/address_book.h"
#include "replies/reply_areas.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/textscreen.h"
#include "taglines/tagline_manager.h"

namespace kestrune {

namespace {

constexpr int kRowX = 80, kRowTop = 35, kRowCells = 60, kNameWidth = 29;
constexpr Rect kPanel{70, 10, 570, 400};
constexpr Rect kListArea{70, 35, 570, 355};
constexpr Rect kNewReplyButton{80, 360, 200, 390};
constexpr Rect kUpButton{280, 360, 320, 390};
constexpr Rect kDownButton{320, 360, 360, 390};
constexpr Rect kAddressBookButton{440, 360, 560, 390};
const char* const kNewReply = "New Reply";
const char* const kAddressBook = "Address Book";

ListRow replyRow(std::int32_t i) {
  std::string name = replyTo(i);
  name.resize(kNameWidth, ' ');
  return {name + " " + replySubject(i), Block1};
}

// 20 rows above the screen's buttons, without "Cancel".
ScrollList makeReplyList() {
  ScrollList list;
  list.layout.rows = 20;
  list.layout.x = kRowX;
  list.layout.y = kRowTop;
  list.layout.cells = kRowCells;
  list.layout.clickArea = kListArea;
  list.layout.upButton = kUpButton;
  list.layout.downButton = kDownButton;
  list.layout.cancelButton = false;
  list.row = replyRow;
  return list;
}

ScrollList replyList = makeReplyList();

// The list's cursor is the store's current reply; the store may have moved
// it (a store, a delete). The list shows a full page whenever there are
// replies enough.
void takeFromStore() {
  replyList.count = replyStore.count;
  replyList.cursor = replyStore.currentIndex;
  replyList.top = std::min(replyList.top, std::max(replyList.count - replyList.layout.rows, 0));
}

void giveToStore() { replyStore.currentIndex = replyList.cursor; }

}  // namespace

void drawReplyList() {
  takeFromStore();
  drawListRows(replyList);
  giveToStore();
}

void drawReplyMenu() {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  drawButton(kPanel, "");
  drawText(80, 15, Shadow1, 0, "Reply To:" + std::string(21, ' ') + "Subject:");
  drawButton(kNewReplyButton, kNewReply, ButtonHotkey);
  drawListArrows(replyList.layout);
  drawButton(kAddressBookButton, kAddressBook, ButtonHotkey);
  drawReplyList();
  setScreenTitle(" - Reply Menu");
}

namespace {

// The tagline the option asks for; empty when none.
std::string chosenTagline() {
  if (options.taglineSelection == "Random") return randomTagline();
  if (options.taglineSelection == "Manual") return chooseTagline();
  return {};
}

// Runs the editor and stores the reply on Send, or as it stands when the
// window closed on a changed reply (no tagline then); a failed write is
// said and the reply goes back to the editor with its text, to be sent
// again, exported or given up.
bool storeAfterEditing(ReplySaveMode mode, bool addTagline) {
  EditorOpening opening = EditorOpensReply;
  for (;;) {
    int result = EditorClosed;
    replyEditor(result, opening);
    if (result != EditorSend && result != EditorKeep) return false;
    const std::int32_t written = currentReply.textLength;
    if (addTagline && result == EditorSend) {
      const std::string tagline = chosenTagline();
      if (!tagline.empty() && !appendTagline(tagline)) maximumLineReached();
    }
    if (saveReplyStore(mode)) return true;
    currentReply.textLength = written;
    promptOk("The reply could not be saved!|The work directory cannot be written.");
    if (input.quitRequested) return false;
    opening = EditorReopensUnsaved;
  }
}

void deleteSelected() {
  if (!saveReplyStore(ReplyDelete)) promptOk("The reply could not be deleted!|The work directory cannot be written.");
}

void editSelected() {
  if (!loadReply(replyStore.currentIndex)) return;
  // Replaces the stored reply and adds no tagline, or the reply would gain one more with each
  // edit.
  storeAfterEditing(ReplyReplace, false);
}

void copySelected() {
  if (!loadReply(replyStore.currentIndex)) return;
  int result = 2;
  promptBox("Who should the copy be sent to?", "", 1, "OK|Cancel", 50, result);
  if (result != 1) return;
  currentReply.to = promptField(0);
  if (!saveReplyStore(ReplyAdd)) promptOk("The copy could not be saved!|The work directory cannot be written.");
}

void rightClick() {
  // Shows the row just clicked as selected before the question covers the list.
  drawReplyList();
  int result = 3;
  promptBox("Do you want to delete this reply|or send a copy to another user?", "", 0, "Delete|Copy|Abort", 0,
            result);
  if (result == 1) deleteSelected();
  if (result == 2) copySelected();
}

// The right button on a reply: it becomes the current one and is offered
// for deletion or a copy. False when the pointer is elsewhere.
bool listRightClick() {
  if (!(input.mouseButtons & kMouseRight) || !kListArea.contains(input.mouseX, input.mouseY)) return false;
  const std::int32_t r = (input.mouseY - kRowTop) / kListRowHeight;
  const std::int32_t i = replyList.top + r;
  if (r >= 0 && r < replyList.layout.rows && i < replyStore.count) {
    replyStore.currentIndex = i;
    rightClick();
    drawReplyMenu();
  }
  waitForRelease();
  return true;
}

// To the author of the viewer's message, under its subject; from the
// packet's user.
void startNewReply() {
  MessageHeader message;
  if (!viewedMessage(message)) message = MessageHeader{};
  currentReply.from = systemRecord.userName;
  currentReply.to = message.fromName;
  currentReply.subject = message.subject;
  currentReply.reference = message.number;
  int saved = 0;
  newReply(saved);
}

// To the address of an entry chosen in the address book, from the packet's
// user. An entry without a name is still an addressee.
void startAddressedReply() {
  std::string name, address;
  addressBook(name, address);
  if (address.empty() || input.quitRequested) return;
  currentReply.from = systemRecord.userName;
  currentReply.to = address;
  currentReply.subject = "Miscellaneous";
  currentReply.reference = 0;
  int saved = 0;
  newReply(saved);
}

// Handles the first of the screen's keys and clicks that applies.
void replyMenuInput(int& menuId) {
  const bool any = replyStore.count > 0;
  if (input.keyCode == KeyDelete && any) {
    int result = 2;
    promptBox("Are you sure you want to delete this reply?", "", 1, "OK|Cancel", 0, result);
    if (result == 1) deleteSelected();
    drawReplyMenu();
  } else if (listRightClick()) {
  } else if (buttonActivated(kAddressBookButton, kAddressBook, ButtonHotkey)) {
    startAddressedReply();
    drawReplyMenu();
  } else if (buttonActivated(kNewReplyButton, kNewReply, ButtonHotkey)) {
    startNewReply();
    drawReplyMenu();
  } else if (input.keyCode == KeyLeft) {
    menuId = MenuMessage;
  } else {
    takeFromStore();
    const ListResult result = applyListInput(replyList);
    giveToStore();
    if (result == ListResult::Chosen && any) {
      editSelected();
      drawReplyMenu();
    }
  }
}

}  // namespace

void replyMenu(int& menuId) {
  loadReplyStore();
  replyStore.currentIndex = 0;
  replyList.top = 0;
  drawReplyMenu();
  do {
    pollMenuBar(menuId);
    helpHook("- Reply Menu");
    if (menuId == MenuNone) replyMenuInput(menuId);
  } while (!leavesScreen(menuId, MenuReply));
}

bool appendTagline(const std::string& tagline) {
  const std::int32_t length = currentReply.textLength;
  const bool endsParagraph = length == 0 || replyTextByte(length - 1) == '\r';
  // Puts a blank line before the tagline: "Bye" becomes "Bye\r\r... tag\r", and a text already
  // ending in a CR gets one CR less.
  const std::string text = (endsParagraph ? "" : "\r") + std::string("\r... ") + tagline + "\r";
  if (length + static_cast<std::int32_t>(text.size()) > kMaxGeneratedText) return false;
  if (insertReplyText(length, text) == static_cast<std::int32_t>(text.size())) return true;
  // A partial insert lies wholly behind the old end, so restoring the length drops it; the wrap
  // then fits the index to the old text.
  currentReply.textLength = length;
  wrapReplyText();
  return false;
}

// The caller sets from, to and subject in currentReply beforehand; values left from an earlier
// reply would be kept, as only empty ones get a default.
void newReply(int& saved) {
  saved = 0;
  CurrentReply& r = currentReply;
  if (!newReplyArea(r.areaNumber)) {
    promptOk("No available message areas?|Load a packet first!");
    // newReplyArea may have switched the area list before failing, so the reading list is restored
    // on this way out too.
    leaveReplyAreas();
    return;
  }
  if (r.to.empty()) r.to = "All";
  if (r.subject.empty()) r.subject = "Miscellaneous";
  if (r.from.empty()) r.from = options.defaultUserName;
  r.flags = 0;
  r.textLength = 0;
  wrapReplyText();
  if (storeAfterEditing(ReplyAdd, true)) saved = 1;
  leaveReplyAreas();
}

}  // namespace kestrune
