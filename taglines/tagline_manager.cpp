/*
 * Draws the tagline screen once, then polls the menu bar until leavesScreen ends the loop.
 */
#include "taglines/tagline_manager.h"

#include "config/help_viewer.h"
#include "screen/buttons.h"

namespace kestrune {

void taglineManager(int& menuId) {
  drawEmptyMainScreen(" - Tagline Manager");
  do {
    pollMenuBar(menuId);
    helpHook("- Tagline Menu");
  } while (!leavesScreen(menuId, MenuTagline));
}

}  // namespace kestrune
