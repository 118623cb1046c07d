/*
 * Reads and writes whole files in binary mode, closing them on every return path.
 */
#include "platform/hostfile.h"

#include <cstdio>
#include <memory>

namespace kestrune::platform {

namespace {
using File = std::unique_ptr<FILE, int (*)(FILE*)>;
}

bool readHostFile(const std::string& hostPath, std::string& contents) {
  File file(std::fopen(hostPath.c_str(), "rb"), std::fclose);
  if (!file) return false;
  contents.clear();
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) contents.append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  return !std::ferror(file.get());
}

bool writeHostFile(const std::string& hostPath, const std::string& contents) {
  File file(std::fopen(hostPath.c_str(), "wb"), std::fclose);
  if (!file) return false;
  if (std::fwrite(contents.data(), 1, contents.size(), file.get()) != contents.size()) return false;
  // Flushing here reports a late write failure, since the result of fclose is dropped.
  return std::fflush(file.get()) == 0;
}

}  // namespace kestrune::platform
