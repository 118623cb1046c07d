/*
 * Turns the command line into one run of the reader and its exit status. Options are read first,
 * then checked as a pair, and a script is parsed in full before the screen opens, so a mistake in
 * one of its lines ends the program with nothing started. The backend and the script's feeder must
 * both be set before runApplication, which returns only when the reader has ended or refused to
 * start. In a headless run finishScript then has the first say on the status.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "app/application.h"
#include "app/script.h"
#include "platform/window.h"
#include "screen/identity.h"
#include "screen/textscreen.h"

using namespace kestrune;

namespace {

// Kept apart from the 0, 1 and 2 that finishScript can return.
constexpr int kScriptStartRefused = 3;
constexpr int kUsageError = 2;

constexpr const char* kHelpText =
    "Usage: kestrune-reader [OPTION]...\n"
    "An offline mail reader for QWK, Bluewave and SOUP packets, in one window\n"
    "that imitates a PC text screen.\n"
    "\n"
    "  --headless       run without a window, fed by a script (needs --script)\n"
    "  --script FILE    the script of a headless run: keys, clicks, checks of\n"
    "                   what the window shows, screenshots\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Environment:\n"
    "  KESTRUNE_HOME    the reader's home, drive C: (an absolute path; default\n"
    "                   $XDG_DATA_HOME/kestrune-reader, ~/.local/share/kestrune-reader)\n"
    "  KESTRUNE_DRIVES  more drive letters, A to P: \"F=/mnt/usb;G=/srv/bbs\"\n"
    "  KESTRUNE_SCALE   2, 3 or 4: every pixel shown as a larger block\n"
    "  KESTRUNE_CLOCK   today's date and time fixed, \"12/24/1998 22:05:00\"\n"
    "  XDG_DATA_HOME, HOME  where the default home is; HOME is also drive D:\n"
    "  PAPERSIZE        the paper of printed pages (else the system's, else Letter)\n"
    "  PATH             where zip, unzip, lha, jlha, lp and lpstat are found\n"
    "  DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER  the desktop the window opens on\n"
    "\n"
    "Exit status: 0 when the reader ended; 1 when it could not start (no display,\n"
    "a home it cannot use) or a script's check failed; 2 for a wrong command line\n"
    "or an error in a script; 3 when a script's checks held but the reader refused\n"
    "to start.\n"
    "\n"
    "See kestrune-reader(1) for the drives, the files and the script commands.\n";

// Returns the status as well as printing, so main can leave with a single return statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "kestrune-reader: %s (see kestrune-reader --help)\n", message.c_str());
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    // Arguments act from left to right: "--help --bad" prints the help and exits 0, while "--bad
    // --help" exits 2.
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelpText, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", kProductName, kVersionText);
      return 0;
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--script") == 0) {
      if (i + 1 >= argc) return usageError("--script needs a FILE");
      // Takes the next argument whatever it looks like, even "--help"; when the option is
      // repeated, the last file wins.
      script = argv[++i];
    } else {
      return usageError(std::string("unknown option '") + argv[i] + "'");
    }
  }
  if (!script.empty() && !headless) return usageError("--script needs --headless");
  // Without a script nothing would ever feed or close a headless window.
  if (headless && script.empty()) return usageError("--headless needs --script FILE");
  // loadScript has already printed the reason, so only the status is left to give.
  if (!script.empty() && !loadScript(script)) return kUsageError;

  // Past the checks above, headless and a non-empty script go together, so the later tests of
  // script stand for both.
  screenBackend = headless ? platform::Backend::Headless : platform::Backend::Sdl;
  // Start-up can already wait on a prompt box, before the main loop, so the feeder has to be in
  // place by then.
  if (!script.empty()) startScript();
  const int status = runApplication();
  if (script.empty()) return status;
  // The script's own verdict first; a reader that refused to start (and said
  // why) gives its own status, apart from the script's 1 and 2.
  const int scriptStatus = finishScript();
  // Script 1 with reader 1 gives 1; script 0 with reader 1 gives 3; both 0 give 0.
  return scriptStatus != 0 ? scriptStatus : (status != 0 ? kScriptStartRefused : 0);
}
