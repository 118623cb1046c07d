// The program as a packager installs it: the installed tree, staged with
// DESTDIR and moved elsewhere, runs and finds its own files; the command
// line, the desktop entry, the manual page and the icons as a user's tools
// see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/png_read.h"
#include "tests/reader_run.h"

namespace {

namespace fs = std::filesystem;
using kestrune::test::readHostFile;
using kestrune::test::runCommand;

const fs::path kSource = KESTRUNE_SOURCE_DIR;
const fs::path kBuild = KESTRUNE_BINARY_DIR;
const std::string kReader = KESTRUNE_READER_EXE;

// What an install puts under its prefix.
const std::set<std::string> kInstalledFiles = {
    "bin/kestrune-reader",
    "lib/kestrune-reader/kestrune-archiver",
    "lib/kestrune-reader/kestrune-window-sdl.so",
    "lib/kestrune-reader/kestrune-printing.so",
    "share/kestrune-reader/k_reader.txt",
    "share/applications/kestrune-reader.desktop",
    "share/man/man1/kestrune-reader.1",
    "share/icons/hicolor/48x48/apps/kestrune-reader.png",
    "share/icons/hicolor/256x256/apps/kestrune-reader.png",
};

// Paths are relative to root, so a tree can be compared with the list wherever it stands.
// Directories are left out, which means an empty one left behind does not show in the result. The
// root itself must exist, or the iterator throws.
std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

// Quoted so that the shell takes a path as one word even when it holds blanks.
std::string shellWord(const fs::path& path) { return "'" + path.string() + "'"; }

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = kestrune::test::freshTestDirectory("kr-install"); }
  void TearDown() override { fs::remove_all(dir); }

  // Installs the build as `make install DESTDIR=stage PREFIX=/usr` does.
  void stage(const fs::path& destdir) {
    const auto run = runCommand("DESTDIR=" + shellWord(destdir) + " '" KESTRUNE_CMAKE_COMMAND "' --install " +
                                shellWord(kBuild) + " --prefix /usr 2>&1");
    // A fatal assertion in a helper returns only from the helper. Callers therefore wrap stage in
    // ASSERT_NO_FATAL_FAILURE, without which they would go on with a tree that is not there.
    ASSERT_EQ(run.status, 0) << run.output;
  }

  fs::path dir;
};

TEST_F(InstallTest, AStagedTreeMovedElsewhereLoadsTheSamplePacketAndOpensTheHelp) {
  ASSERT_NO_FATAL_FAILURE(stage(dir / "stage"));
  // Compared as whole sets, so a file too many fails as well as one that is missing.
  EXPECT_EQ(filesUnder(dir / "stage/usr"), kInstalledFiles);
  // After the move no path known at install time leads anywhere, so the program can find its parts
  // only from where its executable is now.
  fs::rename(dir / "stage", dir / "moved");
  const fs::path usr = dir / "moved/usr", home = dir / "home";
  fs::create_directories(home);
  // The script goes from the packet prompt to the help on the Message Viewer. That covers the
  // archiver, which unpacks the sample, and the help text, whose heading must be lit on the top
  // row at y 91.
  std::ofstream(dir / "run.krs") << "key L\n"
                                    "expect 267 54 UpButtonText Locate Packet\n"
                                    "type SAMPLE.QWK\n"
                                    "key Enter\n"
                                    "expect-title Kestrune Reader - Message Viewer\n"
                                    "key F1\n"
                                    "expect-title Kestrune Reader - Help Menu\n"
                                    "expect 0 91 Highlight - Message Viewer\n";
  const auto run = runCommand("env -u DISPLAY KESTRUNE_HOME=" + shellWord(home) + " " + shellWord(usr / "bin/kestrune-reader") +
                              " --headless --script " + shellWord(dir / "run.krs") + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // The home's links lead into the tree where it is now.
  EXPECT_EQ(fs::read_symlink(home / "K_READER.TXT"), usr / "share/kestrune-reader/k_reader.txt");
  // The four DOS tool names are all links to the one archiver program.
  for (const char* tool : {"PKUNZIP.EXE", "PKZIP.EXE", "WINZIP.EXE", "LHA.EXE"})
    EXPECT_EQ(fs::read_symlink(home / "TOOLS" / tool), usr / "lib/kestrune-reader/kestrune-archiver") << tool;
}

// The window and the printed pages are modules the program loads when it
// needs them: a tree without them still runs headless, and says what is
// missing where a window or a printout was wanted.
TEST_F(InstallTest, WithoutItsModulesTheReaderRunsHeadlessAndSaysWhatCannotBeLoaded) {
  ASSERT_NO_FATAL_FAILURE(stage(dir / "stage"));
  const fs::path usr = dir / "stage/usr", home = dir / "home";
  // remove returns false when there was no such file, so a module that is renamed or installed
  // elsewhere stops the test here instead of letting it run with the module still in place.
  for (const char* module : {"kestrune-window-sdl.so", "kestrune-printing.so"})
    ASSERT_TRUE(fs::remove(usr / "lib/kestrune-reader" / module)) << module;
  fs::create_directories(home);
  const std::string reader = "env -u DISPLAY KESTRUNE_HOME=" + shellWord(home) + " " + shellWord(usr / "bin/kestrune-reader");

  // Started without --headless, so the reader wants a window. It must end with status 1 and
  // exactly one line naming the missing module.
  const auto window = runCommand(reader + " 2>&1");
  EXPECT_EQ(window.status, 1) << window.output;
  EXPECT_EQ(window.output, "kestrune-reader: The window library could not be loaded: kestrune-window-sdl.so is missing\n");
  // The start gave up before it set up its work directory in the home.
  EXPECT_FALSE(fs::exists(home / "WORK"));

  // Printing must fail with a message that gives the reason, and the reader must carry on: Enter
  // closes the message, the Message Viewer is back, and q still ends the run with status 0.
  std::ofstream(dir / "run.krs") << "key L\n"
                                    "type SAMPLE.QWK\n"
                                    "key Enter\n"
                                    "expect-title Kestrune Reader - Message Viewer\n"
                                    "key p\n"
                                    "key Enter\n" +
                                        kestrune::test::promptExpects({"Nothing was printed: the pages could not be drawn.",
                                                                       "The printing library could not be loaded:",
                                                                       "kestrune-printing.so is missing"}) +
                                        "key Enter\n"
                                        "expect-title Kestrune Reader - Message Viewer\n"
                                        "key q\n";
  const auto printed = runCommand(reader + " --headless --script " + shellWord(dir / "run.krs") + " 2>&1");
  EXPECT_EQ(printed.status, 0) << printed.output;
}

// Only what every run needs is linked: SDL, cairo and fontconfig come with
// their modules.
TEST(StartUpTest, TheReaderLinksNeitherTheWindowNorThePrintingLibraries) {
  // ldd lists libraries that come in through other libraries too, so an indirect link to one of
  // these is also found.
  const auto libraries = runCommand("ldd " + shellWord(kReader) + " 2>&1");
  ASSERT_EQ(libraries.status, 0) << libraries.output;
  for (const char* library : {"libSDL2", "libcairo", "libfontconfig", "libfreetype", "libpulse"})
    EXPECT_EQ(libraries.output.find(library), std::string::npos) << library << "\n" << libraries.output;
}

TEST_F(InstallTest, UninstallRemovesWhatInstallPut) {
  ASSERT_NO_FATAL_FAILURE(stage(dir / "stage"));
  // DESTDIR and PREFIX have to be those of the install, since together they make up the paths to
  // remove.
  const auto run = runCommand("make -s -C " + shellWord(kSource) + " uninstall DESTDIR=" + shellWord(dir / "stage") +
                              " PREFIX=/usr 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // The stage directory itself stays, which lets it be listed; the set of files in it must be
  // empty.
  EXPECT_EQ(filesUnder(dir / "stage"), std::set<std::string>());
  // filesUnder does not report empty directories, so the program's own two are checked by name.
  // Shared ones such as share/man are not required to go.
  EXPECT_FALSE(fs::exists(dir / "stage/usr/lib/kestrune-reader"));
  EXPECT_FALSE(fs::exists(dir / "stage/usr/share/kestrune-reader"));
}

// ---- the command line ----

struct CommandLineCase {
  // One command line and what it must give. The text in out is compared as a prefix, while
  // errLines is an exact count of line ends.
  const char* arguments;
  int status;
  const char* out;  // the start of standard output
  int errLines;     // lines on standard error
};

TEST(CommandLineTest, HelpAndVersionExitZeroAndAnUnknownOptionIsOneLineAndStatusTwo) {
  const CommandLineCase cases[] = {
      {"--help", 0, "Usage: kestrune-reader [OPTION]...\n", 0},
      {"--version", 0, "Kestrune Reader 1.5\n", 0},
      {"--headless --help", 0, "Usage: kestrune-reader", 0},
      {"--bogus", 2, "", 1},
      {"-h", 2, "", 1},
      {"--script", 2, "", 1},
      {"--headless", 2, "", 1},
  };
  for (const auto& c : cases) {
    // Standard error goes to a file of its own, which leaves only standard output in run.output.
    // The process number in the name keeps test programs running side by side from writing to the
    // same file.
    const fs::path err = fs::temp_directory_path() / ("kr-cmdline-" + std::to_string(::getpid()));
    const auto run = runCommand("env -u DISPLAY " + shellWord(kReader) + " " + c.arguments + " 2>" + shellWord(err));
    const std::string errText = readHostFile(err);
    fs::remove(err);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    // Cut to the length of the expected start, so for the failing cases, where out is empty, this
    // compares nothing with nothing. The check below does the work there and demands no output at
    // all.
    EXPECT_EQ(run.output.substr(0, std::string(c.out).size()), c.out) << c.arguments;
    if (c.status != 0) EXPECT_EQ(run.output, "") << c.arguments;
    EXPECT_EQ(std::count(errText.begin(), errText.end(), '\n'), c.errLines) << c.arguments << ": " << errText;
  }
}

// Every option and every variable the reader reads, in --help and the
// manual page; the manual page also has every script command.
const char* const kOptions[] = {"--headless", "--script", "--help", "--version"};
const char* const kVariables[] = {"KESTRUNE_HOME", "KESTRUNE_DRIVES", "KESTRUNE_SCALE", "KESTRUNE_CLOCK",
                                  "PAPERSIZE",     "XDG_DATA_HOME",   "HOME",           "DISPLAY"};
// Looked up only in the manual page; --help is checked for the options and variables alone.
const char* const kScriptCommands[] = {"key",  "interrupt", "type", "click",        "rclick", "press",
                                       "move", "release",   "hold", "wait",         "shot",   "expect",
                                       "expect-title", "text", "clipboard", "expect-clipboard", "close"};

TEST(CommandLineTest, HelpNamesEveryOptionAndVariable) {
  const auto run = runCommand(shellWord(kReader) + " --help");
  for (const char* word : kOptions) EXPECT_NE(run.output.find(word), std::string::npos) << word;
  for (const char* word : kVariables) EXPECT_NE(run.output.find(word), std::string::npos) << word;
}

// ---- the manual page and the desktop entry ----

const fs::path kManPage = kSource / "docs/kestrune-reader.1";

TEST(ManPageTest, RendersWithoutAWarning) {
  // The order of the redirections matters: standard error is first sent to the pipe and then the
  // page itself is thrown away, so the output holds just the warnings. The other way round would
  // discard both.
  const auto run = runCommand("MANWIDTH=80 man --warnings -l " + shellWord(kManPage) + " 2>&1 >/dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
}

TEST(ManPageTest, DocumentsTheOptionsVariablesDrivesFilesPrintingAndEveryScriptCommand) {
  // col removes the overstriking used for bold text and turns tabs into blanks, and tr squeezes
  // runs of blanks into one. An indented line then starts with exactly one blank, whatever its
  // depth. The status is that of tr, the last command in the pipe, so a failure of man shows in
  // the searches below instead.
  const auto run = runCommand("MANWIDTH=80 man -l " + shellWord(kManPage) + " 2>/dev/null | col -bx | tr -s ' '");
  ASSERT_EQ(run.status, 0);
  const std::string& page = run.output;
  auto has = [&](const std::string& text) { return page.find(text) != std::string::npos; };
  // A line end and one blank before the word mean the option must start an indented line, as an
  // entry does. A mention in the middle of a sentence is not enough; for the variables below it
  // is.
  for (const char* word : kOptions) EXPECT_TRUE(has(std::string("\n ") + word)) << word;
  for (const char* word : kVariables) EXPECT_TRUE(has(word)) << word;
  for (const char* heading : {"\nDRIVES\n", "\nFILES\n", "\nPRINTING\n", "\nSCRIPTED RUNS\n", "\nEXIT STATUS\n"})
    EXPECT_TRUE(has(heading)) << heading;
  for (const char* word : {"C:", "D:", "E:", "C:\\WORK\\", "C:\\WORK\\TEMP\\", "C:\\WORK\\SYSTEMS\\", "SAMPLE.QWK",
                           ".REP", ".NEW", "REPLIES.ZIP", "lpstat -d", "lp -n COPIES", "PRINT001.PDF"})
    EXPECT_TRUE(has(word)) << word;
  // Each script command heads an entry of its own.
  for (const char* command : kScriptCommands)
    EXPECT_TRUE(has(std::string("\n ") + command + " ") || has(std::string("\n ") + command + "\n")) << command;
}

TEST(DesktopEntryTest, ValidatesAndNamesTheProgramItsIconAndItsCategories) {
  const fs::path entry = kSource / "app/kestrune-reader.desktop";
  // Status and output are both checked, because the validator can print a warning and still exit
  // with 0.
  const auto run = runCommand("desktop-file-validate " + shellWord(entry) + " 2>&1");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  const std::string text = readHostFile(entry);
  // The line ends on both sides make these whole-line matches: "Name=Kestrune Reader" followed by
  // more text would fail. Comment= has none after it, so its wording is left open.
  for (const char* line : {"\nName=Kestrune Reader\n", "\nExec=kestrune-reader\n", "\nIcon=kestrune-reader\n",
                           "\nCategories=Network;News;\n", "\nComment="})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// ---- the icon ----

// The K of the title graphic in the title's colours on the screen's
// background, at a whole-number scale: the large icon is the small one's
// letter, grown.
TEST(IconTest, TheTitleGraphicsLetterAtBothSizes) {
  struct Counted {
    int size;
    int letter = 0, shadow = 0;
  } icons[] = {{48}, {256}};
  // A reference, because the counts are kept in icons and compared after the loop.
  for (auto& icon : icons) {
    const std::string file =
        (kBuild / "icons" / (std::to_string(icon.size) + "x" + std::to_string(icon.size)) / "kestrune-reader.png").string();
    kestrune::test::Picture picture;
    std::string error;
    // Decoding and size are asserted before any pixel is read, since the loops below go by
    // icon.size and not by the picture's own measures.
    ASSERT_TRUE(kestrune::test::decodePng(readHostFile(file), picture, error)) << file << ": " << error;
    ASSERT_EQ(picture.width, icon.size);
    ASSERT_EQ(picture.height, icon.size);
    // Opposite corners in the background colour show that the letter does not fill the picture up
    // to its edges.
    EXPECT_EQ(picture.at(0, 0), 0x640064u);  // Background Color
    EXPECT_EQ(picture.at(icon.size - 1, icon.size - 1), 0x640064u);
    for (int y = 0; y < icon.size; ++y)
      for (int x = 0; x < icon.size; ++x) {
        // Each comparison adds 1 or 0. Only exact colours count, so a smoothed or blended edge
        // would be missing from both totals.
        icon.letter += picture.at(x, y) == 0x00DC00u;  // Title Graphic Foreground
        icon.shadow += picture.at(x, y) == 0x000000u;  // Title Graphic Background
      }
  }
  // Without these lower bounds two blank icons would pass the ratio below, as 0 equals 0 * 25.
  EXPECT_GT(icons[0].letter, 300);
  EXPECT_GT(icons[0].shadow, 50);
  // Each pixel of the small letter becomes a block of 5 by 5, so 300 pixels would grow to 7500.
  // 256 / 48 is a little over 5, and the scale has to be a whole number; the rest of the large
  // icon is background.
  EXPECT_EQ(icons[1].letter, icons[0].letter * 25);
  EXPECT_EQ(icons[1].shadow, icons[0].shadow * 25);
}

}  // namespace
