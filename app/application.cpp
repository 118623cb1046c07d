#include "app/application.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "config/directories.h"

#include "config/options.h"
#include "config/options_menu.h"
#include "packets/packet_life.h"
#include "packets/packet_loading.h"
#include "packets/qwk/sample_packet.h"
#include "packets/system_menu.h"
#include "packets/systems.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/homelock.h"
#include "platform/program.h"
#include "platform/spawn.h"
#include "platform/window.h"
#include "reading/find_menu.h"
#include "reading/message_base.h"
#include "reading/message_viewer.h"
#include "replies/reply_editor.h"
#include "replies/reply_menu.h"
#include "screen/buttons.h"
#include "screen/identity.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"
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

constexpr std::size_t kMostShownPathBytes = 70;

// A host path as a line of a prompt box: code page 437, no "|" (which would
// split the line), the end of it when it is too long for the box.
std::string shownPath(const std::string& hostPath) {
  std::string text = platform::utf8ToCp437(hostPath);
  std::replace(text.begin(), text.end(), '|', '!');
  if (text.size() > kMostShownPathBytes) text = "..." + text.substr(text.size() - (kMostShownPathBytes - 3));
  return text;
}

// Says once, in the terminal and in a box that Enter closes, why the reader
// does not start.
void refuseStart(const std::string& terminalLine, const std::string& boxText) {
  std::fprintf(stderr, "kestrune-reader: %s\n", terminalLine.c_str());
  setDrawPage(1);
  clearPage();
  int result = 0;
  promptBox(boxText, "", 1, "OK", 0, result);
}

void refuseSharedHome(const std::string& home, const std::string& holder) {
  const std::string process = holder.empty() ? std::string() : " (process " + holder + ")";
  refuseStart("another Kestrune Reader" + process + " is using the home " + home +
                  "; only one reader at a time can use a home",
              "Another Kestrune Reader" + process + " is using this home:|" + shownPath(home) +
                  "||Only one reader at a time can use a home.");
}

void refuseHome(const std::string& home, const std::string& problem) {
  const std::string named = home.empty() ? std::string("(none)") : home;
  std::string sentence = platform::utf8ToCp437(problem);
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  refuseStart("the home " + named + " cannot hold the reader's files: " + problem,
              "The reader's home cannot hold its files:|" + shownPath(named) + "|" + sentence +
                  ".||Set KESTRUNE_HOME to a directory you can write to.");
}

// The work directories, made where missing; the first that is still
// missing afterwards (a file in its way) is the home's problem.
// Whether this start made the work directory: a first start.
bool workDirectoryCreated = false;

std::string workDirectoryProblem() {
  const std::vector<std::string> created = createWorkDirectories();
  workDirectoryCreated = !created.empty() && created.front() == programDirectory + "WORK";
  for (const char* dir : {"WORK", "WORK\\TEMP", "WORK\\SYSTEMS"}) {
    if (!directoryExists(programDirectory + dir)) {
      return std::string("its directory ") + dir + " cannot be created";
    }
  }
  return {};
}

// The home, locked for this reader, with the work directories in it; false
// (after saying why) when the reader cannot keep its files there.
bool prepareHome() {
  const std::string home = platform::homeHostPath();
  std::string problem = platform::homeProblem();
  std::string holder;
  const platform::HomeLock lock = problem.empty() ? platform::lockHome(holder) : platform::HomeLock::Failed;
  if (lock == platform::HomeLock::HeldByAnother) {
    refuseSharedHome(home, holder);
    return false;
  }
  if (lock == platform::HomeLock::Unsupported) {
    std::fprintf(stderr, "kestrune-reader: the home %s cannot be locked (%s); a second reader on it is not stopped\n",
                 home.c_str(), holder.c_str());
  }
  if (problem.empty() && lock == platform::HomeLock::Failed) problem = "the lock file cannot be made (" + holder + ")";
  if (problem.empty()) problem = workDirectoryProblem();
  if (problem.empty()) return true;
  platform::unlockHome();
  refuseHome(home, problem);
  return false;
}

// Lines of the drive report beyond these are counted, not shown.
constexpr std::size_t kReportedDriveProblems = 8;

}  // namespace

void reportDriveProblems() {
  const std::vector<std::string>& problems = platform::driveMapProblems();
  if (problems.empty()) return;
  std::string text = "These KESTRUNE_DRIVES entries were not taken:|";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    std::fprintf(stderr, "kestrune-reader: KESTRUNE_DRIVES: %s\n", problems[i].c_str());
    if (i < kReportedDriveProblems) text += "|" + shownPath(problems[i]);
  }
  if (problems.size() > kReportedDriveProblems)
    text += "|and " + std::to_string(problems.size() - kReportedDriveProblems) + " more";
  int answer = 1;
  promptBox(text, "", 1, "OK", 0, answer);
}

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
    std::fprintf(stderr, "kestrune-reader: %s\n", platform::windowOpenError().c_str());
    return 1;
  }
  resetDirectories();
  if (!prepareHome()) {
    shutdownScreen();
    return 1;
  }
  initMessageBase();
  allocEditorBlocks();
  // A first start finds a packet to try.
  if (workDirectoryCreated) placeSamplePacket();
  // The archiver stand-ins, where the first packet load's search of C:\ finds them.
  platform::installArchiverLinks();
  // The help text, where the help viewer looks for it.
  platform::linkShippedFile(kHelpFileName, programDirectory + upperText(kHelpFileName));
  // The options may move the work directory and recolour.
  loadOptions();
  // What saves killed part-way in an earlier run left where the program
  // keeps its files.
  for (const std::string& directory :
       {programDirectory, programDirectory + "WORK\\", temporaryDirectory, systemsDirectory, workDirectory})
    platform::removeStaleTemporaries(directory);
  // And what archivers killed with an earlier run left where they unpack
  // and pack.
  for (const std::string& directory : {temporaryDirectory, options.replyPacketPath})
    platform::removeStaleArchiverScratch(directory);
  rebuildPalette();
  setDrawPage(1);
  clearPage();
  // The packet still loaded from the last run, where the user was reading.
  loadSystem(AreasWithMessages);
  openReadingPosition(options.currentAreaPosition, options.currentMessagePosition);
  reportDriveProblems();
  sayIncompleteImport();
  runMainLoop();
  options.currentAreaPosition = messageBase.currentArea;
  options.currentMessagePosition = messageBase.currentMessage;
  saveOptions();
  freeEditorBlocks();
  resetMessageBase();
  shutdownScreen();
  platform::unlockHome();
  return 0;
}

}  // namespace kestrune
