#include "reading/find_menu.h"

#include "config/help_viewer.h"
#include "screen/buttons.h"

namespace kestrune {

void findScreen(int& menuId) {
  drawEmptyMainScreen(" - Find Menu");
  do {
    pollMenuBar(menuId);
    helpHook("- Find Menu");
  } while (!leavesScreen(menuId, MenuFind));
}

}  // namespace kestrune
