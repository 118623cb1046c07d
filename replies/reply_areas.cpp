#include "replies/reply_areas.h"

#include "screen/promptbox.h"

namespace kestrune {

// The message base is not part of the reader yet: no packet, no areas.
void enterReplyAreas(std::int32_t, std::string& name) { name.clear(); }

void leaveReplyAreas() {}

void chooseReplyArea(std::int32_t&, std::string&) {
  int result = 1;
  promptBox("The area index is not available yet.", "", 1, "OK", 0, result);
}

bool newReplyArea(std::int32_t&) { return false; }

}  // namespace kestrune
