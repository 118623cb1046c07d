#include "replies/reply_areas.h"

#include <algorithm>

#include "reading/area_index.h"
#include "reading/message_base.h"
#include "screen/input.h"

namespace kestrune {

namespace {

std::int32_t numberAt(std::int32_t position) {
  AreaRecord record;
  return areaAt(position, record) ? record.areaNumber : -1;
}

// The first area of the list numbered number, -1 when there is none. (Not
// findAreaByNumber: it would make area 0 the current one when none matches.)
std::int32_t positionOf(std::int32_t number) {
  AreaRecord record;
  for (std::int32_t at = 0; areaAt(at, record); ++at) {
    if (record.areaNumber == number) return at;
  }
  return -1;
}

}  // namespace

void enterReplyAreas(std::int32_t number, std::string& name) {
  buildAreaList(AreasForReplies);
  AreaRecord record;
  name = areaAt(positionOf(number), record) ? record.areaName : std::string();
}

void leaveReplyAreas() { buildAreaList(AreasWithMessages); }

void chooseReplyArea(std::int32_t& number, std::string& name) {
  std::int32_t position = std::max(positionOf(number), 0);
  areaIndex(position);
  // A window closed in the index chose nothing, even for a reply whose area
  // the list lacks.
  if (input.quitRequested) return;
  AreaRecord record;
  if (!areaAt(position, record)) return;
  number = record.areaNumber;
  name = record.areaName;
}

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
