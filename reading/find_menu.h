// Find: searching every message of the loaded packet.
#pragma once

namespace kestrune {

// The screen of MenuId 5: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void findScreen(int& menuId);
// Forgets the last search and its results (FIND.DAT), as loading another
// packet must: they point into the packet that is left.
void clearFindResults();

}  // namespace kestrune
