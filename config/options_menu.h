// The options screen.
#pragma once

namespace kestrune {

// The screen of MenuId 7: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void optionsScreen(int& menuId);

}  // namespace kestrune
