#include "reading/find_menu.h"

#include "app/directories.h"
#include "config/help_viewer.h"
#include "packets/archivers.h"
#include "platform/dosfs.h"
#include "screen/buttons.h"

namespace kestrune {

void findScreen(int& menuId) {
  drawEmptyMainScreen(" - Find Menu");
  do {
    pollMenuBar(menuId);
    helpHook("- Find Menu");
  } while (!leavesScreen(menuId, MenuFind));
}

void clearFindResults() {
  const std::string path = systemsDirectory + "FIND.DAT";
  if (fileExists(path)) platform::removeFile(path);
}

}  // namespace kestrune
