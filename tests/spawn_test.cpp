// Starting programs: the argument vector a command line becomes, the hidden
// start, the wait that keeps the window alive and ends on quit, and the
// archiver links made at start-up.
#include "platform/spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "packets/archivers.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "screen/input.h"
#include "screen/textscreen.h"
#include "tests/ui_harness.h"

namespace fs = std::filesystem;
using namespace kestrune;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::PacketSandbox;

namespace {

// The macro must expand to a string literal, since it is joined to the rest at compile time. The
// link tests compare symlink targets with this exact text.
const char* const kStandIn = KESTRUNE_BINARY_DIR "/kestrune-archiver";

// Writes the script first, then replaces its mode with 0744, so the owner running the tests can
// execute it whatever mode the new file got.
void makeExecutable(const fs::path& path, const std::string& script) {
  hostWrite(path, script);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// A program that writes its arguments, where its standard streams lead and
// which descriptors it holds, one item a line, into the file $RECORD_TO.
const char* const kRecorder =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$RECORD_TO\"; done\n"
    "for fd in 0 1 2; do printf 'fd%s=%s\\n' $fd \"$(readlink /proc/$$/fd/$fd)\" >> \"$RECORD_TO\"; done\n"
    "printf 'fds=%s\\n' \"$(ls /proc/$$/fd | sort -n | tr '\\n' ' ')\" >> \"$RECORD_TO\"\n";

// Splits at each newline without adding an empty item for a final one: "a\n\nb\n" gives "a", ""
// and "b". A last line lacking its newline is still kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // When no newline is left, end is npos and the count is huge; substr cuts it to what remains,
    // and the break below ends the loop.
    all.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return all;
}

// Gives each test its own sandbox and a record file that started scripts can find through the
// environment. The record lies in the sandbox root, beside the tree that stands for drive C.
class Spawn : public kestrune::test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    record = box.root / "record.txt";
    // Set in this process because started programs inherit its environment; the scripts have no
    // other way to learn where to write.
    setenv("RECORD_TO", record.c_str(), 1);
  }
  void TearDown() override {
    // Keeps programs started by later tests from inheriting a path into a sandbox that is gone.
    unsetenv("RECORD_TO");
    UiTest::TearDown();
  }
  PacketSandbox box;
  fs::path record;
};

}  // namespace

// Case is matched to what exists, so PKUNZIP.EXE becomes pkunzip.exe and c:\in becomes IN. A
// missing last name is accepted when its directory exists, as with NEW.ZIP, while a missing
// directory fails the whole line. Switches and wildcards pass through unexpanded, and a trailing
// backslash becomes a slash.
TEST_F(Spawn, DosPathsBecomeHostPathsAndNothingElseChanges) {
  fs::create_directories(box.c / "IN");
  hostWrite(box.c / "IN" / "PACK.ZIP", "x");
  hostWrite(box.c / "TOOLS" / "pkunzip.exe", "");
  fs::create_directories(box.c / "ETC");
  struct Case {
    std::string commandLine;
    bool ok;
    std::vector<std::string> arguments;
  } cases[] = {
      {"C:\\TOOLS\\PKUNZIP.EXE -e -x*.ndx C:\\IN\\PACK.ZIP C:\\WORK\\TEMP\\",
       true,
       {(box.c / "TOOLS" / "pkunzip.exe").string(), "-e", "-x*.ndx", (box.c / "IN" / "PACK.ZIP").string(),
        (box.c / "WORK" / "TEMP").string() + "/"}},
      {"C:\\TOOLS\\PKUNZIP.EXE  -a   c:\\in\\NEW.ZIP C:\\WORK\\TEMP\\*.*",
       true,
       {(box.c / "TOOLS" / "pkunzip.exe").string(), "-a", (box.c / "IN" / "NEW.ZIP").string(),
        (box.c / "WORK" / "TEMP" / "*.*").string()}},
      {"", false, {}},
      {"   ", false, {}},
      {"C:\\TOOLS\\PKUNZIP.EXE -e C:\\NO\\SUCH\\DIR\\A.ZIP", false, {}},  // names nothing reachable
      {"C:\\TOOLS\\PKUNZIP.EXE C:\\..\\..\\ETC\\passwd", true,  // ".." stops at the root
       {(box.c / "TOOLS" / "pkunzip.exe").string(), (box.c / "ETC" / "passwd").string()}},
      {"Q:\\TOOL.EXE", false, {}},  // a drive that is not mapped
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    EXPECT_EQ(platform::commandArguments(c.commandLine, arguments), c.ok) << c.commandLine;
    // For a refused line only the return value is checked; what the vector then holds is left
    // open.
    if (c.ok) {
      EXPECT_EQ(arguments, c.arguments) << c.commandLine;
    }
  }
}

TEST_F(Spawn, TheProgramGetsItsArgumentsHiddenWithoutAShell) {
  makeExecutable(box.c / "TOOLS" / "RECORD.EXE", kRecorder);
  // A host name full of blanks, quotes and shell characters: the program
  // knows it by its alias, and it arrives as one argument.
  const std::string hostile = "my pack $(touch PWNED); `touch PWNED2` 'q\" | x.zip";
  fs::create_directories(box.c / "IN");
  hostWrite(box.c / "IN" / hostile, "data");
  platform::FindState found;
  ASSERT_TRUE(platform::findFirst("C:\\IN\\*.*", 0, found));
  // A blank in the alias would split it into two arguments when the command line is taken apart.
  EXPECT_EQ(found.name.find(' '), std::string::npos) << found.name;

  // A descriptor of this process without close-on-exec, as a library might
  // leave one: the program must not get it.
  const int leaked = ::dup2(STDIN_FILENO, 77);
  // dup2 never passes on close-on-exec, so descriptor 77 would survive into the program unless the
  // start code closes it.
  ASSERT_EQ(leaked, 77);
  // The last argument would be expanded and cut at the semicolon by a shell; here it must arrive
  // literally as "$HOME;rm".
  runAndWait("C:\\TOOLS\\RECORD.EXE -e C:\\IN\\" + found.name + " C:\\WORK\\TEMP\\*.* $HOME;rm");
  ::close(leaked);
  const std::vector<std::string> got = lines(hostRead(record));
  // Four arguments, three stream lines and one descriptor list make eight; "$@" leaves out the
  // program's own path.
  ASSERT_EQ(got.size(), 8u) << hostRead(record);
  EXPECT_EQ(got[0], "-e");
  EXPECT_EQ(got[1], (box.c / "IN" / hostile).string());
  EXPECT_EQ(got[2], (box.c / "WORK" / "TEMP" / "*.*").string());
  EXPECT_EQ(got[3], "$HOME;rm");
  EXPECT_EQ(got[4], "fd0=/dev/null");
  EXPECT_EQ(got[5], "fd1=/dev/null");
  EXPECT_EQ(got[6], "fd2=/dev/null");
  // The prefix "fds=0 1 2 " is exactly 10 characters. Only it is compared, because the shell
  // running the script may hold further descriptors of its own.
  EXPECT_EQ(got[7].substr(0, 10), "fds=0 1 2 ") << got[7];
  // The blanks on both sides keep 177 or 770 from matching. A final 77 would match too, since tr
  // turns the last newline into a blank.
  EXPECT_EQ(got[7].find(" 77 "), std::string::npos) << got[7];
  // Names are compared whole because the packet file's own name contains PWNED.
  for (const auto& e : fs::recursive_directory_iterator(box.root)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name != "PWNED" && name != "PWNED2") << e.path();
  }
  // A relative path, so this looks in the test's working directory, where a touch run by a shell
  // would most likely have left its file.
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_FALSE(fs::exists("PWNED2"));
}

TEST_F(Spawn, AProgramThatCannotStartEndsTheWaitAtOnce) {
  hostWrite(box.c / "TOOLS" / "TEXT.EXE", "not a program");  // not executable
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one. The execute bit is set, so this case fails on its contents, unlike
  // TEXT.EXE.
  makeExecutable(box.c / "TOOLS" / "BROKEN.EXE", "\x7f" "ELF garbage");
  int polls = 0;
  platform::setHeadlessFeeder([&] { ++polls; });
  for (const std::string line :
       {"C:\\TOOLS\\NOPE.EXE -e", "C:\\TOOLS\\TEXT.EXE", "C:\\TOOLS\\BROKEN.EXE", "C:\\TOOLS\\", ""}) {
    EXPECT_EQ(platform::startProgram(line), 0) << line;
    // Cleared for each line so that the count below belongs to this one wait.
    polls = 0;
    EXPECT_EQ(runAndWait(line), platform::kNotStarted) << line;
    EXPECT_EQ(polls, 1) << line;  // one pass of the wait
  }
  // 0 is what startProgram returns on failure, so asking about it must answer no.
  EXPECT_FALSE(platform::programRunning(0));
}

TEST_F(Spawn, TheWaitLastsUntilTheProgramEndsAndKeepsPolling) {
  // The program ends only once the window has been polled 20 times.
  const fs::path go = box.root / "go";
  makeExecutable(box.c / "TOOLS" / "SLOW.EXE", "#!/bin/sh\nwhile [ ! -e \"" + go.string() +
                                                   "\" ]; do sleep 0.01; done\necho done > \"$RECORD_TO\"\n");
  int polls = 0;
  // The feeder runs inside the wait. If the wait stopped polling, the file would never appear and
  // the script would loop forever.
  platform::setHeadlessFeeder([&] {
    if (++polls == 20) hostWrite(go, "");
  });
  runAndWait("C:\\TOOLS\\SLOW.EXE");
  EXPECT_EQ(hostRead(record), "done\n");  // ended before the wait did
  // Poll 20 only creates the file; the wait has to go round again before it finds the program
  // ended.
  EXPECT_GT(polls, 20);
  EXPECT_FALSE(input.quitRequested);
}

// A normal exit gives its own code, up to 255. Death by a signal gives 128 plus the signal number,
// so kill -9 yields 137 and kill -15 yields 143.
TEST_F(Spawn, TheWaitGivesTheProgramsExitStatus) {
  struct Case {
    const char* script;
    int status;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -9 $$", 128 + 9},  // ended by a signal
      {"kill -15 $$", 128 + 15},
  };
  for (const Case& c : cases) {
    makeExecutable(box.c / "TOOLS" / "END.EXE", std::string("#!/bin/sh\n") + c.script + "\n");
    EXPECT_EQ(runAndWait("C:\\TOOLS\\END.EXE"), c.status) << c.script;
  }
}

TEST_F(Spawn, QuittingEndsTheWaitAndTheProgram) {
  const fs::path go = box.root / "go";
  makeExecutable(box.c / "TOOLS" / "HOLD.EXE",
                 "#!/bin/sh\nwhile [ ! -e \"" + go.string() + "\" ]; do sleep 0.02; done\necho finished > \"$RECORD_TO\"\n");
  int polls = 0;
  platform::setHeadlessFeeder([&] {
    if (++polls == 50) {
      platform::Event close;
      close.type = platform::EventType::Close;
      platform::pushEvent(close);
    }
  });
  EXPECT_EQ(runAndWait("C:\\TOOLS\\HOLD.EXE"), platform::kStillRunning);
  EXPECT_EQ(polls, 50);  // the pass that saw the close was the last
  EXPECT_TRUE(input.quitRequested);
  // A closing reader leaves no archiver behind: the program does not go on.
  hostWrite(go, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(Spawn, ArchiverLinksAreMadeOnlyWhereMissing) {
  fs::remove_all(box.c / "TOOLS");
  platform::installArchiverLinks(kStandIn);
  for (const char* name : {"PKUNZIP.EXE", "PKZIP.EXE", "WINZIP.EXE", "LHA.EXE"}) {
    const fs::path link = box.c / "TOOLS" / name;
    ASSERT_TRUE(fs::is_symlink(link)) << name;
    EXPECT_EQ(fs::read_symlink(link), fs::path(kStandIn)) << name;
  }
  // A file of the user's stays; a link to nothing is made again; another
  // link that works stays.
  fs::remove(box.c / "TOOLS" / "LHA.EXE");
  // Lower case on purpose: it must count as LHA.EXE being present even where the host file system
  // tells the two names apart.
  hostWrite(box.c / "TOOLS" / "lha.exe", "mine");
  fs::remove(box.c / "TOOLS" / "PKZIP.EXE");
  // The target does not exist, so the link itself is there but following it finds nothing.
  fs::create_symlink(box.root / "gone", box.c / "TOOLS" / "PKZIP.EXE");
  fs::remove(box.c / "TOOLS" / "WINZIP.EXE");
  hostWrite(box.root / "other", "other tool");
  fs::create_symlink(box.root / "other", box.c / "TOOLS" / "WINZIP.EXE");
  platform::installArchiverLinks(kStandIn);
  EXPECT_EQ(hostRead(box.c / "TOOLS" / "lha.exe"), "mine");
  // Where the file system ignores case, LHA.EXE exists as another name for lha.exe; that is
  // accepted as long as both are the same file.
  EXPECT_FALSE(fs::exists(box.c / "TOOLS" / "LHA.EXE") && !fs::equivalent(box.c / "TOOLS" / "LHA.EXE", box.c / "TOOLS" / "lha.exe"));
  EXPECT_EQ(fs::read_symlink(box.c / "TOOLS" / "PKZIP.EXE"), fs::path(kStandIn));
  EXPECT_EQ(fs::read_symlink(box.c / "TOOLS" / "WINZIP.EXE"), box.root / "other");
  EXPECT_EQ(fs::read_symlink(box.c / "TOOLS" / "PKUNZIP.EXE"), fs::path(kStandIn));

  // Without a stand-in nothing is made.
  fs::remove_all(box.c / "TOOLS");
  platform::installArchiverLinks(box.root / "no-such-program");
  // A relative target would be resolved from the link's own directory, not from the working
  // directory. Neither call may even create TOOLS.
  platform::installArchiverLinks("relative/kestrune-archiver");
  EXPECT_FALSE(fs::exists(box.c / "TOOLS"));
}

TEST(ArchiverLinksAtStartUp, TheRealProgramLinksTheStandInsIntoTools) {
  const fs::path dir = kestrune::test::freshTestDirectory("kestrune-links");
  const fs::path home = dir / "home";
  const kestrune::test::ReaderRun run = kestrune::test::runReader(home, "", "expect-title Kestrune Reader - Systems Menu\n");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"PKUNZIP.EXE", "PKZIP.EXE", "WINZIP.EXE", "LHA.EXE"}) {
    ASSERT_TRUE(fs::is_symlink(home / "TOOLS" / name)) << name;
    EXPECT_TRUE(fs::equivalent(home / "TOOLS" / name, kStandIn)) << name;
  }
  fs::remove_all(dir);
}

// Host programs by name on PATH: their output collected, their status given,
// one that is not there or runs too long said as such.
TEST(HostPrograms, AreFoundOnPathAndEndedWhenTheyRunTooLong) {
  std::string output;
  EXPECT_EQ(platform::runHostProgram({"sh", "-c", "echo one; echo two >&2; exit 4"}, 5000, &output), 4);
  EXPECT_EQ(output, "one\n");  // standard error is not collected
  EXPECT_EQ(platform::runHostProgram({"no-such-program-of-the-reader"}, 5000), platform::kNotStarted);
  EXPECT_EQ(platform::runHostProgram({}, 5000), platform::kNotStarted);
  const auto start = std::chrono::steady_clock::now();
  output.clear();
  EXPECT_EQ(platform::runHostProgram({"sh", "-c", "echo started; exec sleep 30"}, 300, &output),
            platform::kStillRunning);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(output, "started\n");
}
