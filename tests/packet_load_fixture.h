// A reader home for tests that pack a packet with the real archivers and load
// it through the real program, with today's date fixed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/packet_sandbox.h"
#include "tests/reader_run.h"

namespace kestrune::test {

class PacketLoadTest : public ::testing::Test {
 public:
  static std::string loadScript(const std::string& name) { return "key L\ntype " + name + "\nkey Enter\n"; }

 protected:
  void SetUp() override {
    root = freshTestDirectory("kestrune-packetload");
    home = root / "home";
    std::filesystem::create_directories(home);
    env.set("KESTRUNE_CLOCK", "06/15/2024 10:20:30");
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Writes the files into a scratch directory, runs the shell command there
  // and moves the archive it must make, "out.pkt", to home/name.
  void packWith(const std::vector<std::pair<std::string, std::string>>& files, const std::string& command,
                const std::string& name) {
    const std::filesystem::path dir = root / ("pack-" + name);
    std::filesystem::create_directories(dir);
    for (const auto& [file, bytes] : files) hostWrite(dir / file, bytes);
    const std::string line = "cd '" + dir.string() + "' && (" + command + ") >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    std::filesystem::rename(dir / "out.pkt", home / name);
    std::filesystem::remove_all(dir);
  }
  // The files zipped by the real zip as home/name.
  void zip(const std::vector<std::pair<std::string, std::string>>& files, const std::string& name) {
    std::string names;
    for (const auto& entry : files) names += " '" + entry.first + "'";
    packWith(files, "zip -q out.pkt" + names, name);
  }
  std::string work(const std::string& name) const { return hostRead(home / "WORK" / name); }
  // The files packed by the real zip ("zip") or jlha ("jlha") as home/name.
  void packAs(const std::vector<std::pair<std::string, std::string>>& files, const std::string& tool,
              const std::string& name) {
    if (tool == "zip") return zip(files, name);
    std::string names;
    for (const auto& entry : files) names += " '" + entry.first + "'";
    packWith(files, "jlha aq out.pkt" + names, name);
  }

  // Loads the sample packet, then the packet of that name in home: it is
  // refused as naming no system and no area, and the sample stays loaded
  // file for file, with nothing left unpacked.
  void expectRefusedWhileLoadedStays(const std::string& name) {
    ASSERT_EQ(runReader(home, "", loadScript("SAMPLE.QWK") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
    const std::filesystem::path workDir = home / "WORK";
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& file : hostFileNames(workDir)) before.emplace_back(file, work(file));
    const std::string script = "key S\n" + loadScript(name) +
                               deleteQuestion("C:\\SAMPLE.QWK") + "key N\n" +
                               promptExpects({"This packet is damaged!", "It names no system and no area",
                                              "and was not loaded."}) +
                               "key Enter\nexpect-title Kestrune Reader - Message Viewer\n";
    const ReaderRun run = runReader(home, "", script);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& file : hostFileNames(workDir)) after.emplace_back(file, work(file));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(hostFileNames(workDir / "TEMP").empty());
    EXPECT_TRUE(std::filesystem::exists(home / name));
  }

  std::filesystem::path root, home;
  EnvironmentOverride env;
};

// What Quit says, and the keys that answer it, when the packer fails; first
// is what comes before the packing (the replies a packet leaves out).
inline std::string failedPackingOnQuit(const std::string& packetPath, const std::string& first = "") {
  return "key Q\n" + first + promptExpects({"Compression was unsuccessful!"}) + "key Enter\n" +
         unsentOnQuit(packetPath);
}

}  // namespace kestrune::test
