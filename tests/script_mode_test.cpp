// The scripted mode as its users see it: exit codes, messages, screenshots.
#include <gtest/gtest.h>

#include <string>

#include "reader_run.h"

namespace {

using kr::test::ReaderRun;

class ScriptModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kr::test::freshTestDirectory("kr-script");
    kr::test::fs::create_directories(dir / "home");
  }
  void TearDown() override { kr::test::fs::remove_all(dir); }

  ReaderRun runScript(const std::string& script) { return kr::test::runReader(dir / "home", "", script); }

  kr::test::fs::path dir;
};

}  // namespace

TEST_F(ScriptModeTest, ScriptErrorsExitWithTwoAndNameTheLine) {
  const char* const bad[] = {"frobnicate 1 2\n", "key NoSuchKey\n", "click 10\n", "expect 1 2 Bogus A\n",
                             "wait -5\n", "shot\n"};
  for (const char* script : bad) {
    const ReaderRun run = runScript(std::string("# a comment\n\n") + script);
    EXPECT_EQ(run.status, 2) << script;
    EXPECT_NE(run.output.find("run.krs:3:"), std::string::npos) << run.output;
  }
}

TEST_F(ScriptModeTest, AnEmptyScriptEndsTheProgramCleanly) {
  EXPECT_EQ(runScript("").status, 0);
  EXPECT_EQ(runScript("wait 500\nclose\n").status, 0);
}

TEST_F(ScriptModeTest, AFailedExpectExitsWithOneAndShowsTheLine) {
  const ReaderRun run = runScript("key Tab\nexpect 1 2 Shadow1 AAAA\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("run.krs:2: expect 1 2 Shadow1 AAAA"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the window shows"), std::string::npos) << run.output;
}

TEST_F(ScriptModeTest, ExpectTitleFailsWithTheActualTitle) {
  const ReaderRun run = runScript("expect-title Nothing Like It\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the window is titled \"Kestrune Reader"), std::string::npos) << run.output;
}

TEST_F(ScriptModeTest, ExpectsAfterTheProgramEndedFail) {
  const ReaderRun run = runScript("close\nexpect-title Kestrune Reader\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("ended before"), std::string::npos) << run.output;
}

TEST_F(ScriptModeTest, ShotWritesThePresentedWindowAsPng) {
  const kr::test::fs::path shot = dir / "window.png";
  ASSERT_EQ(runScript("shot " + shot.string() + "\n").status, 0);
  const std::string png = kr::test::readHostFile(shot);
  ASSERT_GT(png.size(), 640u * 460u * 3u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // width 640, height 460, 8-bit RGB
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xcc", 8));
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
}
