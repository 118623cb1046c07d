#include "app/application.h"

#include <cstdio>

#include "app/directories.h"

#include "config/options.h"
#include "config/options_menu.h"
#include "platform/dosfs.h"
#include "platform/spawn.h"
#include "packets/system_menu.h"
#include "reading/find_menu.h"
#include "reading/message_viewer.h"
#include "replies/reply_editor.h"
#include "replies/reply_menu.h"
#include "screen/buttons.h"
#include "screen/identity.h"
#include "screen/input.h"
#include "screen/textscreen.h"
#include "taglines/tagline_manager.h"

namespace kestrune {

namespace {

// A directory entry of that name with the directory attribute; a file of the
// same name does not count.
bool directoryExists(const std::string& path) {
  platform::FindState found;
  return platform::findFirst(path, platform::kAttrEveryEntry, found) && (found.attributes & platform::AttrDirectory) != 0;
}

}  // namespace

std::vector<std::string> createWorkDirectories() {
  const std::string work = programDirectory + "WORK";
  std::vector<std::string> created;
  for (const std::string& path : {work, work + "\\TEMP", work + "\\SYSTEMS"}) {
    if (!directoryExists(path) && platform::makeDirectory(path)) created.push_back(path);
  }
  return created;
}

void runMainLoop() {
  int menuId = MenuSystem;
  do {
    switch (menuId) {
      case MenuSystem:
        systemScreen(menuId);
        break;
      case MenuMessage:
        messageViewer(menuId);
        break;
      case MenuReply:
        replyMenu(menuId);
        break;
      case MenuFind:
        findScreen(menuId);
        break;
      case MenuTagline:
        taglineManager(menuId);
        break;
      case MenuOption:
        optionsScreen(menuId);
        break;
      case MenuQuit:
        leavePacket();
        input.quitRequested = -1;
        break;
      default:
        // Only a closing program leaves a screen without a choice; anything
        // else would spin here without a screen polling the input.
        menuId = MenuSystem;
        break;
    }
  } while (!input.quitRequested);
}

int runApplication() {
  if (!initScreen()) {
    std::fprintf(stderr, "kestrune-reader: cannot open the window\n");
    return 1;
  }
  resetDirectories();
  allocEditorBlocks();
  createWorkDirectories();
  // The archiver stand-ins, where the first packet load's search of C:\ finds them.
  platform::installArchiverLinks();
  // The options may move the work directory and recolour.
  loadOptions();
  // The systems database and the message base are read here once they exist.
  rebuildPalette();
  setDrawPage(1);
  clearPage();
  runMainLoop();
  saveOptions();
  freeEditorBlocks();
  shutdownScreen();
  return 0;
}

}  // namespace kestrune
