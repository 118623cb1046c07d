// The sample packet as a newcomer meets it: loaded through Load Packet in the
// real program, the screen the load opens on, the subjects as stored and the
// colour gallery as drawn.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "packets/qwk/sample_packet.h"
#include "screen/buttons.h"
#include "tests/png_read.h"
#include "tests/reader_run.h"
#include "tests/work_files.h"

using namespace kestrune::test;

namespace {

constexpr int kTextTop = 93;

// The runs of a text dump by their place.
std::map<std::pair<int, int>, std::string> runsOf(const std::string& dump) {
  std::map<std::pair<int, int>, std::string> runs;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    int x = 0, y = 0, used = 0;
    if (std::sscanf(line.c_str(), "%d, %d, %n", &x, &y, &used) == 2 && used > 0) runs[{x, y}] = line.substr(used);
  }
  return runs;
}

std::string sampleFile(const std::string& name) {
  for (const auto& [file, contents] : kestrune::samplePacketFiles())
    if (file == name) return contents;
  return {};
}

class SamplePacket : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-sample");
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Loads the sample as a first start finds it and runs the script on.
  ReaderRun load(const std::string& script) {
    return runReader(home_, "", "key L\ntype SAMPLE.QWK\nkey Enter\nexpect-title Kestrune Reader - Message Viewer\n" +
                                    script + "key Q\nkey N\n");
  }

  fs::path dir_, home_;
};

}  // namespace

// The load opens on the first message of the first area: that is the
// welcome, and all of it is on the screen.
TEST_F(SamplePacket, TheWelcomeIsWhatALoadOpensOnAndItFitsTheScreen) {
  const std::string welcome = sampleFile("HELLO");
  const std::vector<std::string> lines = textLines(welcome);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(welcome.find("F1 opens the help"), std::string::npos) << "the welcome points to the help";

  const fs::path dump = dir_ / "first.txt";
  const ReaderRun r = load("text " + dump.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto runs = runsOf(readHostFile(dump));
  EXPECT_EQ(runs.at({50, 8}), "BULLETINS");
  EXPECT_EQ(runs.at({50, 68}), "Bulletin 1: Welcome");
  EXPECT_EQ(runs.at({0, kTextTop}), "Welcome to Kestrune Reader, and to the Kestrune Sample BBS!");
  const int lastY = kTextTop + 16 * static_cast<int>(lines.size() - 1);
  EXPECT_LE(lastY + 16, kestrune::kMenuBarTop);
  EXPECT_EQ(runs.at({0, lastY}), lines.back());
}

// A subject fills at most the 25 characters of a QWK header; the sample's
// messages all stop short of it, so none is cut. (The bulletins' subjects
// are the reader's own.)
TEST_F(SamplePacket, NoSubjectIsCutByTheHeaderField) {
  ASSERT_EQ(load("").status, 0);
  std::vector<std::string> subjects;
  for (const char* area : {"0.DAT", "1.DAT", "2.DAT", "3.DAT"}) {
    for (const auto& stored : workfiles::readAreaFile(readHostFile(home_ / "WORK" / area))) {
      EXPECT_LT(stored.subject.size(), 25u) << area << ": " << stored.subject;
      subjects.push_back(stored.subject);
    }
  }
  EXPECT_EQ(subjects.size(), 7u);
}

// The PCBoard sample shows what the ANSI one does, in the same colours, and
// names its codes as a reader sees them.
TEST_F(SamplePacket, BothColourSamplesShowTheirWordsAlikeAndNoStrayCode) {
  const fs::path ansiShot = dir_ / "ansi.png", pcbShot = dir_ / "pcb.png", pcbDump = dir_ / "pcb.txt";
  const ReaderRun r = load("key Ctrl+Down\nkey Down\nkey Down\nkey Enter\nexpect 50 68 Block1 ANSI colour\nshot " +
                           ansiShot.string() + "\nkey Right\nexpect 50 68 Block1 PCBoard colour\nshot " +
                           pcbShot.string() + "\ntext " + pcbDump.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto runs = runsOf(readHostFile(pcbDump));
  std::string line;
  for (const auto& [at, text] : runs)
    if (at.second == kTextTop) line += text + " ";
  EXPECT_EQ(line, "Yellow, green and cyan: PCBoard boards use @X codes. ");

  Picture ansi, pcb;
  std::string error;
  ASSERT_TRUE(decodePng(readHostFile(ansiShot), ansi, error)) << error;
  ASSERT_TRUE(decodePng(readHostFile(pcbShot), pcb, error)) << error;
  // "Yellow, green and cyan": 22 cells in both.
  int differing = 0;
  for (int y = kTextTop; y < kTextTop + 16; ++y)
    for (int x = 0; x < 22 * 8; ++x) differing += ansi.at(x, y) != pcb.at(x, y) ? 1 : 0;
  EXPECT_EQ(differing, 0);
}
