// The file selector as the user meets it: run through the real program from
// the Options screen on a drive F: of the test's own, and in-process for the
// timing of the scroll buttons, the limits and the directories that cannot
// be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "packets/qwk/sample_packet.h"
#include "platform/dosfs.h"
#include "screen/fileselector.h"
#include "screen/promptbox.h"
#include "tests/reader_run.h"
#include "tests/ui_harness.h"
#include "tests/work_files.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Page pixels of the selector.
constexpr int kRowX = 188, kRowY = 108, kRowCells = 13;
// Rows are 16 pixels high. Row 15, the last one shown, spans y 348 to 363, so a click at 364 or
// below is already under the list. rowClickY aims at the middle of a row.
int rowY(int row) { return kRowY + 16 * row; }
int rowClickY(int row) { return rowY(row) + 8; }
// The drive grid has four columns of 35 pixels and rows of 30, with A: as index 0. F: is index 5,
// so column 1 and row 1, and its middle is at x 312 + 35 + 17 = 364, y 160 + 30 + 15 = 205.
int driveX(int d) { return 312 + 35 * (d % 4) + 17; }
int driveY(int d) { return 160 + 30 * (d / 4) + 15; }

// Builds one script line that compares a row's pixels in the selected or the plain style. The
// tests pass an empty text for a row that must hold no entry.
std::string rowExpect(int row, const std::string& text, bool selected = false) {
  return "expect " + std::to_string(kRowX) + " " + std::to_string(rowY(row)) + (selected ? " Block2Inverse " : " Block1 ") +
         cells(text, kRowCells) + "\n";
}
// A row is 13 cells wide: one for the mark and twelve for an 8.3 name. Directories are marked with
// character 5 and files with a space, so both kinds of name start in the second cell.
std::string folder(const std::string& name) { return "\x05" + name; }
std::string file(const std::string& name) { return " " + name; }
// The display holds the directory and the mask together, so this line proves both at once.
std::string pathExpect(const std::string& pattern) { return "expect 213 80 Block1 " + cells(pattern, 30) + "\n"; }
// The file field: its text and the cursor cell.
std::string fieldExpect(const std::string& text, int cursor) {
  // A cursor standing past the last character covers a blank cell. fieldExpect("ABC", 3) therefore
  // looks for a space in the inverse style at x 357 + 24 = 381.
  std::string at(1, cursor < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(cursor)] : ' ');
  // The field is checked in up to three pieces because the cursor cell has a style of its own.
  // With the cursor at 0 there is nothing before it, and that piece is left out.
  const std::string before =
      cursor == 0 ? "" : "expect 357 108 Block1 " + cells(text, static_cast<std::size_t>(cursor)) + "\n";
  // Cells behind the cursor get a line just when the text reaches beyond it. Their width is what
  // remains of the twelve cells: with the cursor at 4, the cells 5 to 11 make 11 - 4 = 7.
  const std::string after = text.size() > static_cast<std::size_t>(cursor) + 1
                                ? "expect " + std::to_string(365 + 8 * cursor) + " 108 Block1 " +
                                      cells(text.substr(static_cast<std::size_t>(cursor) + 1), 11 - static_cast<std::size_t>(cursor)) + "\n"
                                : "";
  // The text passed in is what the field shows, not what it holds. For a name that has scrolled,
  // pass the visible tail and cursor 11.
  return before + "expect " + std::to_string(357 + 8 * cursor) + " 108 Block2Inverse " + cells(at, 1) + "\n" + after;
}
std::string click(int x, int y) { return "click " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

// Options screen, ZIP compressor row: the selector opens on C:\, then drive F:.
const std::string kOpenOnF =
    "key O\n"
    "expect-title Kestrune Reader - Options Menu\n"
    "click 300 178\n"
    "expect 199 54 UpButtonText Locate ZIP Compression Utility\n" +
    click(driveX(5), driveY(5)) + pathExpect("F:\\*.*");

// Appended after a confirm or a cancel, it proves that the selector has closed and the Options
// screen is drawn again.
const std::string kOptionsShown = "expect 30 130 Shadow1 Reply Packet Path:\n";
// An empty value checks that the setting's cells are blank, which is how the tests show that a
// tool setting was left alone.
std::string zipCompressorShown(const std::string& value) { return "expect 180 170 Block1 " + cells(value, 52) + "\n"; }

// Each test starts the real program with its own home and its own F:. F: holds ALPHA (with INNER
// in it), ZETA, A.TXT and b.txt, so without a mask ALPHA is row 0, ZETA row 1, A.TXT row 2 and
// b.txt row 3. Scripts click by these row numbers, so an entry added here shifts them in many
// tests.
class SelectorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-selector");
    home_ = dir_ / "home";
    drive_ = dir_ / "f";
    fs::create_directories(home_);
    fs::create_directories(drive_ / "ZETA");
    fs::create_directories(drive_ / "ALPHA" / "INNER");
    for (const char* name : {"b.txt", "A.TXT"}) std::ofstream(drive_ / name) << name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // extraDrives is glued straight onto the F: mapping, so it must bring its own leading semicolon,
  // as in ";H=" or ";G=" followed by a path.
  ReaderRun run(const std::string& script, const std::string& extraDrives = "") {
    return runReader(home_, "F=" + drive_.string() + extraDrives, script);
  }
  // Reads the options file from the disk at the moment of the call, so call it after run() has
  // returned. Field 3 is the ZIP compressor; the tests assert the count of 15 first so that
  // indexing it is valid.
  std::vector<std::string> savedOptions() const {
    return optionFields(readHostFile(home_ / "WORK" / "SYSTEMS" / "OPTIONS.DAT"));
  }

  fs::path dir_, home_, drive_;
};

}  // namespace

// SetUp creates ZETA before ALPHA and b.txt before A.TXT, so showing entries in the order of their
// creation would fail here. Rows 4 and 15 check that the list is blank right after the last entry
// and at the bottom.
TEST_F(SelectorRunTest, ListsDirectoriesFirstThenFilesEachInUpperCasedOrder) {
  const ReaderRun r = run(kOpenOnF + rowExpect(0, folder("ALPHA")) + rowExpect(1, folder("ZETA")) +
                          rowExpect(2, file("A.TXT")) + rowExpect(3, file("b.txt")) + rowExpect(4, "") +
                          rowExpect(15, ""));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(SelectorRunTest, AMaskInTheFileFieldListsOnlyMatchingFilesAndEveryDirectory) {
  // x.qwk and Y.QWK tell upper-cased order from plain byte order: in byte order Y.QWK would come
  // before b.txt, notes.doc and x.qwk. They also show that *.QWK matches whatever the case of the
  // host name.
  for (const char* name : {"x.qwk", "Y.QWK", "notes.doc"}) std::ofstream(drive_ / name) << name;
  const std::string all = rowExpect(0, folder("ALPHA")) + rowExpect(1, folder("ZETA")) + rowExpect(2, file("A.TXT")) +
                          rowExpect(3, file("b.txt")) + rowExpect(4, file("notes.doc")) + rowExpect(5, file("x.qwk")) +
                          rowExpect(6, file("Y.QWK")) + rowExpect(7, "");
  // Taking a mask empties the file field, so the next mask in the script can be typed without
  // clearing the field first.
  const std::string qwk = pathExpect("F:\\*.QWK") + fieldExpect("", 0) + rowExpect(0, folder("ALPHA")) +
                          rowExpect(1, folder("ZETA")) + rowExpect(2, file("x.qwk")) + rowExpect(3, file("Y.QWK")) +
                          rowExpect(4, "");
  const std::string txt = pathExpect("F:\\*.TXT") + fieldExpect("", 0) + rowExpect(0, folder("ALPHA")) +
                          rowExpect(1, folder("ZETA")) + rowExpect(2, file("A.TXT")) + rowExpect(3, file("b.txt")) +
                          rowExpect(4, "");
  // One run goes through every way of setting the mask, and each step starts from the state the
  // one before it left. Going back to *.* in between proves that the next narrowing comes from the
  // new mask and not from an earlier one.
  const ReaderRun r = run(kOpenOnF + all +
                          // Enter answers for OK: a field starting with "*" becomes the mask
                          "type *.QWK\nkey Enter\n" + qwk +
                          // a right click on the path display goes back to *.*
                          "rclick 300 88\n" + pathExpect("F:\\*.*") + all +
                          // OK clicked with a field ending in "*"... and one starting with it
                          "type *.TXT\nclick 410 327\n" + txt + "rclick 300 88\n" + all +
                          // a left click on the path display takes the field whatever it holds
                          "type *.QWK\nclick 300 88\n" + qwk +
                          // the mask stays when a directory is entered
                          click(230, rowClickY(0)) + pathExpect("F:\\ALPHA\\*.QWK") + rowExpect(0, folder("INNER")) +
                          rowExpect(1, ""));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(SelectorRunTest, TheSecondClickOnTheSelectedFileConfirmsIt) {
  // Confirming needs a click on the row that is selected at that moment, not merely a second click
  // in the list. The click on row 3 after row 2 therefore just moves the selection, and Backspace
  // between two clicks on b.txt makes the second of them a first click again.
  const ReaderRun r = run(kOpenOnF +
                          // the first click selects and fills the field
                          click(230, rowClickY(2)) + rowExpect(2, file("A.TXT"), true) + rowExpect(3, file("b.txt")) +
                          fieldExpect("A.TXT", 5) +
                          // another file moves the selection
                          click(230, rowClickY(3)) + rowExpect(2, file("A.TXT")) + rowExpect(3, file("b.txt"), true) +
                          fieldExpect("b.txt", 5) +
                          // typing clears it, so the next click selects again
                          "key Backspace\n" + rowExpect(3, file("b.txt")) + fieldExpect("b.tx", 4) +
                          click(230, rowClickY(3)) + rowExpect(3, file("b.txt"), true) +
                          // and the one after that confirms
                          click(230, rowClickY(3)) + kOptionsShown + zipCompressorShown("F:\\b.txt"));
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(savedOptions().size(), 15u);
  EXPECT_EQ(savedOptions()[3], "F:\\b.txt");
}

TEST_F(SelectorRunTest, EnterConfirmsATypedNameAndEscapeOnlyEmptiesTheField) {
  // The wait after Escape gives a wrongly closing selector time to disappear before the path is
  // checked again. Sixteen letters are typed, and the last eleven, F to P, stay visible with the
  // cursor in the twelfth cell. NEW.EXE does not exist on F:, yet a tool setting takes the name.
  const ReaderRun r = run(kOpenOnF + "type ABC\n" + fieldExpect("ABC", 3) + "key Escape\n" + fieldExpect("", 0) +
                          "wait 300\n" + pathExpect("F:\\*.*") +
                          // a name longer than the twelve cells scrolls the field
                          "type ABCDEFGHIJKLMNOP\n" + fieldExpect("FGHIJKLMNOP", 11) + "key Escape\n" +
                          "type NEW.EXE\nkey Enter\n" + kOptionsShown + zipCompressorShown("F:\\NEW.EXE"));
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(savedOptions().size(), 15u);
  EXPECT_EQ(savedOptions()[3], "F:\\NEW.EXE");
}

// Tab and control characters (Ctrl+V here) are no part of a file name.
TEST_F(SelectorRunTest, TabAndControlCharactersAreNotTypedIntoTheFileField) {
  // The keys are put between AB and C, so the field must read ABC with the cursor at 3. This shows
  // both that they add nothing and that typing goes on normally after them. The click at 410, 362
  // is Cancel.
  const ReaderRun r =
      run(kOpenOnF + "type AB\nkey Tab\nkey Ctrl+V\nkey Ctrl+A\ntype C\n" + fieldExpect("ABC", 3) + "click 410 362\n" +
          kOptionsShown);
  EXPECT_EQ(r.status, 0) << r.output;
}

// The reply packet path shows it; a tool setting needs a file and stays as it was.
TEST_F(SelectorRunTest, OkWithAnEmptyFieldHandsBackTheDirectoryAlone) {
  // The same route as kOpenOnF, but from the reply path's row of the Options screen, whose
  // selector has another title at another x.
  const std::string openReplyPathOnF = "key O\nexpect-title Kestrune Reader - Options Menu\nclick 300 138\n"
                                       "expect 203 54 UpButtonText Locate Path for Reply Packets\n" +
                                       click(driveX(5), driveY(5)) + pathExpect("F:\\*.*");
  const ReaderRun r = run(openReplyPathOnF + click(230, rowClickY(1)) + pathExpect("F:\\ZETA\\*.*") +
                          "click 410 327\n" + kOptionsShown + "expect 180 130 Block1 " + cells("F:\\ZETA\\", 52) +
                          "\n" + kOpenOnF + click(230, rowClickY(1)) + pathExpect("F:\\ZETA\\*.*") +
                          "click 410 327\n" + kOptionsShown + zipCompressorShown(""));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(SelectorRunTest, UnmappedDriveButtonsAreEmptyAndDoNothing) {
  // The dump goes next to the drive's directory and not into it, so it does not turn up as an
  // entry in the list under test.
  const fs::path textDump = dir_ / "drives.txt";
  std::string clicks;
  // Indexes 0, 1, 6, 7 and 15 are A:, B:, G:, H: and P:. After each click the wait leaves time for
  // a change of drive to show, and the path must still be F:.
  for (int d : {0, 1, 6, 7, 15}) clicks += click(driveX(d), driveY(d)) + "wait 300\n" + pathExpect("F:\\*.*");
  // H: is taken away; A:, B: and G: to P: were never there.
  const ReaderRun r = run(kOpenOnF + "text " + textDump.string() + "\n" + clicks + rowExpect(0, folder("ALPHA")) +
                              rowExpect(3, file("b.txt")) + "expect 213 80 Block1 F:\n",
                          ";H=");
  EXPECT_EQ(r.status, 0) << r.output;
  // The captions on the drive grid: only the mapped drives have a letter.
  std::set<std::string> letters;
  // Each line of the dump is read as x, y and text. Lines of another form are skipped, and the
  // width of 63 leaves room for the terminator in the 64 bytes.
  std::istringstream lines(readHostFile(textDump));
  for (std::string line; std::getline(lines, line);) {
    int x = 0, y = 0;
    char text[64] = {};
    if (std::sscanf(line.c_str(), "%d, %d, %63[^\n]", &x, &y, text) != 3) continue;
    // The grid is 4 x 35 = 140 pixels wide and 4 x 30 = 120 high, which gives the limits 452 and
    // 280. One-character texts within it are taken as drive letters; the set drops repeats from
    // being drawn more than once.
    if (x >= 312 && x < 452 && y >= 160 && y < 280 && std::strlen(text) == 1) letters.insert(text);
  }
  EXPECT_EQ(letters, (std::set<std::string>{"C", "D", "E", "F"}));
}

TEST_F(SelectorRunTest, TheParentButtonClimbsToTheRootAndStopsThere) {
  const std::string parent = click(198, 88);
  // Goes two levels down and three times up: from INNER to ALPHA, from ALPHA to the root, and once
  // more at the root, where path and list must stay the same. The mask *.TXT is set first to show
  // that it survives every one of these moves.
  const ReaderRun r = run(kOpenOnF + "type *.TXT\nkey Enter\n" + pathExpect("F:\\*.TXT") + click(230, rowClickY(0)) +
                          pathExpect("F:\\ALPHA\\*.TXT") + click(230, rowClickY(0)) +
                          pathExpect("F:\\ALPHA\\INNER\\*.TXT") + rowExpect(0, "") + parent +
                          pathExpect("F:\\ALPHA\\*.TXT") + rowExpect(0, folder("INNER")) + parent +
                          pathExpect("F:\\*.TXT") + rowExpect(2, file("A.TXT")) + parent + "wait 300\n" +
                          pathExpect("F:\\*.TXT") + rowExpect(0, folder("ALPHA")) + rowExpect(2, file("A.TXT")) +
                          rowExpect(3, file("b.txt")));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(SelectorRunTest, CancelLeavesTheSettingAsItWas) {
  // The file is selected and its name stands in the field before Cancel is clicked, so the test
  // covers a choice that was made and then dropped, not an untouched selector.
  const ReaderRun r = run(kOpenOnF + click(230, rowClickY(2)) + fieldExpect("A.TXT", 5) + "click 410 362\n" +
                          kOptionsShown + zipCompressorShown(""));
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(savedOptions().size(), 15u);
  EXPECT_EQ(savedOptions()[3], "");
}

// Locate Packet wants a file that is there. A long host name typed as it
// stands is the file's own name and loads it; a name that finds no file is
// said and the selector stays with it in the field.
TEST_F(SelectorRunTest, ALongNameTypedAsItStandsFindsItsFileAndANameThatFindsNoneIsSaid) {
  // The nine letters before the dot are one more than a DOS name allows, so this file has a host
  // name and a different alias.
  std::ofstream(drive_ / "ansi_demo.qwk", std::ios::binary)
      << kestrune::storedZipArchive(kestrune::samplePacketFiles());
  const std::string locateOnF =
      "key L\nexpect 267 54 UpButtonText Locate Packet\n" + click(driveX(5), driveY(5)) + pathExpect("F:\\*.*");
  // ANSI_DEMO.QW has twelve characters, one letter short of the real name, and the field shows the
  // last eleven. The first Enter brings up the message and the second dismisses it. Adding K then
  // completes the name, which proves that the text was kept. The final N declines the deletion, so
  // the packet must still be there at the end.
  const ReaderRun r = run(locateOnF + "type ANSI_DEMO.QW\n" + fieldExpect("NSI_DEMO.QW", 11) + "key Enter\n" +
                          promptExpects({"File not found:", "ANSI_DEMO.QW"}) + "key Enter\n" +
                          fieldExpect("NSI_DEMO.QW", 11) + "type K\n" + fieldExpect("SI_DEMO.QWK", 11) +
                          "key Enter\nexpect-title Kestrune Reader - Message Viewer\n"
                          "expect 50 68 Block1 Bulletin 1: Welcome\nkey Q\n" + deleteQuestion() + "key N\n");
  // Must hold before going on, because the checks below read a file that the run leaves behind.
  ASSERT_EQ(r.status, 0) << r.output;
  // The packet is known by its DOS name, the alias the selector lists.
  const std::string packetPath = workfiles::readSystemDat(readHostFile(home_ / "WORK" / "SYSTEM.DAT")).strings.back();
  // The alias is checked by its start, its tilde and its extension, so the test does not depend on
  // the exact form the platform gives it.
  EXPECT_EQ(packetPath.substr(0, 7), "F:\\ANSI") << packetPath;
  EXPECT_NE(packetPath.find('~'), std::string::npos) << packetPath;
  EXPECT_EQ(packetPath.substr(packetPath.size() - 4), ".QWK") << packetPath;
  EXPECT_TRUE(fs::exists(drive_ / "ansi_demo.qwk"));
}

// The home is C: and here G: too; a file of that name elsewhere is the user's.
TEST_F(SelectorRunTest, TheReadersLockFileIsNotListedWhereverTheHomeIsReached) {
  // The content marks this file as somebody else's. It must be listed as row 4 of F:, although the
  // reader's own file of the same name is left out on C: and G:.
  std::ofstream(drive_ / "KREADER.LCK") << "not the reader's";
  // The same rows are expected on both drives because both lead to the home. The blank row 4 is
  // what shows that the lock file is left out.
  const std::string home = rowExpect(0, folder("TOOLS")) + rowExpect(1, folder("WORK")) +
                           rowExpect(2, file("K_READER.TXT")) + rowExpect(3, file("SAMPLE.QWK")) + rowExpect(4, "");
  const ReaderRun r = run("key O\nexpect-title Kestrune Reader - Options Menu\nclick 300 178\n" + pathExpect("C:\\*.*") +
                              home + click(driveX(6), driveY(6)) + pathExpect("G:\\*.*") + home +
                              click(driveX(5), driveY(5)) + pathExpect("F:\\*.*") + rowExpect(2, file("A.TXT")) +
                              rowExpect(3, file("b.txt")) + rowExpect(4, file("KREADER.LCK")) + rowExpect(5, ""),
                          ";G=" + home_.string());
  EXPECT_EQ(r.status, 0) << r.output;
  // Without this the test would pass just as well if no lock file had been created in the home at
  // all.
  EXPECT_TRUE(fs::exists(home_ / "KREADER.LCK"));
}

// ---------------------------------------------------------------------------
// In-process: the selector called directly, with drive F: of the test's own.

namespace {

// Calls fileSelector in the test's own process, with a feeder supplying the input. C: is an empty
// home, F: is an empty directory that each test fills, and G: is mapped to a path that is not
// created.
class SelectorTest : public UiTest {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-selector");
    drive_ = dir_ / "f";
    fs::create_directories(dir_ / "home");
    fs::create_directories(drive_);
    environment_.emplace();
    environment_->set("KESTRUNE_HOME", (dir_ / "home").string());
    environment_->set("KESTRUNE_DRIVES", "F=" + drive_.string() + ";G=" + (dir_ / "missing").string());
    // The mapping is set up from the environment, so both variables must be set before this call,
    // and the call must come before a test uses a DOS path.
    platform::initDrives();
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    // The override has to end before initDrives runs again; otherwise later tests would keep
    // drives that point into the directory removed below.
    environment_.reset();
    platform::initDrives();
    fs::remove_all(dir_);
  }

  // What the selector hands back: result is 1 when a choice was confirmed and 0 after Cancel. The
  // strings start as the caller's values and are changed in place.
  struct Outcome {
    int result;
    std::string directory, fileName;
  };
  // Returns when the selector closes, so the steps should end with a confirming click or with
  // Cancel. State that the steps capture by reference has to live until then.
  Outcome select(const std::string& directory, std::vector<Step> steps, const std::string& fileName = "") {
    feed(std::move(steps));
    // 77 is neither of the two answers, so a selector that returned without setting the result
    // would fail the comparison.
    Outcome o{77, directory, fileName};
    fileSelector("Test", o.directory, o.fileName, o.result);
    stopFeeding();
    return o;
  }

  // Does the window show the text there (drawing it again changes nothing)?
  static bool shows(int x, int y, int style, int width, const std::string& text) {
    // Draws the text over a copy of the window and compares the two. If the same text in the same
    // style is there already, no pixel changes. Style and width count too: a selected row does not
    // pass as a plain one.
    static std::uint8_t scratch[kShownHeight][kPageWidth];
    std::memcpy(scratch, screen.window, sizeof scratch);
    drawTextOn(scratch, kShownHeight, x, y, style, width, text);
    return std::memcmp(scratch, screen.window, sizeof scratch) == 0;
  }
  static bool rowShows(int row, const std::string& text, bool selected = false) {
    return shows(kRowX, rowY(row), selected ? Block2Inverse : Block1, kRowCells, text);
  }
  // Returns the click as a step to be run later, so the coordinates are captured by value.
  static Step clickAt(int x, int y) {
    return [=] { pushClick(x, y); };
  }
  static Step look(std::function<void()> check) { return check; }

  // The number is padded to four digits so that the order by name is the order by number, and file
  // i is entry i of the list when there are no directories.
  void makeFiles(int count) {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.TXT", i);
      std::ofstream(drive_ / name) << i;
    }
  }

  fs::path dir_, drive_;

  std::optional<EnvironmentOverride> environment_;
};

constexpr int kCancelX = 410, kCancelY = 362, kScrollX = 329, kUpY = 327, kDownY = 362;

// Runs each step once the program's clock is at least its gap past the
// previous step's; closes the window when all have run.
void feedTimed(std::vector<std::pair<std::uint32_t, Step>> steps) {
  // Both variables are copied into the mutable lambda and keep their values from one call to the
  // next. The feeder therefore stays valid after feedTimed has returned.
  std::size_t next = 0;
  std::optional<std::uint32_t> last;
  platform::setHeadlessFeeder([=]() mutable {
    const std::uint32_t now = platform::ticks();
    // The first gap counts from the feeder's first call, not from its installation, so time spent
    // setting up does not use it up.
    if (!last) last = now;
    if (next == steps.size()) {
      pushEvent(platform::EventType::Close);
    } else if (now - *last >= steps[next].first) {
      // Gaps run from the moment a step really ran, so a late step pushes the following ones back
      // instead of shortening their gaps. A single step runs per call, so even a gap of 0 lets the
      // program take in the previous event first.
      last = now;
      steps[next++].second();
    }
  });
}

// Leaves the button down until releaseAt is run; the gap between the two steps is how long it is
// held. The move comes first so that the pointer is on the button when it goes down.
Step pressAt(int x, int y) {
  return [=] {
    pushEvent(platform::EventType::MouseMove, 0, 0, x, y);
    pushEvent(platform::EventType::MouseDown, 0, 0, x, y, 1);
  };
}
Step releaseAt(int x, int y) {
  return [=] { pushEvent(platform::EventType::MouseUp, 0, 0, x, y, 1); };
}

}  // namespace

// The alias is asked from the platform instead of being written out here. It starts with M, so it
// sorts before NOTES.TXT and must be row 0. Opening the returned path and reading the 11 bytes
// proves that the alias leads to the long-named file.
TEST_F(SelectorTest, LongHostNamesAppearAsTheirAliasesAndOpenAsSuch) {
  std::ofstream(drive_ / "Minutes of the meeting.txt") << "the minutes";
  std::ofstream(drive_ / "NOTES.TXT") << "notes";
  platform::FindState found;
  ASSERT_TRUE(platform::findFirst("F:\\M*.TXT", 0, found));
  const std::string alias = found.name;
  ASSERT_NE(alias.find('~'), std::string::npos) << alias;
  bool listed = false;
  const Outcome o = select("F:\\", {look([&] { listed = rowShows(0, " " + alias) && rowShows(1, " NOTES.TXT"); }),
                                    clickAt(230, rowClickY(0)), clickAt(230, rowClickY(0))});
  EXPECT_TRUE(listed);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.directory, "F:\\");
  EXPECT_EQ(o.fileName, alias);
  platform::FileChannel channel;
  ASSERT_TRUE(channel.openInput(o.directory + o.fileName));
  char text[32] = {};
  EXPECT_EQ(channel.read(text, sizeof text), 11);
  EXPECT_STREQ(text, "the minutes");
}

TEST_F(SelectorTest, AClickOnAScrollButtonStepsOnceAndAHeldOneRepeats) {
  makeFiles(40);  // the last top row is 24
  // top is the number of the file expected in row 0 after the button was held for heldMs. The
  // selector is opened anew for every case, so each starts from top 0.
  struct Case {
    int y;
    std::uint32_t heldMs;
    int top;
  } cases[] = {
      {kDownY, 0, 1},
      // at once, then at 185 ms and every 35 ms after: 185, 220, ..., 500
      {kDownY, 510, 11},
      // the end of the list stops it
      {kDownY, 3000, 24},
      {kUpY, 510, 0},
  };
  for (const Case& c : cases) {
    char expected[16];
    std::snprintf(expected, sizeof expected, " F%04d.TXT", c.top);
    bool shown = false;
    // The first 300 ms let the selector open before the press, and the 300 ms after the release
    // would reveal a repeat that did not stop. Releasing at 510 ms falls between the repeats at
    // 500 and 535, so a few milliseconds of delay do not change the count: 1 + 10 = 11.
    feedTimed({{300, pressAt(kScrollX, c.y)},
               {c.heldMs, releaseAt(kScrollX, c.y)},
               {300, [&] { shown = rowShows(0, expected); }},
               {0, clickAt(kCancelX, kCancelY)}});
    std::string directory = "F:\\", name;
    int result = 77;
    fileSelector("Test", directory, name, result);
    stopFeeding();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shown) << "held " << c.heldMs << " ms: top " << c.top;
  }
}

TEST_F(SelectorTest, RowsScrollOneByOneWithTheArrowKeysAndNotBeyondEitherEnd) {
  makeFiles(20);  // the last top row is 4
  std::vector<Step> steps;
  std::vector<std::pair<int, int>> seen;  // expected top, whether shown
  // The check runs later, inside the selector, so top is captured by value and the outcome is
  // stored in seen, to be judged after the selector has closed.
  auto expectTop = [&](int top) {
    steps.push_back(look([&seen, top] {
      char text[16];
      std::snprintf(text, sizeof text, " F%04d.TXT", top);
      seen.emplace_back(top, rowShows(0, text) ? 1 : 0);
    }));
  };
  auto key = [&](int vk) { steps.push_back([vk] { pushKey(vk); }); };
  expectTop(0);
  key(platform::vk::Up);
  expectTop(0);
  // Six steps are asked for where four are possible. The Up that follows must lead to 3 at once: a
  // position that had silently run on to 6 would still be at 5.
  for (int i = 0; i < 6; ++i) key(platform::vk::Down);
  expectTop(4);
  key(platform::vk::Up);
  expectTop(3);
  steps.push_back(clickAt(kCancelX, kCancelY));
  const Outcome o = select("F:\\", std::move(steps));
  EXPECT_EQ(o.result, 0);
  for (auto [top, shown] : seen) EXPECT_EQ(shown, 1) << "top " << top;
  // Four looks were queued; a smaller count would mean that the selector closed before some of
  // them ran, and the loop above would not notice.
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(SelectorTest, AtMostTwoThousandEntriesAreKeptTheFirstInOrder) {
  makeFiles(2100);
  // In byte order DIR2 would come before dir1, so these two names also test the upper-cased order
  // among directories.
  for (const char* name : {"DIR2", "dir1"}) fs::create_directories(drive_ / name);
  // The two directories are entries 0 and 1, so file Fn is entry n + 2. The last of 2000 entries
  // is number 1999, which is F1997, and with it in row 15 the top row is entry 1984, which is
  // F1982.
  bool first = false, last = false, noMore = false;
  // Down held for 80 s: far more than the 1984 steps that bring the last of
  // the 2000 entries to the bottom row.
  feedTimed({{300, [&] { first = rowShows(0, "\x05" "dir1") && rowShows(1, "\x05" "DIR2") && rowShows(2, " F0000.TXT"); }},
             {0, [] { pushEvent(platform::EventType::KeyDown, platform::vk::Down); }},
             {80000, [] { pushEvent(platform::EventType::KeyUp, platform::vk::Down); }},
             {300, [&] { last = rowShows(15, " F1997.TXT") && rowShows(0, " F1982.TXT"); }},
             // the strip under the last row selects nothing
             {0, clickAt(230, 372)},
             {300, [&] { noMore = rowShows(15, " F1997.TXT") && shows(357, 108, Block2Inverse, 1, " "); }},
             {0, clickAt(kCancelX, kCancelY)}});
  std::string directory = "F:\\", name;
  int result = 77;
  fileSelector("Test", directory, name, result);
  stopFeeding();
  EXPECT_TRUE(first);
  EXPECT_TRUE(last);
  EXPECT_TRUE(noMore);
}

TEST_F(SelectorTest, WhatCannotBeReadListsNothingAndTheSelectorGoesOn) {
  // GONE is the only directory, so it is row 0 while it exists. Once it is deleted and the list is
  // read again, KEEP.TXT moves up to row 0, where the last two clicks select and confirm it.
  fs::create_directories(drive_ / "GONE");
  std::ofstream(drive_ / "KEEP.TXT") << "kept";
  bool emptyOnG = false, emptyInGone = false, backOnF = false;
  const Outcome o = select(
      "F:\\", {// G: is mapped to a directory that does not exist
                clickAt(driveX(6), driveY(6)),
                look([&] { emptyOnG = shows(213, 80, Block1, 30, "G:\\*.*") && rowShows(0, ""); }),
                clickAt(driveX(5), driveY(5)),
                // a directory that goes away after it was listed
                look([&] { fs::remove_all(drive_ / "GONE"); }), clickAt(230, rowClickY(0)),
                look([&] { emptyInGone = shows(213, 80, Block1, 30, "F:\\GONE\\*.*") && rowShows(0, ""); }),
                clickAt(198, 88), look([&] { backOnF = rowShows(0, " KEEP.TXT"); }), clickAt(230, rowClickY(0)),
                clickAt(230, rowClickY(0))});
  EXPECT_TRUE(emptyOnG);
  EXPECT_TRUE(emptyInGone);
  EXPECT_TRUE(backOnF);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.directory + o.fileName, "F:\\KEEP.TXT");
}

TEST_F(SelectorTest, APatternOrEmptyDirectoryGivenByTheCallerIsWhereItStarts) {
  std::ofstream(drive_ / "ONE.QWK") << "1";
  std::ofstream(drive_ / "TWO.TXT") << "2";
  // The three ways to start: with a mask, which is kept; with a bare directory, which gets *.*;
  // and with nothing, which leads to C:. The home is empty, so no first row is expected there.
  struct Case {
    const char* directory;
    const char* pattern;
    const char* firstRow;
  } cases[] = {
      {"F:\\*.QWK", "F:\\*.QWK", " ONE.QWK"},
      {"F:\\", "F:\\*.*", " ONE.QWK"},
      {"", "C:\\*.*", ""},
  };
  for (const Case& c : cases) {
    bool shown = false;
    const Outcome o = select(c.directory, {look([&] { shown = shows(213, 80, Block1, 30, c.pattern) && rowShows(0, c.firstRow); }),
                                           clickAt(kCancelX, kCancelY)});
    EXPECT_TRUE(shown) << c.directory;
    EXPECT_EQ(o.result, 0);
    // The mask does not come back with the directory, even after Cancel: "F:\*.QWK" returns as its
    // first three characters, "F:\".
    EXPECT_EQ(o.directory, std::string(c.pattern).substr(0, 3)) << c.directory;
  }
}

TEST_F(SelectorTest, ALongDirectoryNameIsEnteredByItsAlias) {
  fs::create_directories(drive_ / "Letters to the editor");
  std::ofstream(drive_ / "Letters to the editor" / "draft.txt") << "Sir,";
  platform::FindState found;
  // The directory is the one entry created on F:, so the first find returns it and its alias needs
  // no guessing.
  ASSERT_TRUE(platform::findFirst("F:\\*.*", platform::AttrDirectory, found));
  const std::string alias = found.name;
  bool inside = false;
  // The first click enters, since a directory opens on a single click. The other two hit the same
  // row, which now holds draft.txt, and select and confirm it.
  const Outcome o = select("F:\\", {clickAt(230, rowClickY(0)), look([&] {
                                       inside = shows(213, 80, Block1, 30, "F:\\" + alias + "\\*.*") &&
                                                rowShows(0, " draft.txt");
                                     }),
                                     clickAt(230, rowClickY(0)), clickAt(230, rowClickY(0))});
  EXPECT_TRUE(inside) << alias;
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.directory, "F:\\" + alias + "\\");
  platform::FileChannel channel;
  EXPECT_TRUE(channel.openInput(o.directory + o.fileName));
}

TEST_F(SelectorTest, APathTooLongForACountedStringIsNotEnteredButBeeps) {
  // Nineteen levels of twelve-character names: one more would pass 255.
  std::string pattern = "F:\\";
  fs::path host = drive_;
  // Twenty levels are created but the pattern names 19, so that the last list has a directory to
  // click. The pattern has 3 + 19 x 13 + 3 = 253 characters; one level more would make it 266.
  for (int level = 0; level < 20; ++level) {
    host /= "ABCDEFGH.IJK";
    if (level < 19) pattern += "ABCDEFGH.IJK\\";
  }
  fs::create_directories(host);
  pattern += "*.*";
  ASSERT_LE(pattern.size(), 255u);
  // The counter keeps running from earlier tests, so the beep is measured as a difference.
  const int beeps = platform::beepCount();
  bool stayed = false;
  const Outcome o = select(pattern, {clickAt(230, rowClickY(0)), look([&] { stayed = rowShows(0, "\x05" "ABCDEFGH.IJK"); }),
                                     clickAt(kCancelX, kCancelY)});
  EXPECT_TRUE(stayed);
  EXPECT_EQ(platform::beepCount(), beeps + 1);
  EXPECT_EQ(o.directory + "*.*", pattern);
}

TEST_F(SelectorTest, TheStripBelowTheLastRowSelectsNothingWhileMoreEntriesFollow) {
  makeFiles(40);
  bool untouched = false;
  // Entry 16 lies under the strip but is not shown: clicking there twice
  // must neither select nor confirm it.
  const Outcome o = select("F:\\", {clickAt(230, 365), clickAt(230, 379), look([&] {
                                      untouched = rowShows(15, " F0015.TXT") && shows(357, 108, Block2Inverse, 1, " ");
                                    }),
                                    clickAt(kCancelX, kCancelY)});
  EXPECT_TRUE(untouched);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.fileName, "");
}

TEST_F(SelectorTest, HiddenAndSystemEntriesAreListedWithTheOthers) {
  fs::create_directories(drive_ / ".mail");
  std::ofstream(drive_ / ".newsrc") << "hidden";
  fs::create_symlink("nowhere", drive_ / "dangling");  // neither file nor directory: a system entry
  std::ofstream(drive_ / "NOTES.TXT") << "plain";
  std::string hiddenDirectory, hiddenFile;
  platform::FindState found;
  const int all = platform::AttrHidden | platform::AttrSystem | platform::AttrDirectory;
  // Finds the names under which the platform lists the two dot entries. The attributes decide
  // which of them is the directory and which the file.
  for (bool more = platform::findFirst("F:\\*.*", all, found); more; more = platform::findNext(found)) {
    if ((found.attributes & platform::AttrHidden) == 0) continue;
    ((found.attributes & platform::AttrDirectory) != 0 ? hiddenDirectory : hiddenFile) = found.name;
  }
  ASSERT_FALSE(hiddenDirectory.empty());
  ASSERT_FALSE(hiddenFile.empty());
  // Makes sure that the dangling link really is a system entry: it is found when that attribute is
  // asked for and not found without it. Otherwise its row below would prove nothing about system
  // entries.
  ASSERT_TRUE(platform::findFirst("F:\\DANGLING", platform::AttrSystem, found));
  ASSERT_NE(found.attributes & platform::AttrSystem, 0);
  ASSERT_FALSE(platform::findFirst("F:\\DANGLING", 0, found));
  // The rows expected below rest on this order, so it is checked here and not assumed.
  ASSERT_TRUE(hiddenFile > "DANGLING" && hiddenFile < "NOTES.TXT") << hiddenFile;

  bool listed = false;
  select("F:\\", {look([&] {
                     listed = rowShows(0, "\x05" + hiddenDirectory) && rowShows(1, " dangling") &&
                              rowShows(2, " " + hiddenFile) && rowShows(3, " NOTES.TXT") && rowShows(4, "");
                   }),
                   clickAt(kCancelX, kCancelY)});
  EXPECT_TRUE(listed) << hiddenDirectory << " " << hiddenFile;
}

// The mask has 15 characters and no wildcard. It is shown in full at the start, and entering SUB
// cuts it to A to L. SUB is row 0 although it does not match, because directories are listed
// whatever the mask.
TEST_F(SelectorTest, EnteringADirectoryKeepsTwelveCharactersOfTheMask) {
  fs::create_directories(drive_ / "SUB");
  bool before = false, inside = false;
  const Outcome o = select("F:\\ABCDEFGHIJKLMNO",
                           {look([&] { before = shows(213, 80, Block1, 30, "F:\\ABCDEFGHIJKLMNO"); }),
                            clickAt(230, rowClickY(0)),
                            look([&] { inside = shows(213, 80, Block1, 30, "F:\\SUB\\ABCDEFGHIJKL"); }),
                            clickAt(kCancelX, kCancelY)});
  EXPECT_TRUE(before);
  EXPECT_TRUE(inside);
  EXPECT_EQ(o.directory, "F:\\SUB\\");
}

TEST_F(SelectorTest, TheCursorOfALongNameStaysOnTheTwelfthCell) {
  std::ofstream(drive_ / "ABCDEFGH.TXT") << "twelve";
  // Both names fill the twelve cells, so a cursor behind the last character would have no cell
  // left. It stands on the character with index 11 instead, at x 357 + 88 = 445.
  struct Case {
    const char* fileName;     // the field as the caller fills it
    bool clickFirstRow;       // or as selecting the file fills it
    const char* beforeCursor;  // the eleven cells before the cursor
    const char* underCursor;
    const char* afterBackspace;  // what the field holds then
  } cases[] = {
      {"ABCDEFGHIJKLMNO", false, "ABCDEFGHIJK", "L", "ABCDEFGHIJLMNO"},
      {"", true, "ABCDEFGH.TX", "T", "ABCDEFGH.TT"},
  };
  for (const Case& c : cases) {
    bool cursorShown = false;
    std::vector<Step> steps;
    if (c.clickFirstRow) steps.push_back(clickAt(230, rowClickY(0)));
    steps.push_back(look([&] {
      cursorShown = shows(357, 108, Block1, 11, c.beforeCursor) && shows(445, 108, Block2Inverse, 1, c.underCursor);
    }));
    // Shows where the cursor is in the text and not just on the screen. Backspace removes the
    // character before it: the K before L in the first case, the X before the last T in the
    // second.
    steps.push_back([] { pushKey(platform::vk::Backspace, 8); });
    steps.push_back(clickAt(kCancelX, kCancelY));
    const Outcome o = select("F:\\", std::move(steps), c.fileName);
    EXPECT_TRUE(cursorShown) << c.fileName;
    // The edited name comes back even though the selector was cancelled, which is what lets the
    // test read the field's content.
    EXPECT_EQ(o.fileName, c.afterBackspace);
  }
}
