// The area index, the list in which the user picks an area of the loaded
// packet, and changeArea, the announced step into a neighbouring area.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// Row text of an area in the list: its message count right-aligned in five
// cells (blank without messages), a blank, its unread count right-aligned in
// six (blank when none), a blank, the name as shown.
std::string areaRowText(const std::string& areaName, std::int32_t messageCount, std::int32_t unread = 0);

// The row of the messages addressed to the user, across areas.
inline const std::string kPersonalAreaName = "Personal Mail";

// Runs the list on whatever the area list holds. position: in, the entry to
// put the cursor on; out, the chosen one, or its entry value when the user
// cancelled or the list was empty. Loading the area is the caller's step.
// With personal (the reading screens), "Personal Mail" follows the
// bulletins when a message is addressed to the user; a message chosen there
// is made current in its own area, loaded, and position is that area.
void areaIndex(std::int32_t& position, bool personal = false);

// With currentArea already moved: shows "Changing to Area" with the name for
// a moment, then loads the area.
void changeArea();

}  // namespace kestrune
