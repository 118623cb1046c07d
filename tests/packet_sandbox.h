// A drive C: of its own for each test of the packet routines, with the work
// directories the program makes at start-up, and host-side file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs.h"

namespace kestrune::test {

inline void hostWrite(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string hostRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Bytes of no format, the same every run.
inline std::string garbageBytes(std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>((i * 7919 + 13) & 0xFF);
  return out;
}

// Regular files directly in a directory, by name.
inline std::vector<std::string> hostFileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The ZIP packers of a reader home's C:\TOOLS\ replaced by programs that
// fail. The links to the stand-ins go first, or the writes would go
// through them.
inline void failingPackers(const std::filesystem::path& home) {
  for (const char* name : {"PKZIP.EXE", "WINZIP.EXE", "WINZIP32.EXE"}) {
    const std::filesystem::path tool = home / "TOOLS" / name;
    std::filesystem::remove(tool);
    hostWrite(tool, "#!/bin/sh\nexit 1\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  }
}

class PacketSandbox {
 public:
  PacketSandbox() {
    char tmpl[] = "/tmp/kestrune-packets-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    root = tmpl;
    c = root / "c";
    std::filesystem::create_directories(c / "WORK" / "TEMP");
    std::filesystem::create_directories(c / "WORK" / "SYSTEMS");
    for (const char* name : {"KESTRUNE_HOME", "KESTRUNE_DRIVES"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("KESTRUNE_HOME", c.c_str(), 1);
    setenv("KESTRUNE_DRIVES", ("F=" + (root / "f").string()).c_str(), 1);
    std::filesystem::create_directories(root / "f");
    platform::initDrives();
  }
  ~PacketSandbox() {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    platform::initDrives();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  PacketSandbox(const PacketSandbox&) = delete;
  PacketSandbox& operator=(const PacketSandbox&) = delete;

  std::filesystem::path root;
  std::filesystem::path c;  // drive C:

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace kestrune::test
