/*
 * Joins the personal marks of the loaded packet with the subjects in the area files and offers the
 * result as a scroll list. The rows are gathered once, before anything is drawn, while the unread
 * mark is looked up again whenever a row is built. A row keeps the area number and ordinal of its
 * message, and that pair is what openPersonalMessage gets when the row is chosen. Cancelling, or
 * closing the program, leaves the current message alone.
 */
#include "reading/personal_mail.h"

#include <vector>

#include "config/directories.h"
#include "config/help_viewer.h"
#include "reading/area_index.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/message_index.h"
#include "reading/read_marks.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr std::size_t kAreaCells = 20;
constexpr std::size_t kCountLastCell = 4;
constexpr int kCountLineX = 40, kCountLineY = 390;

struct PersonalRow {
  PersonalMessage message;
  std::string areaName;
  std::string subject;
};

// The subjects of the personal messages, each area file read once.
std::vector<PersonalRow> personalRows() {
  std::vector<PersonalRow> rows;
  const std::vector<PersonalMessage> messages = personalMessages();
  AreaRecord area;
  for (std::int32_t p = 0; areaAt(p, area); ++p) {
    // Pointers into messages, which stays unchanged meanwhile. personalMessages lists an area's
    // ordinals upwards, so one forward walk over the file finds them all.
    std::vector<const PersonalMessage*> here;
    for (const PersonalMessage& m : messages) {
      if (m.areaNumber == area.areaNumber) here.push_back(&m);
    }
    if (here.empty()) continue;
    MemBlock block;
    std::int32_t size = 0;
    if (!readWholeFile(workDirectory + areaFileName(area.areaNumber), block, size)) continue;
    const ByteView image(block, size);
    ParseResult damage;
    std::int32_t ordinal = 0;
    std::size_t next = 0;
    // ordinal counts every record, next only those found. With ordinals 2 and 5 wanted, next
    // becomes 1 at the third record and 2 at the sixth, and the walk stops there.
    for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(image.size) && next < here.size(); ++ordinal) {
      const std::int32_t length = messageRecordLength(image, offset, damage);
      // Without a length there is no way to the next record, and the loop would stand still; rows
      // found so far are kept.
      if (length == 0) break;
      if (here[next]->ordinal == ordinal) {
        MessageHeader header;
        readMessageRecord(image, offset, header);
        rows.push_back({*here[next], trimBlanks(shownAreaName(area.areaName)), header.subject});
        ++next;
      }
      offset += length;
    }
    freeBlock(block);
  }
  return rows;
}

void drawPersonalIndex(ScrollList& list, std::int32_t count) {
  setDrawPage(1);
  drawListFrame(kPersonalAreaName);
  std::string countLine = "      Messages";
  putRightAligned(countLine, kCountLastCell, count);
  drawText(kCountLineX, kCountLineY, Shadow1, 0, countLine);
  setScreenTitle(" - Personal Mail");
  drawListRows(list);
}

}  // namespace

std::string personalRowText(std::int32_t position, bool unread, const std::string& areaName,
                            const std::string& subject) {
  std::string area = areaName.substr(0, kAreaCells);
  // Short names are padded and long ones cut, so that the subjects line up.
  area.resize(kAreaCells, ' ');
  std::string text = messageRowText(position, 0, area + " " + subject, unread);
  return text.substr(0, kListCells);
}

bool personalMailIndex() {
  const std::vector<PersonalRow> rows = personalRows();
  if (rows.empty()) {
    promptOk("No Messages in this area!");
    return false;
  }
  ScrollList list;
  list.count = static_cast<std::int32_t>(rows.size());
  list.row = [&rows](std::int32_t entry) {
    const PersonalRow& r = rows[static_cast<std::size_t>(entry)];
    return ListRow{personalRowText(entry, !personalRead(r.message), r.areaName, r.subject), Block1};
  };
  drawPersonalIndex(list, list.count);
  waitForRelease();
  while (!input.quitRequested) {
    pollInput(false);
    helpHook("- Area Index");
    // Escape is taken before the list sees the key.
    const ListResult result = input.keyChar == kCharEscape ? ListResult::Cancelled : applyListInput(list);
    if (result == ListResult::Cancelled) return false;
    if (result == ListResult::Chosen && list.cursor >= 0 && list.cursor < list.count) {
      return openPersonalMessage(rows[static_cast<std::size_t>(list.cursor)].message);
    }
  }
  return false;
}

}  // namespace kestrune
