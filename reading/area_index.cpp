/*
 * Lists the areas of the loaded packet with their message and unread counts and hands back the one
 * chosen. areaIndex keeps an AreaRows that the list's row callback reads through areaRow. The
 * personal row shifts the areas after it by one, so list rows and area positions are converted
 * with areaOf and rowOf and must not be mixed. changeArea works on messageBase.currentArea
 * instead, which has to be set beforehand.
 */
#include "reading/area_index.h"

#include <algorithm>

#include "config/help_viewer.h"
#include "reading/message_base.h"
#include "reading/personal_mail.h"
#include "reading/read_marks.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr std::size_t kCountCells = 5;
constexpr std::size_t kUnreadLastCell = kCountCells + 1 + 6;
// Five cells of count, a blank and six of unread end at cell 12; one more blank puts the name at
// offset 13.
constexpr std::size_t kNameStart = kUnreadLastCell + 1;
constexpr int kMinStatusWidth = 20;
constexpr int kChangingPauseMs = 550;  // ten ticks of 55 ms
constexpr int kLegendX = 40, kLegendY = 390;

// The rows of the list: the areas, and "Personal Mail" after the bulletins
// (row personalRow; -1 without it).
struct AreaRows {
  std::int32_t personalRow = -1;
  std::int32_t personalCount = 0, personalUnread = 0;

  std::int32_t count() const { return areaCount() + (personalRow >= 0 ? 1 : 0); }
  // With personalRow 1, area 0 is row 0 and area 1 is row 2; back again, row 2 is area 1. The
  // personal row itself stands for no area, so callers test for it first.
  std::int32_t areaOf(std::int32_t row) const { return personalRow >= 0 && row > personalRow ? row - 1 : row; }
  std::int32_t rowOf(std::int32_t area) const { return personalRow >= 0 && area >= personalRow ? area + 1 : area; }
};

AreaRows rowsWithPersonal(bool personal) {
  AreaRows rows;
  if (!personal) return rows;
  const std::vector<PersonalMessage> messages = personalMessages();
  if (messages.empty()) return rows;
  AreaRecord first;
  // Row 1 when the bulletins are the first area, otherwise row 0, ahead of the areas.
  rows.personalRow = areaAt(0, first) && first.areaNumber == kBulletinAreaNumber ? 1 : 0;
  rows.personalCount = static_cast<std::int32_t>(messages.size());
  for (const PersonalMessage& m : messages) rows.personalUnread += personalRead(m) ? 0 : 1;
  return rows;
}

ListRow areaRow(const AreaRows& rows, std::int32_t entry) {
  if (entry == rows.personalRow) {
    return {areaRowText(kPersonalAreaName, rows.personalCount, rows.personalUnread), Block1Inverse};
  }
  AreaRecord area;
  if (!areaAt(rows.areaOf(entry), area)) return {"", Block1};
  return {areaRowText(area.areaName, area.messageCount, unreadInArea(area.areaNumber)),
          (area.areaFlags & AreaMail) ? Block1Inverse : Block1};
}

void drawAreaIndex(ScrollList& list) {
  setDrawPage(1);
  drawListFrame(loadedSystemName());
  drawText(kLegendX, kLegendY, Shadow1, 0, "Total Unread");
  setScreenTitle(" - Area Index");
  drawListRows(list);
}

}  // namespace

std::string areaRowText(const std::string& areaName, std::int32_t messageCount, std::int32_t unread) {
  std::string text = std::string(kNameStart, ' ') + shownAreaName(areaName);
  if (messageCount >= 1) putRightAligned(text, kCountCells, messageCount);
  if (unread >= 1) putRightAligned(text, kUnreadLastCell, unread);
  return text.substr(0, kListCells);
}

void areaIndex(std::int32_t& position, bool personal) {
  if (areaCount() == 0) {
    promptOk("No messages in packet!");
    return;
  }
  AreaRows rows = rowsWithPersonal(personal);
  ScrollList list;
  list.count = rows.count();
  list.cursor = rows.rowOf(position);
  // Holds rows by reference, so the value assigned after a visit to the personal list is what the
  // next drawing shows.
  list.row = [&rows](std::int32_t entry) { return areaRow(rows, entry); };
  drawAreaIndex(list);
  waitForRelease();
  while (!input.quitRequested) {
    pollInput(false);
    helpHook("- Area Index");
    const ListResult result = input.keyChar == kCharEscape ? ListResult::Cancelled : applyListInput(list);
    if (result == ListResult::Cancelled) return;
    if (result == ListResult::Chosen && list.cursor == rows.personalRow) {
      if (personalMailIndex()) {
        position = messageBase.currentArea;
        return;
      }
      // Unread counts may have changed in there, so the rows are built afresh, and list.count has
      // to follow them before the list is drawn.
      rows = rowsWithPersonal(personal);
      list.count = rows.count();
      drawAreaIndex(list);
      waitForRelease();
    } else if (result == ListResult::Chosen) {
      position = rows.areaOf(list.cursor);
      return;
    }
  }
}

void changeArea() {
  AreaRecord area;
  if (areaAt(messageBase.currentArea, area)) {
    const std::string name = trimBlanks(shownAreaName(area.areaName));
    showStatus(std::max(static_cast<int>(name.size()), kMinStatusWidth), "Changing to Area", name);
    pause(kChangingPauseMs);
  }
  // Runs even when areaAt gave no record: the announcement is then left out, the load is not.
  loadArea();
}

}  // namespace kestrune
