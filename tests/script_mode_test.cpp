// The scripted mode as its users see it: exit codes, messages, screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/script.h"
#include "platform/window.h"
#include "tests/png_read.h"
#include "tests/reader_run.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/textscreen.h"
#include "tests/ui_harness.h"

using namespace kestrune;

namespace {

using kestrune::test::ReaderRun;

// Each test gets a fresh directory, and each runScript call starts the reader on the home inside
// it, so a run is judged by its exit status, its output and the files it leaves. Runs within one
// test share that home.
class ScriptModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kestrune::test::freshTestDirectory("kr-script");
    kestrune::test::fs::create_directories(dir / "home");
  }
  void TearDown() override { kestrune::test::fs::remove_all(dir); }

  ReaderRun runScript(const std::string& script) { return kestrune::test::runReader(dir / "home", "", script); }

  kestrune::test::fs::path dir;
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

TEST_F(ScriptModeTest, TheClipboardIsSetAndCheckedLikeAnotherProgramWould) {
  EXPECT_EQ(runScript("clipboard two\\x0Alines\nexpect-clipboard two\\x0Alines\n").status, 0);
  const ReaderRun run = runScript("clipboard abc\nexpect-clipboard abd\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the clipboard holds \"abc\""), std::string::npos) << run.output;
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
  const kestrune::test::fs::path shot = dir / "window.png";
  ASSERT_EQ(runScript("shot " + shot.string() + "\n").status, 0);
  const std::string png = kestrune::test::readHostFile(shot);
  // Compressed: the whole picture stored would take 883 200 bytes and more.
  ASSERT_LT(png.size(), 64u * 1024u);
  kestrune::test::Picture picture;
  std::string error;
  ASSERT_TRUE(kestrune::test::decodePng(png, picture, error)) << error;
  // The start screen is the System screen: its panel lies between x 70 and 570.
  EXPECT_EQ(picture.at(0, 0), picture.at(20, 200)) << "the start screen is one colour around the System panel";
  EXPECT_NE(picture.at(320, 200), picture.at(20, 200)) << "the System panel shows";
  EXPECT_NE(picture.at(22, 432), picture.at(20, 200)) << "the menu bar shows";
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // After the 8 signature bytes come 4 bytes of chunk length, then the chunk's name at 12. Width
  // and height follow at 16 and 20, high byte first: 0x0280 is 2 x 256 + 128 = 640 and 0x01CC is
  // 256 + 204 = 460.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // width 640, height 460, 8-bit RGB
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xcc", 8));
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
}

TEST_F(ScriptModeTest, MoreWordsThanACommandTakesAreAnError) {
  // Each line is a good command with one word too many. Optional words have their limit as well:
  // click takes a modifier and press a button, but nothing after it. The # in the wait line shows
  // that a comment cannot follow a command.
  const char* const bad[] = {"key a b\n",       "click 1 2 3\n", "click 1 2 Ctrl 3\n", "rclick 1 2 right\n", "press 1 2 right 3\n",
                             "move 1 2 3\n",    "release now\n", "hold Down 100 200\n", "wait 100 # settle\n",
                             "close please\n"};
  for (const char* script : bad) {
    const ReaderRun run = runScript(script);
    EXPECT_EQ(run.status, 2) << script;
    EXPECT_NE(run.output.find("run.krs:1: too much on the line"), std::string::npos) << run.output;
  }
}

TEST_F(ScriptModeTest, AnExpectThatCouldNotFailIsAnError) {
  // Outside the window (or partly), or a transparent style with no ink to compare.
  const char* const bad[] = {"expect -1 0 Shadow1 A\n",  "expect 0 -1 Shadow1 A\n",   "expect 633 0 Shadow1 A\n",
                             "expect 624 0 Block1 ABC\n", "expect 0 445 Shadow1 A\n", "expect 0 0 Shadow1 \\x20\\x20\n",
                             "expect 0 0 UpButtonText \\x00\n"};
  // Letters are 8 wide, so 633 + 8 = 641 and 624 + 3 x 8 = 648 both pass the window's 640 columns,
  // and row 445 leaves only 15 of the 460 rows, too few for a letter. The status is 2 and not 1
  // because the line is refused as a mistake instead of being compared.
  for (const char* script : bad) {
    const ReaderRun run = runScript(script);
    EXPECT_EQ(run.status, 2) << script;
    EXPECT_NE(run.output.find("run.krs:1:"), std::string::npos) << run.output;
  }
}

TEST_F(ScriptModeTest, ShotAndTextTakeTheWholeRestOfTheLineAsTheirFile) {
  const kestrune::test::fs::path shot = dir / "a shot.png", text = dir / "the text.txt";
  // Blanks inside the name belong to it, while the two after .png are dropped: the file is read
  // back below under the name without them.
  ASSERT_EQ(runScript("shot " + shot.string() + "  \ntext " + text.string() + "\n").status, 0);
  EXPECT_EQ(kestrune::test::readHostFile(shot).substr(1, 3), "PNG");
  EXPECT_NE(kestrune::test::readHostFile(text).find("21, 427, System\n"), std::string::npos);
}

TEST_F(ScriptModeTest, AFileThatCannotBeWrittenIsAnErrorInTheScript) {
  for (const char* verb : {"shot", "text"}) {
    const ReaderRun run = runScript(std::string(verb) + " " + (dir / "no-such-directory" / "x").string() +
                                    "\nexpect-title Kestrune Reader - Systems Menu\n");
    EXPECT_EQ(run.status, 2) << verb << run.output;
    EXPECT_NE(run.output.find("run.krs:1: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cannot write"), std::string::npos) << run.output;
  }
}

TEST_F(ScriptModeTest, TextListsEachRunOfGlyphsOnceAndNothingElse) {
  // The start screen: the System screen's labels, its button and the menu
  // bar. Each caption is one run, its hotkey letter included; the bevels, the
  // empty value fields and the title graphic are no text.
  const kestrune::test::fs::path text = dir / "start.txt";
  ASSERT_EQ(runScript("expect-title Kestrune Reader - Systems Menu\ntext " + text.string() + "\n").status, 0);
  // The whole file is compared, so one extra or missing run fails the test. Runs go from top to
  // bottom and, within a row, from left to right. The labels are flush right: 7 letters from 98
  // and 6 letters from 106 both end at 154.
  EXPECT_EQ(kestrune::test::readHostFile(text),
            "98, 160, System:\n106, 180, Phone:\n82, 200, Location:\n106, 220, Sysop:\n82, 240, Software:\n"
            "114, 260, Door:\n98, 280, Packet:\n275, 321, Load Packet\n"
            "21, 427, System\n108, 427, Message\n207, 427, Reply\n302, 427, Find\n381, 427, Tagline\n"
            "476, 427, Option\n575, 427, Quit\n");
}

TEST_F(ScriptModeTest, ShotAndTextRightAfterAKeyShowWhatTheKeyMade) {
  const kestrune::test::fs::path at = dir / "at-once", later = dir / "later";
  // The same key is pressed in two runs: one takes its files at once, the other waits for the new
  // title and 2000 more. If shot and text did not wait for the key to take effect, the first pair
  // would show an earlier screen.
  const std::pair<kestrune::test::fs::path, const char*> runs[] = {
      {at, ""}, {later, "expect-title Kestrune Reader - Options Menu\nwait 2000\n"}};
  for (const auto& [file, wait] : runs) {
    const std::string script =
        std::string("key o\n") + wait + "shot " + file.string() + ".png\ntext " + file.string() + ".txt\n";
    ASSERT_EQ(runScript(script).status, 0);
  }
  EXPECT_EQ(kestrune::test::readHostFile(at.string() + ".png"), kestrune::test::readHostFile(later.string() + ".png"));
  const std::string text = kestrune::test::readHostFile(at.string() + ".txt");
  EXPECT_EQ(text, kestrune::test::readHostFile(later.string() + ".txt"));
  // This caption belongs to the Options screen; without the check, two equal pictures of an
  // unchanged start screen would pass.
  EXPECT_NE(text.find("Reply Packet Path:"), std::string::npos) << text;
}

TEST_F(ScriptModeTest, HeadlessNeedsAScriptAndAScriptNeedsHeadless) {
  for (const char* arguments : {"--headless", "--script x.krs", "--headless --script", "--bogus"}) {
    const std::string command = std::string("env -u DISPLAY '") + KESTRUNE_READER_EXE + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    // The output is read to its end and thrown away, so the reader cannot block on a full pipe or
    // be cut off by an early close before it exits.
    while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
    }
    const int raw = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(raw)) << arguments;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << arguments;
  }
}

// ---- the script's timing, in this process: the events it hands the
// headless backend and when ----

namespace {

// Takes the program's place in this process: the script feeds the headless backend and eventsOf
// polls the events out. Backend, feeder, key states and input outlive a test, so TearDown has to
// reset them for the next one.
class ScriptFeedTest : public ::testing::Test {
 protected:
  struct Timed {
    std::uint32_t at;
    platform::Event event;
  };

  void SetUp() override {
    dir_ = kestrune::test::freshTestDirectory("kr-feed");
    kestrune::screenBackend = platform::Backend::Headless;
    ASSERT_TRUE(kestrune::initScreen());
    kestrune::resetInput();
  }
  void TearDown() override {
    // The feeder goes before the draining loop, so that no script adds events while the queue is
    // emptied.
    platform::setHeadlessFeeder(nullptr);
    platform::Event e;
    while (platform::pollEvent(e)) {
    }
    for (int vk = 0; vk < 256; ++vk) platform::setKeyDown(vk, false);
    kestrune::resetInput();
    kestrune::shutdownScreen();
    kestrune::test::fs::remove_all(dir_);
  }

  // Runs the script against a program that only takes events, until the
  // script closes the window.
  std::vector<Timed> eventsOf(const std::string& script) {
    const kestrune::test::fs::path file = dir_ / "feed.krs";
    std::ofstream(file, std::ios::binary) << script;
    EXPECT_TRUE(kestrune::loadScript(file.string()));
    kestrune::startScript();
    std::vector<Timed> events;
    // The scripts here have no close command; reaching their end sends Close. The limit on polls
    // ends the loop for a script that never gets there, where the test would otherwise hang.
    for (long polls = 0; polls < 10'000'000 && !kestrune::input.quitRequested; ++polls) {
      platform::Event e;
      if (!platform::pollEvent(e)) continue;
      if (e.type == platform::EventType::Close) break;
      events.push_back({platform::ticks(), e});
    }
    EXPECT_EQ(kestrune::finishScript(), 0);
    return events;
  }

  static std::string describe(const std::vector<Timed>& events) {
    std::string text;
    for (const Timed& t : events) {
      const platform::Event& e = t.event;
      if (!text.empty()) text += ", ";
      switch (e.type) {
        case platform::EventType::KeyDown: text += "down " + std::to_string(e.key); break;
        case platform::EventType::KeyUp: text += "up " + std::to_string(e.key); break;
        case platform::EventType::Char: text += "char " + std::to_string(e.ch); break;
        case platform::EventType::MouseMove: text += "move " + std::to_string(e.x) + " " + std::to_string(e.y); break;
        case platform::EventType::MouseDown: text += "press " + std::to_string(e.button); break;
        case platform::EventType::MouseUp: text += "release " + std::to_string(e.button); break;
        default: text += "other"; break;
      }
    }
    return text;
  }

  // When the first event of that type and key came.
  static std::uint32_t when(const std::vector<Timed>& events, platform::EventType type, int key) {
    for (const Timed& t : events) {
      if (t.event.type == type && t.event.key == key) return t.at;
    }
    ADD_FAILURE() << "no such event";
    return 0;
  }

  kestrune::test::fs::path dir_;
};

}  // namespace

TEST_F(ScriptFeedTest, EachInputCommandWaitsUntilThePreviousOneHasSettled) {
  using platform::EventType;
  const auto events = eventsOf("key a\nkey Ctrl+B\n");
  // A letter key goes by its capital's code, 65 for a, while the char is 97. Ctrl puts key 17
  // around the key and turns B into control character 66 - 64 = 2.
  EXPECT_EQ(describe(events), "down 65, char 97, up 65, down 17, down 66, char 2, up 66, up 17");
  // The times are unsigned, so a reversed order would wrap to a huge difference; the comparison
  // above is what pins the order.
  EXPECT_GE(when(events, EventType::KeyDown, 17) - when(events, EventType::KeyUp, 65), 250u);
}

TEST_F(ScriptFeedTest, AHeldKeyIsReleasedAfterItsTimeAndTheReleaseSettlesToo) {
  using platform::EventType;
  const auto events = eventsOf("hold Down 1000\nkey a\n");
  EXPECT_EQ(describe(events), "down 40, up 40, down 65, char 97, up 65");
  const std::uint32_t down = when(events, EventType::KeyDown, 40), up = when(events, EventType::KeyUp, 40);
  EXPECT_GE(up - down, 1000u);
  EXPECT_LE(up - down, 1010u);
  // Settling is counted from the release, not the press: 250 after the press would still fall
  // inside the hold.
  EXPECT_GE(when(events, EventType::KeyDown, 'A') - up, 250u);
}

TEST_F(ScriptFeedTest, WaitsAddToTheSettling) {
  using platform::EventType;
  const auto events = eventsOf("key a\nwait 1000\nkey b\n");
  EXPECT_GE(when(events, EventType::KeyDown, 'B') - when(events, EventType::KeyUp, 'A'), 1000u);
}

TEST_F(ScriptFeedTest, MouseCommandsAndTypedText) {
  const auto events = eventsOf("press 10 20 right\nmove 30 40\nrelease\nrclick 5 6\nclick 7 8\ntype A\\x01\\\\\n");
  // press and both clicks move the pointer first. The bare release lets go of button 2, the one
  // pressed last. In the typed text A needs Shift, key 16, while character 1 and the backslash,
  // 92, go out with key code 0.
  EXPECT_EQ(describe(events),
            "move 10 20, press 2, move 30 40, release 2, move 5 6, press 2, release 2, move 7 8, press 1, release 1, "
            "down 16, down 65, char 65, up 65, up 16, down 0, char 1, up 0, down 0, char 92, up 0");
}

// ---- recognising the window's text, in this process ----

namespace {

class RecogniseTest : public kestrune::test::UiTest {
 protected:
  static std::vector<std::string> shown() {
    kestrune::copyRect(1, 0, rectAt(0, 0, kestrune::kPageWidth, kestrune::kShownHeight));
    std::vector<std::string> lines;
    for (const kestrune::TextRun& r : kestrune::recogniseWindowText()) {
      lines.push_back(std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + kestrune::scriptNotation(r.text));
    }
    return lines;
  }
};

}  // namespace

TEST_F(RecogniseTest, TextOnPanelsAndButtonsWithoutTheirBevels) {

  drawButton({100, 100, 500, 300}, "");
  drawText(120, 120, Shadow2, 0, "Name:");
  // "Name:" ends at 120 + 5 x 8 = 160, so one blank lies between the two. That alone does not part
  // a run, as "a_b c__" below shows; here the style and colour differ as well.
  drawText(168, 120, Block1, 10, "Ann");
  drawText(168 + 16, 120, Block2Inverse, 1, "n");  // the cursor on the last letter
  drawText(120, 160, Shadow1, 0, "a_b c__");
  drawText(120, 176, Shadow1, 0, "one  two   three");  // three blanks part runs
  drawButton({120, 220, 220, 260}, "Save", ButtonHotkey);
  drawButton({240, 220, 280, 260}, "\x01", ButtonHotkey);
  drawButton({300, 220, 400, 260}, "Open", ButtonPressed);
  drawText(120, 270, Block2, 12, "C:\\WORK\\x\\\\");
  // "three" starts after 8 letters and 3 blanks: 120 + 11 x 8 = 208. Save is at 120 + 99 / 2 - 4 x
  // 4 = 120 + 49 - 16 = 153. Open would be at 333, 231 and, being pressed, is at 332, 232.
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         "120, 120, Name:", "168, 120, Ann", "120, 160, a_b c__", "120, 176, one  two",
                         "208, 176, three",
                         // captions: x1 + (x2 - 1 - x1) / 2 - 4 x length, pressed one left and one down
                         "153, 231, Save", "255, 231, \\x01", "332, 232, Open",
                         // C:\WORK\x\\ : the backslash before x and the first of the pair are doubled
                         "120, 270, C:\\WORK\\\\x\\\\\\"}));
}

TEST(ScriptNotation, IconsAndBackslashesAreWrittenAsScriptsWriteThem) {
  EXPECT_EQ(kestrune::scriptNotation("Plain text"), "Plain text");
  EXPECT_EQ(kestrune::scriptNotation("\x01\x02\x1f\x7f"), "\\x01\\x02\\x1F\\x7F");
  EXPECT_EQ(kestrune::scriptNotation("C:\\*.*"), "C:\\*.*");  // a lone backslash reads as itself
  // With a single backslash this would read back as the letter A.
  EXPECT_EQ(kestrune::scriptNotation("\\x41"), "\\\\x41");
  // Of the two backslashes only the first is doubled: the second is followed by b and reads as
  // itself. Written as just two, the pair would read back as one.
  EXPECT_EQ(kestrune::scriptNotation("a\\\\b"), "a\\\\\\b");
  // Byte 0x82 is é in DOS code page 437; the notation gives it in UTF-8, as C3 A9.
  EXPECT_EQ(kestrune::scriptNotation("caf\x82"), "caf\xC3\xA9");
}
