/*
 * Gives the program's fixed DOS path and, from /proc/self/exe, its host directory with the final
 * slash kept, so a file name can be appended directly.
 */
#include "platform/program.h"

#include <unistd.h>

#include <climits>

namespace kestrune::platform {

std::string programPath() { return "C:\\KREADER.EXE"; }

std::string installDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace kestrune::platform
