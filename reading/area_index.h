// The area index, the list in which the user picks an area of the loaded
// packet, and changeArea, the announced step into a neighbouring area.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// Row text of an area in the list: its message count right-aligned in five
// cells (six blanks without messages), a blank, the name as shown.
std::string areaRowText(const std::string& areaName, std::int32_t messageCount);

// Runs the list on whatever the area list holds. position: in, the entry to
// put the cursor on; out, the chosen one, or its entry value when the user
// cancelled or the list was empty. Loading the area is the caller's step.
void areaIndex(std::int32_t& position);

// With currentArea already moved: shows "Changing to Area" with the name for
// a moment, then loads the area.
void changeArea();

}  // namespace kestrune
