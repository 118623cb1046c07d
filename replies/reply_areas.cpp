#include "replies/reply_areas.h"

#include "reading/message_base.h"
#include "replies/reply_editor.h"

namespace kestrune {

namespace {

std::int32_t numberAt(std::int32_t position) {
  AreaRecord record;
  return areaAt(position, record) ? record.areaNumber : -1;
}

}  // namespace

void enterReplyAreas(std::int32_t number, std::string& name) {
  buildAreaList(AreasForReplies);
  name.clear();
  AreaRecord record;
  for (std::int32_t at = 0; areaAt(at, record); ++at) {
    if (record.areaNumber != number) continue;
    name = record.areaName;
    return;
  }
}

void leaveReplyAreas() { buildAreaList(AreasWithMessages); }

void chooseReplyArea(std::int32_t&, std::string&) { notAvailableYet("The area index"); }

bool newReplyArea(std::int32_t& number) {
  if (areaCount() == 0) buildAreaList(AreasForReplies);
  if (areaCount() == 0) return false;
  // A position restored from the options or left from another list may lie
  // outside this one: the first area then.
  const std::int32_t current = messageBase.currentArea;
  number = numberAt(current >= 0 && current < areaCount() ? current : 0);
  if (number != kBulletinAreaNumber) return true;
  // The bulletins take no replies: the first real area does. The reading
  // position stays where the viewer has it.
  buildAreaList(AreasForReplies);
  number = numberAt(0);
  return number >= 0;
}

}  // namespace kestrune
