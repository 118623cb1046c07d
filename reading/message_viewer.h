// The message viewer, where the loaded packet is read.
#pragma once

namespace kestrune {

// The screen of MenuId 2: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void messageViewer(int& menuId);

}  // namespace kestrune
