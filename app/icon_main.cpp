// kestrune-icon: writes the desktop icon as a PNG of the size asked for; the
// build makes the sizes that are installed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window.h"
#include "screen/title_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestrune-icon OUT.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  const auto rgb = kestrune::titleIcon(size);
  if (rgb.empty() || !kestrune::platform::writePng(argv[1], rgb.data(), size, size)) {
    std::fprintf(stderr, "kestrune-icon: cannot write %s at %s pixels\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
