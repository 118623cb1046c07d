// The System screen, where packets are loaded.
#pragma once

namespace kestrune {

// The screen of MenuId 1: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void systemScreen(int& menuId);

}  // namespace kestrune
