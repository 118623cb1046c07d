// The program as a whole: start-up directories, the main menu loop, Quit and
// closing the window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/application.h"
#include "config/options_menu.h"
#include "packets/system_menu.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/find_menu.h"
#include "reading/message_viewer.h"
#include "replies/reply_menu.h"
#include "screen/buttons.h"
#include "taglines/tagline_manager.h"
#include "tests/reader_run.h"
#include "tests/ui_harness.h"

using namespace kestrune;
using namespace kestrune::test;
namespace fs = std::filesystem;

namespace {

// The program is tested in two ways. ApplicationTest runs screens and the main loop inside the
// test process, on a drive C: of its own, with keys and clicks fed as steps that also look at the
// window in between. The ProgramRun tests start the reader's executable on a script and judge its
// exit status, its output and the directories it leaves. Both get their place on disk from
// freshDirectory, whose names hold the process id and the running test's name, so it may be called
// from inside a test only.
fs::path freshDirectory(const std::string& what) {
  const fs::path dir = fs::temp_directory_path() /
                       ("kr-app-" + std::to_string(::getpid()) + "-" + what + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Drive C: in a directory of its own for the length of a test.
class ApplicationTest : public UiTest {
 protected:
  // KESTRUNE_HOME has to be set before initDrives, which takes drive C: from it. The system record
  // is a global and is cleared, so no packet of an earlier test is still loaded.
  void SetUp() override {
    if (const char* old = std::getenv("KESTRUNE_HOME")) oldHome_ = old;
    home_ = freshDirectory("home");
    setenv("KESTRUNE_HOME", home_.c_str(), 1);
    platform::initDrives();
    clearSystemRecord();
    UiTest::SetUp();
  }
  // The variable is restored before initDrives runs again, so that drive C: no longer points into
  // the home when the home is deleted.
  void TearDown() override {
    UiTest::TearDown();
    clearSystemRecord();
    if (oldHome_) {
      setenv("KESTRUNE_HOME", oldHome_->c_str(), 1);
    } else {
      unsetenv("KESTRUNE_HOME");
    }
    platform::initDrives();
    fs::remove_all(home_);
  }
  // Takes the key code and the character separately, since a letter has one code for both cases:
  // 'M' with 'm' or with 'M'. The values are copied into the step, which runs later.
  static Step key(int vk, int ch) {
    return [=] { pushKey(vk, ch); };
  }
  // A packet file on drive C: that the loaded system names.
  void loadPacketFile() {
    platform::FileChannel file;
    // The first open fails while C:\PACKETS is missing; then the directory is made and the open
    // tried again. On later calls in the same test the directory is there and the first open is
    // enough.
    ASSERT_TRUE(file.openOutput("C:\\PACKETS\\BBS.QWK") || (platform::makeDirectory("C:\\PACKETS") &&
                                                             file.openOutput("C:\\PACKETS\\BBS.QWK")));
    // The four bytes a ZIP file starts with; the explicit 4 keeps the literal's closing zero out
    // of the file.
    ASSERT_TRUE(file.write("PK\x03\x04", 4));
    ASSERT_TRUE(file.close());
    systemRecord.packetPath = "C:\\PACKETS\\BBS.QWK";
  }
  bool packetFileThere() const { return fs::exists(home_ / "PACKETS" / "BBS.QWK"); }

  fs::path home_;

 private:
  // Empty when the variable was not set at all, which TearDown must tell from a set one. It is a
  // copy, since setenv may invalidate the pointer that getenv returned.
  std::optional<std::string> oldHome_;
};

// Is the delete question's box in the window? Its frame and its buttons.
bool deleteQuestionShown() {
  return windowComponent(146, 220) == -2 && windowComponent(493, 220) == -2 && windowComponent(220, 250) == -2 &&
         windowComponent(320, 250) == -2 && windowComponent(419, 250) == -2 && windowComponent(300, 215) == 21;
}

}  // namespace

// The result lists the directories made by this call, not those that exist. WORK has to come
// first, as the other two lie inside it.
TEST_F(ApplicationTest, FirstStartCreatesTheWorkDirectoriesInOrder) {
  EXPECT_EQ(createWorkDirectories(), (std::vector<std::string>{"C:\\WORK", "C:\\WORK\\TEMP", "C:\\WORK\\SYSTEMS"}));
  EXPECT_TRUE(fs::is_directory(home_ / "WORK" / "TEMP"));
  EXPECT_TRUE(fs::is_directory(home_ / "WORK" / "SYSTEMS"));
  // the second start creates nothing
  std::ofstream(home_ / "WORK" / "TEMP" / "KEEP.TXT") << "kept";
  EXPECT_EQ(createWorkDirectories(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(home_ / "WORK" / "TEMP" / "KEEP.TXT"));
  // only what is missing
  fs::remove_all(home_ / "WORK" / "SYSTEMS");
  EXPECT_EQ(createWorkDirectories(), std::vector<std::string>{"C:\\WORK\\SYSTEMS"});
}

// The file blocks all three creations, yet the list is just as empty as when everything is already
// there. A caller cannot tell the two apart by the result.
TEST_F(ApplicationTest, AFileNamedWorkIsNotTheWorkDirectory) {
  std::ofstream(home_ / "WORK") << "not a directory";
  // The creations fail and are not reported; nothing else is touched.
  EXPECT_EQ(createWorkDirectories(), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_regular_file(home_ / "WORK"));
}

TEST_F(ApplicationTest, EachMainScreenKeepsItselfAndLeavesForAnother) {
  struct Case {
    void (*screenProc)(int&);
    int own;
    int ownKey;
    const char* title;
  } cases[] = {
      {systemScreen, MenuSystem, 'S', "Kestrune Reader - Systems Menu"},
      {messageViewer, MenuMessage, 'M', "Kestrune Reader - Message Viewer"},
      {replyMenu, MenuReply, 'R', "Kestrune Reader - Reply Menu"},
      {findScreen, MenuFind, 'F', "Kestrune Reader - Find Menu"},
      {taglineManager, MenuTagline, 'T', "Kestrune Reader - Tagline Manager"},
      {optionsScreen, MenuOption, 'O', "Kestrune Reader - Options Menu"},
  };
  for (const Case& c : cases) {
    // A screen to leave for that is not the one under test: the Reply Menu, or the Find Menu when
    // the Reply Menu itself is tested.
    const int other = c.own == MenuReply ? MenuFind : MenuReply;
    const int otherKey = c.own == MenuReply ? 'F' : 'R';
    std::string titleSeen;
    bool barSeen = false;
    // The first step looks at the window, the next two press the screen's own key, which must keep
    // it open. The click at (45, 436) is on System. On the Systems Menu that too is its own entry,
    // so the run goes on to the click at (636, 459), just below the bar, and to the key for the
    // other screen.
    feed({[&] {
            titleSeen = platform::windowTitle();
            // Above the bar the page was cleared: the viewer's text window
            // to its own background ("Default ANSI Background").
            const int cleared = c.own == MenuMessage ? 17 : 18;
            // Left of the reply menu's panel; the tagline manager's begins at x 20.
            const int clearedX = c.own == MenuTagline ? 10 : 20;
            barSeen = windowComponent(0, 413) == -2 && windowComponent(636, 458) == -2 &&
                      windowComponent(clearedX, 390) == cleared;
          },
          key(c.ownKey, c.ownKey + 32), key(c.ownKey, c.ownKey),  // its own entry, in both cases
          [] { pushClick(91 * 0 + 45, 436); }, [] { pushClick(91 * 6 + 90, 459); },  // System; off the bar
          key(otherKey, otherKey)});
    // Goes in as the screen's own id and comes back as the screen to show next.
    int menuId = c.own;
    c.screenProc(menuId);
    // The click on System leaves every screen but System itself.
    const int expected = c.own == MenuSystem ? other : MenuSystem;
    EXPECT_EQ(menuId, expected) << c.title;
    // Six steps for the Systems Menu, where nothing before the last key leaves; four for the
    // others, which the click on System ends.
    EXPECT_EQ(stepsRun(), c.own == MenuSystem ? 6u : 4u) << c.title;
    EXPECT_EQ(titleSeen, c.title);
    EXPECT_TRUE(barSeen) << c.title;
    // The steps that were not reached must be dropped before the next case. Besides, the first
    // step refers to variables of this turn of the loop.
    stopFeeding();
  }
}

TEST_F(ApplicationTest, AScreenLeftByClosingReturnsMinusOne) {
  // With no steps to take, the harness closes the window, which is what the count of closes below
  // confirms.
  feed({});
  int menuId = MenuReply;
  replyMenu(menuId);
  EXPECT_EQ(menuId, MenuNone);
  EXPECT_EQ(closes(), 1);
}

TEST_F(ApplicationTest, TheLoopVisitsTheScreensAndEndsOnQuit) {
  std::vector<std::string> titles;
  auto title = [&] { titles.push_back(platform::windowTitle()); };
  // Looks at the title before each key, so that every screen is seen once before it is left. The
  // last title stands after Q on purpose and must not be reached.
  feed({title, key('M', 'm'), title, key('R', 'r'), title, key('F', 'f'), title, key('T', 't'), title,
        key('O', 'o'), title, key('S', 's'), title, key('Q', 'q'), title});
  runMainLoop();
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "Kestrune Reader - Systems Menu", "Kestrune Reader - Message Viewer",
                        "Kestrune Reader - Reply Menu", "Kestrune Reader - Find Menu",
                        "Kestrune Reader - Tagline Manager", "Kestrune Reader - Options Menu",
                        "Kestrune Reader - Systems Menu"}));
  // Quit ended the loop by itself: the last step never ran, nothing was closed.
  EXPECT_EQ(stepsRun(), 14u);
  EXPECT_EQ(closes(), 0);
  EXPECT_EQ(input.quitRequested, -1);
}

TEST_F(ApplicationTest, QuitAsksWhetherToDeleteThePacket) {
  struct Case {
    int answerKey;
    // Enter keeps the packet just as N does; it takes Y to delete it.
    bool packetKept;
  } cases[] = {{'N', true}, {13, true}, {'Y', false}};
  for (const Case& c : cases) {
    // Written again for each case, so that no case depends on the file an earlier one kept or
    // deleted.
    loadPacketFile();
    bool asked = false;
    // The character that goes with the key: 'N' is 78 and 'n' is 110, 32 more. Enter is 13 both as
    // key and as character.
    const int ch = c.answerKey == 13 ? 13 : c.answerKey + 32;
    feed({key('Q', 'q'), [&] { asked = deleteQuestionShown(); }, key(c.answerKey, ch)});
    runMainLoop();
    EXPECT_TRUE(asked) << c.answerKey;
    EXPECT_EQ(closes(), 0) << c.answerKey;
    // Looks on the host's side of drive C:, so the deletion is checked on disk and not through the
    // reader's own file functions.
    EXPECT_EQ(packetFileThere(), c.packetKept) << c.answerKey;
    stopFeeding();
  }
}

// Neither path leads to a file that is there, so there is nothing to ask about. Q must end the
// loop at once, and of the two steps fed just the key is run.
TEST_F(ApplicationTest, QuitWithoutAPacketFileAsksNothing) {
  for (const char* path : {"", "C:\\PACKETS\\GONE.QWK"}) {
    systemRecord.packetPath = path;
    bool asked = true;
    feed({key('Q', 'q'), [&] { asked = deleteQuestionShown(); }});
    runMainLoop();
    EXPECT_EQ(stepsRun(), 1u) << path;  // the loop ended before anything could be looked at
    EXPECT_EQ(closes(), 0) << path;
    stopFeeding();
  }
}

TEST_F(ApplicationTest, ClosingTheWindowEndsTheLoopWithoutTheQuestion) {
  // The packet file is really there, so the question would be asked if this way out went through
  // the same steps as Quit. After the key for the viewer the steps run out and the harness closes
  // the window.
  loadPacketFile();
  feed({key('M', 'm')});
  runMainLoop();
  EXPECT_EQ(closes(), 1);
  EXPECT_FALSE(deleteQuestionShown());
  EXPECT_TRUE(packetFileThere());
}

// ---- the real program, run with a script ----

namespace {

// The status is the program's exit code, or -1 when it could not be started or did not exit by
// itself, for instance after a signal.
struct ProgramRun {
  int status;
  std::string output;
};

// The script is put beside the home, not in it, so the home itself may still be missing when the
// program starts. The paths stand in single quotes in the shell command and must not contain one.
ProgramRun runProgram(const fs::path& home, const std::string& script) {
  const fs::path file = home.parent_path() / (home.filename().string() + ".krs");
  // The temporary stream is closed at the end of the statement, so the script is complete before
  // the program reads it.
  std::ofstream(file) << script;
  // DISPLAY is taken out of the environment, so the run cannot depend on a screen. The error
  // stream goes into the same pipe, which puts the script's complaints into the output.
  const std::string command = "env -u DISPLAY KESTRUNE_HOME='" + home.string() + "' '" + KESTRUNE_READER_EXE +
                              "' --headless --script '" + file.string() + "' 2>&1";
  ProgramRun run{};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot start"};
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // Comes after the output has been read to its end: a program with more to say than the pipe
  // holds would wait for a reader. The result is a wait status and has to be unpacked for the exit
  // code.
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  fs::remove(file);
  return run;
}

}  // namespace

TEST(ProgramRun, StartsOnTheSystemScreenAndMakesItsDirectories) {
  // Only the parent is made here. The home named inside it does not exist yet, so the program has
  // to create that as well as the three directories in it.
  const fs::path home = freshDirectory("run") / "home";
  ProgramRun run = runProgram(home, "expect-title Kestrune Reader - Systems Menu\n");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* dir : {"WORK", "WORK/TEMP", "WORK/SYSTEMS"}) EXPECT_TRUE(fs::is_directory(home / dir)) << dir;
  std::ofstream(home / "WORK" / "SYSTEMS" / "KEEP.DAT") << "kept";
  run = runProgram(home, "key m\nexpect-title Kestrune Reader - Message Viewer\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(home / "WORK" / "SYSTEMS" / "KEEP.DAT"));
  fs::remove_all(home.parent_path());
}

TEST(ProgramRun, QuitAndClosingEndTheProgramAtOnce) {
  const fs::path home = freshDirectory("end") / "home";
  // The wait lets a program that would go on show its next screen.
  for (const char* ending : {"key q\nwait 1000\n", "key Q\nwait 1000\n", "click 600 436\nwait 1000\n", "close\n"}) {
    const ProgramRun run =
        runProgram(home, std::string("key r\nexpect-title Kestrune Reader - Reply Menu\n") + ending +
                             "expect-title Kestrune Reader - Reply Menu\n");
    EXPECT_EQ(run.status, 1) << ending << run.output;
    EXPECT_NE(run.output.find("the program ended before this line"), std::string::npos) << ending << run.output;
  }
  fs::remove_all(home.parent_path());
}

TEST(ProgramRun, DriveEntriesThatCannotBeTakenAreReportedAtStart) {
  const fs::path home = freshDirectory("drives") / "home";
  // The lines of the box in order. The empty one takes up its place but draws nothing, so it is
  // passed over below while the lines after it still count from it.
  const std::vector<std::string> lines = {"These KESTRUNE_DRIVES entries were not taken:", "",
                                          "Z=/tmp: only the drives A to P can be mapped",
                                          "G=/no-such-kestrune-dir: no such directory"};
  // Four lines centred in the box, 18 pixels apart from y = 160.
  std::string script;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Characters are 8 pixels wide, so half a line is 4 per character, left of the middle at 320.
    // The last line has 42 characters and starts at x = 320 - 168 = 152, y = 160 + 18 * 3 = 214.
    script += "expect " + std::to_string(320 - 4 * static_cast<int>(lines[i].size())) + " " +
              std::to_string(160 + 18 * static_cast<int>(i)) + " Shadow1 " + cells(lines[i], lines[i].size()) + "\n";
  }
  script += "key Enter\nexpect-title Kestrune Reader - Systems Menu\n";
  const ReaderRun run = runReader(home, "Z=/tmp;G=/no-such-kestrune-dir", script);
  EXPECT_EQ(run.status, 0) << run.output;
  // The same complaints are wanted in the program's output, there with the variable's name in
  // front.
  EXPECT_NE(run.output.find("KESTRUNE_DRIVES: Z=/tmp: only the drives A to P can be mapped\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("KESTRUNE_DRIVES: G=/no-such-kestrune-dir: no such directory\n"), std::string::npos)
      << run.output;

  // Entries that are all taken start the program without a word.
  const ReaderRun clean = runReader(home, "F=" + home.string(), "expect-title Kestrune Reader - Systems Menu\n");
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(clean.output.find("KESTRUNE_DRIVES"), std::string::npos) << clean.output;
  fs::remove_all(home.parent_path());
}

TEST(ProgramRun, StartUpClearsWhatSavesKilledPartWayLeft) {
  const fs::path home = freshDirectory("stale") / "home";
  // A child that exits at once and is waited for gives the id of a process that is certainly gone.
  // Without the wait it would stay in the process table, and its id would still count as in use.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  // _exit and not exit, so that the child does not flush the test's buffered output a second time
  // or run its exit handlers.
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // The name of a temporary file as a save leaves it, with the id of the process that wrote it,
  // which is how the start-up can tell that its owner is gone.
  const std::string left = ".kr" + std::to_string(gone) + "-3.tmp";
  // One in each place the start-up has to clear: the home, WORK and the two directories below it.
  for (const fs::path& dir : {home, home / "WORK", home / "WORK" / "SYSTEMS", home / "WORK" / "TEMP"}) {
    fs::create_directories(dir);
    std::ofstream(dir / left) << "half an options file";
  }
  const ReaderRun run = runReader(home, "", "expect-title Kestrune Reader - Systems Menu\n");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const fs::path& dir : {home, home / "WORK", home / "WORK" / "SYSTEMS", home / "WORK" / "TEMP"})
    EXPECT_FALSE(fs::exists(dir / left)) << dir;
  fs::remove_all(home.parent_path());
}

TEST(ProgramRun, StartUpRemovesTheScratchDirectoriesOfArchiversThatAreGone) {
  const fs::path home = freshDirectory("scratch") / "home";
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // The test's own process serves as the one still running: it is alive for as long as the program
  // started below.
  const std::string alive = std::to_string(::getpid());
  // An unpack into TEMP and a pack beside the reply packet (the home), each
  // killed with the reader; and those of a stand-in still running, and a
  // name of the user's that only looks alike.
  const fs::path temp = home / "WORK" / "TEMP";
  const std::vector<fs::path> stale = {temp / (".kestrune-unpack-" + std::to_string(gone) + "-aB3dE9"),
                                       home / (".kestrune-pack-" + std::to_string(gone) + "-Zz0123")};
  const std::vector<fs::path> kept = {temp / (".kestrune-unpack-" + alive + "-aB3dE9"),
                                      home / (".kestrune-pack-" + alive + "-Zz0123"), home / ".kestrune-pack-mine"};
  for (const auto& group : {stale, kept}) {
    for (const fs::path& dir : group) {
      // A file one level down makes the directories non-empty, so the start-up has to remove whole
      // trees, and a kept one can be checked for its contents.
      fs::create_directories(dir / "out");
      std::ofstream(dir / "out" / "MESSAGES.DAT") << "half a packet";
    }
  }
  const ReaderRun run = runReader(home, "", "expect-title Kestrune Reader - Systems Menu\n");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const fs::path& dir : stale) EXPECT_FALSE(fs::exists(dir)) << dir;
  // Checks the file and not merely the directory, so that a directory kept but emptied fails too.
  for (const fs::path& dir : kept) EXPECT_TRUE(fs::exists(dir / "out" / "MESSAGES.DAT")) << dir;
  fs::remove_all(home.parent_path());
}
