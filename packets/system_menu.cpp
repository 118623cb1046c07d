#include "packets/system_menu.h"

#include <string>

#include "config/help_viewer.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "screen/buttons.h"
#include "screen/promptbox.h"

namespace kr {

void systemScreen(int& menuId) {
  drawEmptyMainScreen(" - Systems Menu");
  do {
    pollMenuBar(menuId);
    helpHook("- System Menu");
  } while (!leavesScreen(menuId, MenuSystem));
}

namespace {

bool packetFileExists(const std::string& path) {
  if (path.empty()) return false;
  platform::FindState found;
  return platform::findFirst(path, 0xFF, found);
}

}  // namespace

void leavePacket() {
  // No reply packet writer exists yet, so there is nothing to write.
  if (!packetFileExists(systemRecord.packetPath)) return;
  int answer = 2;
  promptBox("Do you want to delete the current packet?", "", 2, "Yes|No", 0, answer);
  if (answer == 1) platform::removeFile(systemRecord.packetPath);
}

}  // namespace kr
