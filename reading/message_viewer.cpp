#include "reading/message_viewer.h"

#include "config/help_viewer.h"
#include "screen/buttons.h"

namespace kestrune {

void messageViewer(int& menuId) {
  drawEmptyMainScreen(" - Message Viewer");
  do {
    pollMenuBar(menuId);
    helpHook("- Message Viewer");
  } while (!leavesScreen(menuId, MenuMessage));
}

}  // namespace kestrune
