#include <cstdio>
#include <cstring>
#include <string>

#include "app/application.h"
#include "app/script.h"
#include "platform/window.h"
#include "screen/textscreen.h"

using namespace kestrune;

namespace {

constexpr int kScriptStartRefused = 3;

int usage() {
  std::fprintf(stderr, "usage: kestrune-reader [--headless] [--script FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
      script = argv[++i];
    } else {
      return usage();
    }
  }
  if (!script.empty() && !headless) {
    std::fprintf(stderr, "kestrune-reader: --script needs --headless\n");
    return 2;
  }
  // Without a script nothing would ever feed or close a headless window.
  if (headless && script.empty()) {
    std::fprintf(stderr, "kestrune-reader: --headless needs --script FILE\n");
    return 2;
  }
  if (!script.empty() && !loadScript(script)) return 2;

  screenBackend = headless ? platform::Backend::Headless : platform::Backend::Sdl;
  if (!script.empty()) startScript();
  const int status = runApplication();
  if (script.empty()) return status;
  // The script's own verdict first; a reader that refused to start (and said
  // why) gives its own status, apart from the script's 1 and 2.
  const int scriptStatus = finishScript();
  return scriptStatus != 0 ? scriptStatus : (status != 0 ? kScriptStartRefused : 0);
}
