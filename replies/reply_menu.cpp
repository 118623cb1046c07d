#include "replies/reply_menu.h"

#include "config/help_viewer.h"
#include "screen/buttons.h"

namespace kestrune {

void replyMenu(int& menuId) {
  drawEmptyMainScreen(" - Reply Menu");
  do {
    pollMenuBar(menuId);
    helpHook("- Reply Menu");
  } while (!leavesScreen(menuId, MenuReply));
}

}  // namespace kestrune
