// Start-up refusals of the real program: a home that cannot hold the
// reader's files, and one that another reader is using. Each is said once
// in the terminal and in a box, and the program ends with a failure status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/reader_run.h"

using namespace kestrune::test;

namespace {

// A scripted run that refused to start ends with this status (1 and 2 are
// the script's own).
constexpr int kStartRefused = 3;
constexpr const char* kMainTitle = "Kestrune Reader - Systems Menu";

// Runs the program in dir with KESTRUNE_HOME set to home as given (relative
// ones included) and HOME inside dir.
ReaderRun runWithHome(const fs::path& dir, const std::string& home, const std::string& script) {
  std::ofstream(dir / "user" / "run.krs", std::ios::binary) << script;
  const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u KESTRUNE_DRIVES KESTRUNE_HOME='" + home +
                              "' HOME='" + (dir / "user").string() + "' '" + KESTRUNE_READER_EXE +
                              "' --headless --script user/run.krs 2>&1";
  return runCommand(command);
}

// The expect lines for a box of text lines without fields: centred lines 18
// pixels apart in Shadow1, the box centred on the working area.
std::string expectBox(const std::vector<std::string>& lines) {
  const int boxHeight = static_cast<int>(lines.size()) * 20 + 80;
  const int top = 230 - boxHeight / 2;
  std::string script;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const int x = 320 - 4 * static_cast<int>(lines[i].size());
    script += "expect " + std::to_string(x) + " " + std::to_string(18 * static_cast<int>(i) + top + 10) +
              " Shadow1 " + lines[i] + "\n";
  }
  return script;
}

std::vector<std::string> entriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(dir, ignored)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += n + " ";
  return text;
}

std::string capitalised(std::string text) {
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// A short one, so that its paths fit on a line of a box.
fs::path shortTestDirectory() {
  char pattern[] = "/tmp/kr-XXXXXX";
  return ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
}

// The process number in the home's lock file, without its line end.
std::string lockFileText(const fs::path& home) {
  std::string text = readHostFile(home / "KREADER.LCK");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

struct HomeCase {
  const char* what;
  std::string home;                  // KESTRUNE_HOME, relative to the run's directory when not absolute
  void (*arrange)(const fs::path& dir);
  const char* reason;
  bool lockMade = false;  // a writable home gets its lock file before its directories are checked
};

TEST(StartupHome, AHomeThatCannotHoldTheFilesIsSaidOnceAndEndsTheRun) {
  const fs::path dir = shortTestDirectory();
  ASSERT_FALSE(dir.empty());
  fs::create_directories(dir / "user");
  const std::string abs = dir.string();
  std::vector<HomeCase> cases = {
      {"relative", "reader", nullptr, "KESTRUNE_HOME is a relative path; it must start with /"},
      {"a file", abs + "/file", [](const fs::path& d) { std::ofstream(d / "file") << "x"; },
       "it is a file, not a directory"},
      {"under a file", abs + "/file2/home", [](const fs::path& d) { std::ofstream(d / "file2") << "x"; },
       "it cannot be created (Not a directory)"},
      {"WORK taken by a file", abs + "/taken",
       [](const fs::path& d) {
         fs::create_directories(d / "taken");
         std::ofstream(d / "taken" / "WORK") << "x";
       },
       "its directory WORK cannot be created", true},
      {"SYSTEMS taken by a file", abs + "/taken2",
       [](const fs::path& d) {
         fs::create_directories(d / "taken2" / "WORK" / "TEMP");
         std::ofstream(d / "taken2" / "WORK" / "SYSTEMS") << "x";
       },
       "its directory WORK\\SYSTEMS cannot be created", true},
  };
  // Root writes anywhere: an unwritable directory is only one for others.
  if (::geteuid() != 0) {
    cases.push_back({"unwritable", abs + "/locked",
                     [](const fs::path& d) {
                       fs::create_directories(d / "locked");
                       fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                     },
                     "it is not writable"});
  }
  for (const HomeCase& c : cases) {
    if (c.arrange) c.arrange(dir);
    const std::vector<std::string> before = entriesOf(dir);
    const fs::path homePath = c.home.front() == '/' ? fs::path(c.home) : dir / c.home;
    std::vector<std::string> homeBefore = entriesOf(homePath);
    if (c.lockMade) homeBefore.insert(homeBefore.begin(), "KREADER.LCK");
    const std::string shownHome = c.home;
    const std::string script = expectBox({"The reader's home cannot hold its files:", shownHome,
                                          capitalised(c.reason) + ".", "",
                                          "Set KESTRUNE_HOME to a directory you can write to."}) +
                               "key Enter\nwait 1000\nexpect-title Kestrune Reader\n";
    const ReaderRun run = runWithHome(dir, c.home, script);
    EXPECT_EQ(run.status, 1) << c.what << ": Enter closes the box and the program ends\n" << run.output;
    // The same without the last expect, which the ended program cannot reach.
    const std::string line =
        "kestrune-reader: the home " + c.home + " cannot hold the reader's files: " + c.reason + "\n";
    EXPECT_NE(run.output.find(line), std::string::npos) << c.what << ":\n" << run.output;
    EXPECT_EQ(run.output.find("kestrune-reader:", run.output.find(line) + 1), std::string::npos)
        << c.what << ": said once\n" << run.output;
    EXPECT_NE(run.output.find("the program ended before this line"), std::string::npos) << c.what << run.output;

    const ReaderRun ended = runWithHome(dir, c.home, script.substr(0, script.rfind("wait 1000")));
    EXPECT_EQ(ended.status, kStartRefused) << c.what << ":\n" << ended.output;
    // Nothing made beside the run, nothing in the home the reader refused.
    std::vector<std::string> after = entriesOf(dir);
    EXPECT_EQ(joined(after), joined(before)) << c.what;
    EXPECT_EQ(joined(entriesOf(homePath)), joined(homeBefore)) << c.what;
  }
  std::error_code ignored;
  fs::permissions(dir / "locked", fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir);
}

TEST(StartupHome, AHomeThatIsMissingIsMadeWithItsParents) {
  const fs::path dir = shortTestDirectory();
  fs::create_directories(dir / "user");
  const ReaderRun run =
      runWithHome(dir, (dir / "a" / "b" / "home").string(), std::string("expect-title ") + kMainTitle + "\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "home" / "WORK" / "SYSTEMS"));
  fs::remove_all(dir);
}

// A lock another process holds: the reader says who holds it and ends; once
// the holder is gone, even with its file left behind, the next start runs.
TEST(StartupLock, ASecondReaderOnAHomeIsRefusedAndAStaleLockIsNot) {
  const fs::path dir = shortTestDirectory();
  const fs::path home = dir / "home";
  fs::create_directories(home);
  fs::create_directories(dir / "user");
  const ReaderRun first = runWithHome(dir, home.string(), std::string("expect-title ") + kMainTitle + "\n");
  ASSERT_EQ(first.status, 0) << first.output;
  // A reader that ended left its lock file, unlocked, with its number.
  ASSERT_TRUE(fs::exists(home / "KREADER.LCK"));

  // A live holder: a process of its own that takes the lock as a reader does
  // and keeps it until told to end.
  int toHolder[2];
  ASSERT_EQ(::pipe(toHolder), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(toHolder[1]);
    const int fd = ::open((home / "KREADER.LCK").c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) ::_exit(1);
    char byte;
    const ssize_t ignored = ::read(toHolder[0], &byte, 1);  // until the test ends it
    static_cast<void>(ignored);
    ::_exit(0);
  }
  ::close(toHolder[0]);
  // The holder has the lock once it wrote its number.
  for (int i = 0; i < 200 && lockFileText(home) != std::to_string(holder); ++i) ::usleep(10000);
  const std::string process = "(process " + std::to_string(holder) + ")";
  const std::string script = expectBox({"Another Kestrune Reader " + process + " is using this home:", home.string(),
                                        "", "Only one reader at a time can use a home."}) +
                             "key Enter\n";
  fs::remove(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT");
  const ReaderRun second = runWithHome(dir, home.string(), script);
  EXPECT_EQ(second.status, kStartRefused) << second.output;
  EXPECT_NE(second.output.find("kestrune-reader: another Kestrune Reader " + process + " is using the home " +
                               home.string() + "; only one reader at a time can use a home\n"),
            std::string::npos)
      << second.output;
  EXPECT_FALSE(fs::exists(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT")) << "the refused reader saved its options";

  // The holder ends (as a crashed reader would, its file stays): the next start runs.
  ::close(toHolder[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder could not take the lock";
  ASSERT_TRUE(fs::exists(home / "KREADER.LCK"));
  const ReaderRun third = runWithHome(dir, home.string(), std::string("expect-title ") + kMainTitle + "\n");
  EXPECT_EQ(third.status, 0) << third.output;
  fs::remove_all(dir);
}

}  // namespace
