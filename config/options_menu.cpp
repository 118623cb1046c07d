/*
 * Runs the options screen as a loop of input poll, help check and action. A table ties each label
 * to a string member of the shared options object, so drawing and clicking work from the same
 * rows; the archive row and the colour button are handled apart from it. An action changes options
 * in memory, after which the loop saves the settings and draws the whole screen again to show the
 * new value.
 */
#include "config/options_menu.h"

#include <algorithm>
#include <iterator>

#include "config/color_editor.h"
#include "config/directories.h"
#include "config/help_viewer.h"
#include "config/options.h"
#include "core/memblock.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr int kLabelX = 30, kValueX = 180, kValueWidth = 52;

// The member pointer lets one table serve both uses: drawOptionsScreen reads through it, and
// runOptionAction takes a reference to change the setting in place.
struct OptionRow {
  int y;
  int right;  // of the clickable strip
  const char* label;
  std::string Options::* value;
  const char* locateTitle;  // rows that choose a file
};

const OptionRow kRows[] = {
    {130, 610, "Reply Packet Path:", &Options::replyPacketPath, "Locate Path for Reply Packets"},
    {150, 610, "Default User Name:", &Options::defaultUserName, nullptr},
    {170, 610, "   ZIP Compressor:", &Options::zipCompressor, "Locate ZIP Compression Utility"},
    {190, 620, " ZIP Decompressor:", &Options::zipDecompressor, "Locate ZIP Decompression Utility"},
    {210, 620, "   LHA Compressor:", &Options::lhaCompressor, "Locate LHA Compression Utility"},
    {230, 620, " LHA Decompressor:", &Options::lhaDecompressor, "Locate LHA Decompression Utility"},
    {250, 620, "Tagline Selection:", &Options::taglineSelection, nullptr},
    {270, 620, " Board Extensions:", &Options::boardExtensions, nullptr},
};
// Indexes into kRows, to be changed together with the table's order. A row with a null locateTitle
// needs its own branch in runOptionAction, because the general one passes the title on as a
// std::string.
constexpr int kReplyPathRow = 0, kUserNameRow = 1, kTaglineRow = 6, kExtensionsRow = 7;
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

// The message archive's row: its switch and how long it keeps messages,
// chosen in turn.
constexpr int kArchiveRowY = 332;  // below Adjust Colors, clear of the other rows
// Days in the order the clicks step through them; 0 keeps messages without limit.
constexpr int kArchiveKeepChoices[] = {0, 365, 90, 30};

std::string archiveSetting() {
  if (!options.archiveOn) return "Off";
  if (options.archiveKeepDays == 0) return "On, messages kept for ever";
  return "On, messages kept " + std::to_string(options.archiveKeepDays) + " days";
}

// Successive clicks go from 0 to 365, 90 and 30 days, then to off, then back to on with 0.
// Switching off leaves the day count alone; switching on again resets it.
void cycleArchiveSetting() {
  if (!options.archiveOn) {
    options.archiveOn = true;
    options.archiveKeepDays = 0;
    return;
  }
  const auto* end = std::end(kArchiveKeepChoices);
  const auto* at = std::find(std::begin(kArchiveKeepChoices), end, options.archiveKeepDays);
  // A count that is not in the table, say 45 read from the options file, is treated like the last
  // choice and switches the archive off. The test for end has to come first, since at + 1 would
  // otherwise step beyond it.
  if (at == end || at + 1 == end) {
    options.archiveOn = false;
  } else {
    options.archiveKeepDays = *(at + 1);
  }
}

const char* const kAdjustColors = "Adjust Colors";
constexpr Rect kAdjustColorsButton{220, 300, 420, 330};

void drawOptionsScreen() {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  drawButton({20, 100, 620, 350}, "Options", ButtonCaptionAtTop);
  for (const OptionRow& row : kRows) {
    drawText(kLabelX, row.y, Shadow1, 0, row.label);
    drawText(kValueX, row.y, Block1, kValueWidth, options.*row.value);
  }
  drawText(kLabelX, kArchiveRowY, Shadow1, 0, "  Message Archive:");
  drawText(kValueX, kArchiveRowY, Block1, kValueWidth, archiveSetting());
  drawButton(kAdjustColorsButton, kAdjustColors, ButtonHotkey);
  // The screen is built on page 1 and reaches page 0 only here, when it is complete.
  copyRect(1, 0, kShownArea);
  setScreenTitle(" - Options Menu");
}

void askDefaultUserName() {
  setPromptField(0, options.defaultUserName);
  int result = 0;
  promptBox("What user name (E-mail Address) do you want to use|if one is not specified in the packet?", "", 1,
            "OK|Cancel", 60, result, PromptKeepValues);
  const std::string entered = promptField(0);
  // Cancelling or confirming an empty field keeps the old name, so a name once set cannot be
  // blanked here.
  if (result == 1 && !entered.empty()) options.defaultUserName = entered;
}

void cycleTaglineSelection() {
  std::string& selection = options.taglineSelection;
  if (selection == "Random") {
    selection = "Manual";
  } else if (selection == "Manual") {
    selection = "Disabled";
  } else {
    // Reached from "Disabled" and also from an empty or unknown text in the options file, so one
    // click brings the setting back into the cycle.
    selection = "Random";
  }
}

// Long headers, character sets and the extension files: read and written,
// only read (reply packets as classic boards take them), or neither.
void cycleBoardExtensions() {
  std::string& setting = options.boardExtensions;
  if (setting == kExtensionsReadWrite) {
    setting = kExtensionsReadOnly;
  } else if (setting == kExtensionsReadOnly) {
    setting = kExtensionsOff;
  } else {
    setting = kExtensionsReadWrite;
  }
}

// Runs the action of the row the input chose; false when none.
bool runOptionAction() {
  for (int i = 0; i < kRowCount; ++i) {
    const OptionRow& row = kRows[i];
    // Rows start 20 apart and their strips are 16 high, so a click matches one row at most.
    if (!mouseIn({kLabelX, row.y, row.right, row.y + 16})) continue;
    if (i == kUserNameRow) {
      askDefaultUserName();
    } else if (i == kTaglineRow) {
      cycleTaglineSelection();
      // Without this wait, a button still held down on the next pass could step the setting again.
      waitForRelease();
    } else if (i == kExtensionsRow) {
      cycleBoardExtensions();
      waitForRelease();
    } else {
      std::string& setting = options.*row.value;
      locateSetting(row.locateTitle, setting, i == kReplyPathRow ? SettingKind::Directory : SettingKind::File);
      if (i == kReplyPathRow) {
        // Reply packets go to a directory: a chosen file only points at it.
        const std::size_t slash = setting.rfind('\\');
        // "C:\MAIL\A.REP" becomes "C:\MAIL\". This runs after a cancelled selection too, where a
        // path ending in a backslash comes through unchanged and one without any backslash becomes
        // the program directory.
        setting = slash == std::string::npos ? programDirectory : setting.substr(0, slash + 1);
      }
    }
    return true;
  }
  if (mouseIn({kLabelX, kArchiveRowY, 610, kArchiveRowY + 16})) {
    cycleArchiveSetting();
    waitForRelease();
    return true;
  }
  return false;
}

}  // namespace

void optionsScreen(int& menuId) {
  drawOptionsScreen();
  do {
    pollMenuBar(menuId);
    helpHook("- Options Menu");
    if (runOptionAction()) {
      // Also reached when a prompt was cancelled; saveOptions then finds the same bytes in the
      // file and leaves it alone.
      saveOptions();
      drawOptionsScreen();
    } else if (buttonActivated(kAdjustColorsButton, kAdjustColors, ButtonHotkey)) {
      // The editor saves what it keeps itself.
      colorEditor();
      drawOptionsScreen();
    }
  } while (!leavesScreen(menuId, MenuOption));
}

}  // namespace kestrune
