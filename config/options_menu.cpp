#include "config/options_menu.h"

#include "config/help_viewer.h"
#include "screen/buttons.h"

namespace kr {

void optionsScreen(int& menuId) {
  drawEmptyMainScreen(" - Options Menu");
  do {
    pollMenuBar(menuId);
    helpHook("- Options Menu");
  } while (!leavesScreen(menuId, MenuOption));
}

}  // namespace kr
