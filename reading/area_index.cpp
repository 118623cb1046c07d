#include "reading/area_index.h"

#include <algorithm>

#include "config/help_viewer.h"
#include "reading/message_base.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr std::size_t kCountCells = 5;
constexpr std::size_t kNameStart = kCountCells + 1;
constexpr int kMinStatusWidth = 20;
constexpr int kChangingPauseMs = 550;  // ten ticks of 55 ms

ListRow areaRow(std::int32_t entry) {
  AreaRecord area;
  if (!areaAt(entry, area)) return {"", Block1};
  return {areaRowText(area.areaName, area.messageCount), (area.areaFlags & AreaMail) ? Block1Inverse : Block1};
}

}  // namespace

std::string areaRowText(const std::string& areaName, std::int32_t messageCount) {
  std::string text = std::string(kNameStart, ' ') + shownAreaName(areaName);
  if (messageCount >= 1) putRightAligned(text, kCountCells, messageCount);
  return text.substr(0, kListCells);
}

void areaIndex(std::int32_t& position) {
  if (areaCount() == 0) {
    promptOk("No messages in packet!");
    return;
  }
  ScrollList list;
  list.count = areaCount();
  list.cursor = position;
  list.row = areaRow;
  setDrawPage(1);
  drawListFrame(loadedSystemName());
  setScreenTitle(" - Area Index");
  drawListRows(list);
  waitForRelease();
  while (!input.quitRequested) {
    pollInput(false);
    helpHook("- Area Index");
    const ListResult result = input.keyChar == kCharEscape ? ListResult::Cancelled : applyListInput(list);
    if (result == ListResult::Cancelled) return;
    if (result == ListResult::Chosen) {
      position = list.cursor;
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
  loadArea();
}

}  // namespace kestrune
