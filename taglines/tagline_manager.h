// The tagline manager.
#pragma once

namespace kestrune {

// The screen of MenuId 6: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void taglineManager(int& menuId);

}  // namespace kestrune
