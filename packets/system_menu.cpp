#include "packets/system_menu.h"

#include <string>

#include "config/help_viewer.h"
#include "packets/archivers.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "screen/buttons.h"
#include "screen/promptbox.h"

namespace kestrune {

void systemScreen(int& menuId) {
  drawEmptyMainScreen(" - Systems Menu");
  do {
    pollMenuBar(menuId);
    helpHook("- System Menu");
  } while (!leavesScreen(menuId, MenuSystem));
}

void leavePacket() {
  // No reply packet writer exists yet, so there is nothing to write.
  if (!fileExists(systemRecord.packetPath)) return;
  int answer = 2;
  promptBox("Do you want to delete the current packet?", "", 2, "Yes|No", 0, answer);
  if (answer == 1) platform::removeFile(systemRecord.packetPath);
}

}  // namespace kestrune
