// The reply menu: the replies written for the loaded packet.
#pragma once

namespace kestrune {

// The screen of MenuId 3: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void replyMenu(int& menuId);

}  // namespace kestrune
