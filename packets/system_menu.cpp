/*
 * Runs the System screen: it shows the fields of systemRecord and loops over the menu bar, the
 * help key and the screen's own keys until next names another screen. The load, delete and export
 * actions may draw over the screen or change the loaded system, so each is followed by a full
 * redraw that reads systemRecord again. Drawing is done on page 1 and copied to page 0 in one
 * step.
 */
#include "packets/system_menu.h"

#include <string>

#include "config/help_viewer.h"
#include "config/options.h"
#include "packets/file_ops.h"
#include "packets/packet_life.h"
#include "packets/packet_loading.h"
#include "packets/systems.h"
#include "reading/archive.h"
#include "reading/archive_export.h"
#include "reading/message_base.h"
#include "screen/buttons.h"
#include "screen/fileselector.h"
#include "screen/input.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr int kLabelX = 82, kValueX = 160, kValueWidth = 50;
constexpr Rect kLoadButton{250, 310, 390, 350};
constexpr Rect kPanel{70, 80, 570, 360};
const char* const kLoadPacket = "Load Packet";

struct SystemRow {
  int y;
  const char* label;
  std::string SystemRecord::* value;
};
// Pointers to members, not values, so one static table serves whichever system is loaded.
const SystemRow kRows[] = {
    {160, "  System:", &SystemRecord::systemName}, {180, "   Phone:", &SystemRecord::phone},
    {200, "Location:", &SystemRecord::location},   {220, "   Sysop:", &SystemRecord::sysop},
    {240, "Software:", &SystemRecord::software},   {260, "    Door:", &SystemRecord::door},
    {280, "  Packet:", &SystemRecord::packetPath},
};

void drawSystemScreen() {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  drawButton(kPanel, "");
  drawTitleGraphic(70, 85, 570);
  for (const SystemRow& row : kRows) {
    drawText(kLabelX, row.y, Shadow1, 0, row.label);
    const std::string& value = systemRecord.*row.value;
    // A path longer than 50 characters loses its beginning, so the file name at its end stays
    // visible.
    const bool path = row.value == &SystemRecord::packetPath;
    drawText(kValueX, row.y, Block1, kValueWidth, path ? lastCharacters(value, kValueWidth) : value);
  }
  drawButton(kLoadButton, kLoadPacket, ButtonHotkey);
  copyRect(1, 0, kShownArea);
  setScreenTitle(" - Systems Menu");
}

void choosePacket(int& next) {
  // The selector works on a copy, so cancelling leaves the remembered directory unchanged.
  std::string directory = options.packetDirectory;
  std::string fileName;
  int result = 0;
  fileSelector("Locate Packet", directory, fileName, result, SelectorExistingFile);
  if (result == 1 && !fileName.empty() && fileExists(directory + fileName)) {
    options.packetDirectory = directory;
    loadPacket(directory, fileName, next);
  }
}

}  // namespace

// Delete the loaded board's messages from the archive, after asking;
// export an area of them as an mbox file.
constexpr int kCharCtrlD = 4;
constexpr int kCharCtrlE = 5;

void systemScreen(int& menuId) {
  drawSystemScreen();
  int next = MenuNone;
  do {
    pollMenuBar(next);
    helpHook("- System Menu");
    if (buttonActivated(kLoadButton, kLoadPacket, ButtonHotkey)) {
      choosePacket(next);
      drawSystemScreen();
    } else if (areaCount() > 0 && (input.keyCode == KeyRight || input.keyChar == kCharEnter)) {
      // Right and Enter lead to the messages just when the loaded system has areas; with an empty
      // list they do nothing here.
      next = MenuMessage;
    } else if (input.keyChar == kCharCtrlD) {
      askDeleteLoadedBoardArchive();
      drawSystemScreen();
    } else if (input.keyChar == kCharCtrlE) {
      askExportArchiveArea();
      drawSystemScreen();
    }
  } while (!leavesScreen(next, MenuSystem));
  menuId = next;
}

}  // namespace kestrune
