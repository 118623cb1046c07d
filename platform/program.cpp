/*
 * Finds what is installed around the running executable and puts it to use. The directory read
 * from /proc/self/exe is the base from which shippedFilePath searches, and both linkShippedFile
 * and shippedModuleEntry start from its answer and give up when it is empty. No path is cached, so
 * each call looks at the disk again.
 */
#include "platform/program.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/dosfs.h"

namespace kestrune::platform {

std::string programPath() { return "C:\\KREADER.EXE"; }

std::string installDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the count n.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string shippedFilePath(const std::string& name) {
  const std::string directory = installDirectory();
  if (directory.empty()) return {};
  // The first regular file wins, so a copy beside the executable hides an installed one. From
  // /opt/k/bin/ the last try gives /opt/k/share/kestrune-reader/ plus the name.
  for (const char* under : {"", "../lib/kestrune-reader/", "../share/kestrune-reader/"}) {
    const std::string path = directory + under + name;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return std::filesystem::path(path).lexically_normal();
  }
  return {};
}

void linkShippedFile(const std::string& name, const std::string& dosPath) {
  const std::string shipped = shippedFilePath(name);
  if (shipped.empty()) return;
  struct stat st;
  const std::string host = hostPathOf(dosPath);
  if (host.empty()) return;
  // lstat sees the link itself, so a dangling link is replaced too.
  if (::lstat(host.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return;
    ::unlink(host.c_str());
  }
  ::symlink(shipped.c_str(), host.c_str());
}

void* shippedModuleEntry(const std::string& module, const char* entry, std::string& problem) {
  const std::string path = shippedFilePath(module);
  if (path.empty()) {
    problem = module + " is missing";
    return nullptr;
  }
  // Never closed: what the module set up (the window, its libraries' exit
  // handlers) stays valid until the program ends.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* address = handle ? ::dlsym(handle, entry) : nullptr;
  if (!address) {
    const char* why = ::dlerror();
    problem = why ? why : path + " has no " + entry;
  }
  return address;
}

}  // namespace kestrune::platform
