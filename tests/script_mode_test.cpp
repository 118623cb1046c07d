// The scripted mode as its users see it: exit codes, messages, screenshots.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ScriptRun {
  int status;
  std::string output;
};

class ScriptModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kr-script-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
  }
  void TearDown() override { fs::remove_all(dir); }

  ScriptRun runScript(const std::string& script) {
    const fs::path file = dir / "test.krs";
    std::ofstream(file) << script;
    const std::string command = "env -u DISPLAY KESTRUNE_HOME='" + (dir / "home").string() + "' '" +
                                KESTRUNE_READER_EXE + "' --headless --script '" + file.string() + "' 2>&1";
    ScriptRun run{};
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
  }

  fs::path dir;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(ScriptModeTest, ScriptErrorsExitWithTwoAndNameTheLine) {
  const char* const bad[] = {"frobnicate 1 2\n", "key NoSuchKey\n", "click 10\n", "expect 1 2 Bogus A\n",
                             "wait -5\n", "shot\n"};
  for (const char* script : bad) {
    const ScriptRun run = runScript(std::string("# a comment\n\n") + script);
    EXPECT_EQ(run.status, 2) << script;
    EXPECT_NE(run.output.find("test.krs:3:"), std::string::npos) << run.output;
  }
}

TEST_F(ScriptModeTest, AnEmptyScriptEndsTheProgramCleanly) {
  EXPECT_EQ(runScript("").status, 0);
  EXPECT_EQ(runScript("wait 500\nclose\n").status, 0);
}

TEST_F(ScriptModeTest, AFailedExpectExitsWithOneAndShowsTheLine) {
  const ScriptRun run = runScript("key Tab\nexpect 1 2 Shadow1 AAAA\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("test.krs:2: expect 1 2 Shadow1 AAAA"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the window shows"), std::string::npos) << run.output;
}

TEST_F(ScriptModeTest, ExpectTitleFailsWithTheActualTitle) {
  const ScriptRun run = runScript("expect-title Nothing Like It\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the window is titled \"Kestrune Reader"), std::string::npos) << run.output;
}

TEST_F(ScriptModeTest, ExpectsAfterTheProgramEndedFail) {
  const ScriptRun run = runScript("close\nexpect-title Kestrune Reader\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("ended before"), std::string::npos) << run.output;
}

TEST_F(ScriptModeTest, ShotWritesThePresentedWindowAsPng) {
  const fs::path shot = dir / "window.png";
  ASSERT_EQ(runScript("shot " + shot.string() + "\n").status, 0);
  const std::string png = readFile(shot);
  ASSERT_GT(png.size(), 640u * 460u * 3u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // width 640, height 460, 8-bit RGB
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xcc", 8));
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
}
