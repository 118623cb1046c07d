// OPTIONS.DAT as it is written and read back, whole, shortened and damaged;
// and the Options screen through the real program, across restarts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include "config/directories.h"
#include "config/options.h"
#include "config/options_menu.h"
#include "platform/dosfs.h"
#include "screen/buttons.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/ui_harness.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Drive C: of the test's own with the systems directory in it.
class OptionsFileTest : public ReaderHomeTest {
 protected:
  OptionsFileTest() : ReaderHomeTest("kr-options") {}
  void TearDown() override {
    ReaderHomeTest::TearDown();
    resetOptions();
  }

  fs::path file() const { return home_ / "WORK" / "SYSTEMS" / "OPTIONS.DAT"; }
  std::string image() const { return readHostFile(file()); }
  // Opening truncates the file, so a shorter image leaves no tail of the previous one. The stream
  // is a temporary and closes at the end of the statement, which hands the bytes over before a
  // following loadOptions() reads them.
  void writeImage(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }

  static std::string palette() {
    std::string bytes;
    for (int i = 0; i < kPaletteFieldSize; ++i) bytes += static_cast<char>(screen.palette.get(i));
    return bytes;
  }
  static void setPalette(const std::string& bytes) {
    for (int i = 0; i < kPaletteFieldSize; ++i) screen.palette.set(i, static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]));
  }

  // Every setting in field order, as the file holds it.
  static std::vector<std::string> settings() {
    // An index here is the field's place in the file counted from 0: 9 is the user name, 10 the
    // tagline choice, 11 the palette, 12 and 13 the positions, 14 the board extensions. The tests
    // use these numbers, so a field put in between would shift them. Positions become decimal
    // text, so that one vector compares everything.
    return {workDirectory,           options.zipDecompressor, options.lhaDecompressor, options.zipCompressor,
            options.lhaCompressor,   options.packetDirectory, options.replyPacketPath, options.importDirectory,
            options.exportDirectory, options.defaultUserName, options.taglineSelection, palette(),
            std::to_string(options.currentAreaPosition), std::to_string(options.currentMessagePosition),
            options.boardExtensions};
  }
  // Values no load gives, to see which ones a load replaced.
  static void scramble() {
    // None of these texts and positions is what a missing or short file gives, so a setting that
    // still holds one after loadOptions() was not touched by it.
    workDirectory = "D:\\STALE\\";
    options.zipDecompressor = options.lhaDecompressor = options.zipCompressor = options.lhaCompressor = "stale";
    options.packetDirectory = options.replyPacketPath = options.importDirectory = options.exportDirectory = "stale";
    options.defaultUserName = options.taglineSelection = options.boardExtensions = "stale";
    options.currentAreaPosition = options.currentMessagePosition = 99;
    setPalette(std::string(kPaletteFieldSize, '\x77'));
  }
};

// One field as it lies in the file: a length byte, then that many bytes, with no terminator. "12"
// becomes 02 31 32 and an empty string the single byte 00. The argument must be at most 255 bytes
// long, because the cast would wrap 256 to 0.
std::string field(const std::string& bytes) { return static_cast<char>(bytes.size()) + bytes; }

// A palette image with the bytes a line-based reader would stumble on.
std::string oddPalette() {
  std::string bytes(kPaletteFieldSize, '\0');
  // 37 has no factor in common with 256, so the formula gives no value twice within 256 steps, and
  // an entry read back at the wrong place shows up. Entry 4 is 4 * 37 + 3 = 151, entry 7 is 262 %
  // 256 = 6.
  for (int i = 0; i < kPaletteFieldSize; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((i * 37 + 3) % 256);
  bytes[0] = '\x00';
  bytes[1] = '\x03';
  bytes[2] = '\x32';
  bytes[3] = '\x00';
  // A lone line feed, a lone carriage return, the Ctrl+Z that ends a DOS text file and a CR LF
  // pair: text-mode reading or writing could change them or stop there.
  bytes[8] = '\x0A';
  bytes[9] = '\x0D';
  bytes[10] = '\x1A';
  bytes[11] = '\x0D';
  bytes[12] = '\x0A';
  return bytes;
}

// Mixes filled and empty settings, so zero-length fields are written between full ones. The
// palette is not touched; a test that needs a known one calls setPalette() itself.
void setEverySetting() {
  workDirectory = "D:\\MAIL\\WORK\\";
  options.zipDecompressor = "";
  options.lhaDecompressor = "C:\\TOOLS\\LHA.EXE";
  options.zipCompressor = "C:\\TOOLS\\PKZIP.EXE";
  options.lhaCompressor = "";
  options.packetDirectory = "F:\\PACKETS\\";
  options.replyPacketPath = "F:\\UP\\";
  options.importDirectory = "C:\\";
  options.exportDirectory = "D:\\OUT\\";
  options.defaultUserName = "J\x81rgen M\x94ller <jm@example.org>";
  options.taglineSelection = "Manual";
  options.currentAreaPosition = 12;
  options.currentMessagePosition = 123456;
  options.boardExtensions = "Read Only";
}

}  // namespace

TEST_F(OptionsFileTest, SavingWritesEveryFieldAndLoadingGivesEveryByteBack) {
  setEverySetting();
  setPalette(oddPalette());
  ASSERT_TRUE(saveOptions());
  // Spelled out by hand instead of being built from settings(), so a wrong order or length byte in
  // saveOptions() cannot hide behind the same mistake here. Positions are text: 123456 takes seven
  // bytes, 06 and six digits.
  const std::string expected = field("D:\\MAIL\\WORK\\") + field("") + field("C:\\TOOLS\\LHA.EXE") +
                               field("C:\\TOOLS\\PKZIP.EXE") + field("") + field("F:\\PACKETS\\") + field("F:\\UP\\") +
                               field("C:\\") + field("D:\\OUT\\") + field("J\x81rgen M\x94ller <jm@example.org>") +
                               field("Manual") + field(oddPalette()) + field("12") + field("123456") +
                               field("Read Only");
  ASSERT_EQ(image(), expected);

  const std::vector<std::string> saved = settings();
  // Without this the settings would still hold the saved values, and the comparison would pass
  // even if loadOptions() did nothing.
  scramble();
  loadOptions();
  EXPECT_EQ(settings(), saved);
  ASSERT_TRUE(saveOptions());
  EXPECT_EQ(image(), expected);
}

// Every load saves the options: unchanged, the file stays the one it was;
// changed, it is replaced.
TEST_F(OptionsFileTest, SavingWhatTheFileHoldsLeavesItAsItIs) {
  setEverySetting();
  ASSERT_TRUE(saveOptions());
  // A save that puts a new file in the old one's place changes the inode even where the bytes are
  // equal, so the contents alone cannot show that the file was left as it is. A failed stat gives
  // 0.
  const auto inode = [&] {
    struct stat st {};
    return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto before = inode();
  const std::string bytes = image();
  ASSERT_TRUE(saveOptions());
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(image(), bytes);
  options.defaultUserName = "Someone Else";
  ASSERT_TRUE(saveOptions());
  EXPECT_NE(image(), bytes);
  // A longer file that begins with the same bytes is not the same file.
  options.defaultUserName = "J\x81rgen M\x94ller <jm@example.org>";
  // A comparison that stopped at the end of the saved bytes would take this file for unchanged;
  // the save has to notice the four extra bytes and write it again.
  writeImage(bytes + "tail");
  ASSERT_TRUE(saveOptions());
  EXPECT_EQ(image(), bytes);
}

TEST_F(OptionsFileTest, AShortenedFileEmptiesOnlyTheFieldsItLacks) {
  setEverySetting();
  setPalette(oddPalette());
  ASSERT_TRUE(saveOptions());
  const std::string whole = image();
  const std::vector<std::string> saved = settings();
  std::vector<std::size_t> ends;  // where each field ends in the file
  // Steps from length byte to length byte. The cast matters for the palette field, whose length is
  // above 127 and would be negative as a signed char. The first field holds 13 characters, the
  // second none and the third 16, so ends starts 14, 15, 32.
  for (std::size_t at = 0; at < whole.size();) {
    at += 1 + static_cast<unsigned char>(whole[at]);
    ends.push_back(at);
  }
  ASSERT_EQ(ends.size(), 15u);

  // Tries every prefix short of the whole file, so cuts fall inside the fields as well as between
  // them.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    writeImage(whole.substr(0, cut));
    scramble();
    const std::string paletteBefore = palette();
    loadOptions();
    const std::vector<std::string> loaded = settings();
    // Stops before the fifteenth field, the board extensions, because a file without it gives that
    // setting's default instead of an empty value.
    for (std::size_t f = 0; f < 14; ++f) {
      // A field counts when its last byte is inside the cut. At a cut of 14 the work directory is
      // whole and comes back as saved; at 13 it lacks one byte and is dropped altogether, not kept
      // in part, so the default work directory takes its place.
      std::string want = ends[f] <= cut ? saved[f] : "";
      if (ends[f] > cut && f == 0) want = "C:\\WORK\\";      // never the current directory
      if (ends[f] > cut && f == 11) want = paletteBefore;    // left alone
      if (ends[f] > cut && f >= 12) want = "0";
      EXPECT_EQ(loaded[f], want) << "cut at " << cut << ", field " << f + 1;
    }
  }
}

// The board extensions came after the fourteen fields: a file written
// before them keeps the default, and a file with them still holds the
// fourteen first, where a version that knows only those reads them.
TEST_F(OptionsFileTest, AFileOfFourteenFieldsKeepsTheBoardExtensionsOn) {
  setEverySetting();
  setPalette(oddPalette());
  ASSERT_TRUE(saveOptions());
  const std::string whole = image();
  const std::vector<std::string> fields = optionFields(whole);
  ASSERT_EQ(fields.size(), 15u);
  EXPECT_EQ(fields[14], "Read Only");
  // Drops the last field with its length byte: "Read Only" is 9 bytes, so 10 go.
  writeImage(whole.substr(0, whole.size() - 1 - fields[14].size()));
  scramble();
  EXPECT_TRUE(loadOptions().ok());
  EXPECT_EQ(options.boardExtensions, "Read and Write");
  EXPECT_EQ(options.taglineSelection, "Manual");
  EXPECT_EQ(options.currentMessagePosition, 123456);
  for (const char* value : {"Read and Write", "Read Only", "Off"}) {
    options.boardExtensions = value;
    ASSERT_TRUE(saveOptions());
    scramble();
    loadOptions();
    EXPECT_EQ(options.boardExtensions, value);
  }
  options.boardExtensions = "Read Only";
  EXPECT_TRUE(readBoardExtensions());
  EXPECT_FALSE(writeBoardExtensions());
  options.boardExtensions = "Off";
  EXPECT_FALSE(readBoardExtensions());
  EXPECT_FALSE(writeBoardExtensions());
  options.boardExtensions = "Read and Write";
  EXPECT_TRUE(readBoardExtensions());
  EXPECT_TRUE(writeBoardExtensions());
}

TEST_F(OptionsFileTest, AnEmptyWorkDirectoryFieldMeansTheDefaultWorkDirectory) {
  workDirectory = "D:\\ELSEWHERE\\";
  writeImage(field("") + field("C:\\PKUNZIP.EXE"));
  loadOptions();
  EXPECT_EQ(workDirectory, "C:\\WORK\\");
  EXPECT_EQ(options.zipDecompressor, "C:\\PKUNZIP.EXE");
  EXPECT_EQ(options.packetDirectory, "");
  EXPECT_EQ(options.taglineSelection, "");
}

TEST_F(OptionsFileTest, APaletteFieldOfAnotherLengthLeavesThePaletteAlone) {
  for (std::size_t length : {0u, 1u, 4u, 199u, 201u, 255u}) {
    std::string bytes;
    for (int f = 1; f <= 11; ++f) bytes += field("F" + std::to_string(f));
    bytes += field(std::string(length, '\x0D'));
    // The positions after the palette show that a field of the wrong length is still stepped over
    // by its own length byte: were a fixed size skipped instead, 7 and 8 would be read from the
    // wrong place.
    bytes += field("7") + field("8");
    writeImage(bytes);
    scramble();
    const std::string before = palette();
    loadOptions();
    EXPECT_EQ(palette(), before) << length;
    EXPECT_EQ(options.taglineSelection, "F11") << length;
    EXPECT_EQ(options.currentAreaPosition, 7) << length;
    EXPECT_EQ(options.currentMessagePosition, 8) << length;
  }
}

TEST_F(OptionsFileTest, AMissingFileGivesTheDefaults) {
  scramble();
  workDirectory = "C:\\WORK\\";
  const std::string before = palette();
  loadOptions();
  EXPECT_EQ(settings(), (std::vector<std::string>{"C:\\WORK\\", "", "", "", "", "C:\\", "C:\\", "C:\\", "C:\\", "",
                                                  "Disabled", before, "0", "0", "Read and Write"}));
}

TEST_F(OptionsFileTest, PositionsAreReadAsDecimalText) {
  struct Case {
    const char* text;
    // The text is read as far as it makes a number: leading blanks and a sign are taken, "12abc"
    // stops at the a and gives 12, and text with no digits gives 0. Values beyond 32 bits are held
    // at the nearest limit. The lower limit is written as a difference because 2147483648 does not
    // fit in an int.
    std::int32_t value;
  } cases[] = {{"", 0},     {"42", 42},  {"  7", 7},  {"-5", -5},  {"+3", 3},  {"12abc", 12},
               {"abc", 0},  {"-", 0},    {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const Case& c : cases) {
    std::string bytes;
    for (int f = 1; f <= 11; ++f) bytes += field("x");
    bytes += field(oddPalette()) + field(c.text) + field(c.text);
    writeImage(bytes);
    loadOptions();
    EXPECT_EQ(options.currentAreaPosition, c.value) << c.text;
    EXPECT_EQ(options.currentMessagePosition, c.value) << c.text;
  }
}

TEST_F(OptionsFileTest, AStringTooLongForItsLengthByteIsCutSoTheFileStaysReadable) {
  setEverySetting();
  // A length of 300 would wrap to 300 - 256 = 44 in the length byte, and a reader would then take
  // the 45th n for the next length. Cutting to 255 keeps length and bytes in step, which the
  // intact "Manual" after it shows.
  options.defaultUserName = std::string(300, 'n');
  ASSERT_TRUE(saveOptions());
  const std::vector<std::string> fields = optionFields(image());
  ASSERT_EQ(fields.size(), 15u);
  EXPECT_EQ(fields[9], std::string(255, 'n'));
  EXPECT_EQ(fields[10], "Manual");
}

TEST_F(OptionsFileTest, DamagedFilesNeverCrashAndStillGiveAUsableWorkDirectory) {
  std::mt19937 random(1234);
  // Bytes of 255 make fifteen full fields, 15 * 256 = 3840 of the 4000 bytes. The others are a
  // length with nothing behind it, a run of empty fields, and a length of 200 with 10 bytes
  // following.
  std::vector<std::string> images = {std::string(4000, '\xFF'), std::string(1, '\xFF'), std::string(300, '\0'),
                                     std::string(1, '\xC8') + std::string(10, 'a')};
  for (int i = 0; i < 400; ++i) {
    std::string bytes(random() % 700, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    images.push_back(bytes);
  }
  for (const std::string& bytes : images) {
    writeImage(bytes);
    loadOptions();
    EXPECT_FALSE(workDirectory.empty());
    const std::vector<std::string> loaded = settings();
    for (const std::string& value : loaded) EXPECT_LE(value.size(), 255u);
    // What was loaded saves and loads to the same again.
    ASSERT_TRUE(saveOptions());
    scramble();
    loadOptions();
    EXPECT_EQ(settings(), loaded);
  }
}

TEST_F(OptionsFileTest, TheTaglineRowCyclesAndEveryChangeIsSavedAtOnce) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"Random", "Manual"}, {"Manual", "Disabled"}, {"Disabled", "Random"}, {"", "Random"}, {"random", "Random"}};
  // An empty or unknown value goes to "Random". Case counts: "random" is unknown, or it would have
  // gone on to "Manual".
  for (const Case& c : cases) {
    options.taglineSelection = c.before;
    std::string savedWhileShown;
    // The middle step reads the file while the screen is still open, before the click on System
    // leaves it, so the value must have been saved at the change and not on the way out.
    feed({[] { pushClick(300, 258); }, [&] { savedWhileShown = image(); }, [] { pushClick(45, 436); }});
    int menuId = MenuOption;
    optionsScreen(menuId);
    // The steps refer to locals of this turn of the loop, so the feeder is taken away before they
    // go.
    stopFeeding();
    EXPECT_EQ(menuId, MenuSystem);
    EXPECT_EQ(options.taglineSelection, c.after);
    const std::vector<std::string> fields = optionFields(savedWhileShown);
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[10], c.after) << c.before;
  }
}

namespace {

// Does the window show the text there (drawing it again changes nothing)?
bool windowShows(int x, int y, int style, int width, const std::string& text) {
  // Draws into a copy, so the window itself is left as it was. The copy is static because a whole
  // window image is large for the stack, which also means one call at a time.
  static std::uint8_t scratch[kShownHeight][kPageWidth];
  std::memcpy(scratch, screen.window, sizeof scratch);
  drawTextOn(scratch, kShownHeight, x, y, style, width, text);
  return std::memcmp(scratch, screen.window, sizeof scratch) == 0;
}

// Leaves whatever a row opened (the selector's Cancel, then the name
// prompt's) and then the screen, through the menu bar's System.
std::vector<Step> thenLeave(std::vector<Step> steps) {
  // The three clicks are sent whatever the row opened. One meant for a box that is not there falls
  // on the Options screen itself, so a test using this must not depend on what it does there.
  for (auto [x, y] : {std::pair{410, 362}, std::pair{370, 270}, std::pair{45, 436}}) {
    // Copies the pair by value, as the step runs after the loop variables are gone.
    steps.push_back([x = x, y = y] { pushClick(x, y); });
  }
  return steps;
}

}  // namespace

TEST_F(OptionsFileTest, EachRowAnswersClicksInsideItsStripOnly) {
  enum Opens { Nothing, Selector, NamePrompt, TaglineCycle };
  struct Case {
    // Points on both sides of the strips' edges. A strip is 16 pixels high, 130 to 145 in row 1
    // and 250 to 265 in row 7, and starts at x 30. Rows 1 to 3 end at x 609, rows 4 to 7 at 619.
    int x, y;
    Opens opens;
    const char* title;  // of the selector
  } cases[] = {
      {30, 130, Selector, "Locate Path for Reply Packets"},
      {609, 145, Selector, "Locate Path for Reply Packets"},
      {29, 138, Nothing, ""},
      {610, 138, Nothing, ""},
      {300, 129, Nothing, ""},
      {300, 146, Nothing, ""},
      {609, 165, NamePrompt, ""},
      {610, 158, Nothing, ""},
      {609, 185, Selector, "Locate ZIP Compression Utility"},
      {610, 178, Nothing, ""},
      {619, 205, Selector, "Locate ZIP Decompression Utility"},
      {620, 198, Nothing, ""},
      {619, 225, Selector, "Locate LHA Compression Utility"},
      {619, 245, Selector, "Locate LHA Decompression Utility"},
      {619, 265, TaglineCycle, ""},
      {620, 258, Nothing, ""},
      {300, 266, Nothing, ""},
  };
  for (const Case& c : cases) {
    resetOptions();
    options.replyPacketPath = "C:\\";
    // One cycle from "Disabled" gives "Random", which is how a click on the tagline row is
    // recognised after the screen has closed.
    options.taglineSelection = "Disabled";
    Opens seen = Nothing;
    bool screenWhole = false;
    feed(thenLeave({[&] { pushClick(c.x, c.y); },
                    [&] {
                      const std::string title = c.title;
                      // Rows without a selector have an empty title, and drawing no text changes
                      // nothing, so windowShows() would report it as shown. The 29 characters of
                      // the reply packet title start at 319 - 4 * 29 = 203.
                      if (!title.empty() &&
                          windowShows(319 - 4 * static_cast<int>(title.size()), 54, UpButtonText, 0, title)) {
                        seen = Selector;
                      } else if (windowShows(120, 170, Shadow1, 0,
                                             "What user name (E-mail Address) do you want to use")) {
                        seen = NamePrompt;
                      }
                      // Neither the selector's panel nor the prompt covers these.
                      screenWhole = windowShows(180, 130, Block1, 52, "C:\\") &&
                                    windowShows(30, 190, Shadow1, 0, " ZIP Decompressor:");
                    }}));
    int menuId = MenuOption;
    optionsScreen(menuId);
    stopFeeding();
    if (options.taglineSelection == "Random") seen = TaglineCycle;
    EXPECT_EQ(seen, c.opens) << c.x << ", " << c.y;
    // While a selector or a prompt is open, the Options rows are not whole behind it, even where
    // the box does not reach. A strip that answers by cycling, or not at all, leaves them whole.
    EXPECT_EQ(screenWhole, c.opens == Nothing || c.opens == TaglineCycle) << c.x << ", " << c.y;
    EXPECT_EQ(menuId, MenuSystem);
  }
}

TEST_F(OptionsFileTest, TheReplyPacketPathIsCutToADirectoryEvenWhenTheSelectorIsCancelled) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "C:\\"}, {"UPLOADS", "C:\\"}, {"C:\\UP\\REPLY.QWK", "C:\\UP\\"}, {"C:\\UP\\", "C:\\UP\\"},
  };
  for (const Case& c : cases) {
    // What follows the last backslash is dropped, and a value without one becomes C:\. The
    // selector is closed with Cancel, the first click of thenLeave(), so the change does not come
    // from a choice made in it.
    options.replyPacketPath = c.before;
    bool selectorShown = false;
    feed(thenLeave({[] { pushClick(300, 138); },
                    [&] { selectorShown = windowShows(203, 54, UpButtonText, 0, "Locate Path for Reply Packets"); }}));
    int menuId = MenuOption;
    optionsScreen(menuId);
    stopFeeding();
    EXPECT_TRUE(selectorShown) << c.before;
    EXPECT_EQ(options.replyPacketPath, c.after) << c.before;
    const std::vector<std::string> fields = optionFields(image());
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[6], c.after) << c.before;
  }
}

// ---------------------------------------------------------------------------
// The Options screen in the real program.

namespace {

// Rows are 20 pixels apart: row 1 has its value at y 130 and row 8 at 270. The value is checked
// over 52 cells, so remains of a longer one would show.
std::string rowValue(int row, const std::string& value) {
  return "expect 180 " + std::to_string(110 + 20 * row) + " Block1 " + cells(value, 52) + "\n";
}
std::string clickRow(int row) { return "click 300 " + std::to_string(118 + 20 * row) + "\n"; }
const std::string kOpenOptions = "key O\nexpect-title Kestrune Reader - Options Menu\n";
// The user name prompt: its first text line and its field.
const std::string kNamePromptShown = "expect 120 170 Shadow1 What user name (E-mail Address) do you want to use\n";
std::string namePromptField(const std::string& value) { return "expect 82 220 Block1 " + cells(value, value.size()) + "\n"; }
// The cursor stands in the first cell of the empty field as an inverse blank at x 82; the 59 cells
// after it start 8 pixels on, at 90, which makes a field of 60.
const std::string kNamePromptEmpty = "expect 82 220 Block2Inverse \\x20\nexpect 90 220 Block1 " + cells("", 59) + "\n";

// Each run() starts the program afresh on the same home_, so a setting seen again in a second run
// has come through OPTIONS.DAT.
class OptionsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-options-run");
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  ReaderRun run(const std::string& script) { return runReader(home_, "", script); }
  std::vector<std::string> saved() const { return optionFields(readHostFile(home_ / "WORK" / "SYSTEMS" / "OPTIONS.DAT")); }

  fs::path dir_, home_;
};

}  // namespace

TEST_F(OptionsRunTest, TheDefaultUserNameSurvivesARestartAndAnEmptyEntryKeepsIt) {
  ReaderRun r = run(kOpenOptions + rowValue(2, "") + clickRow(2) + kNamePromptShown + "type Jane Doe\nkey Enter\n" +
                    rowValue(2, "Jane Doe"));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(saved().size(), 15u);
  EXPECT_EQ(saved()[9], "Jane Doe");

  // The row is checked before anything is clicked, which proves the restart. Escape in the prompt
  // empties the field and leaves the prompt open; the click at 370, 270 is what cancels it.
  r = run(kOpenOptions + rowValue(2, "Jane Doe") +
          // the prompt starts with the name; emptied and entered, it keeps it
          clickRow(2) + kNamePromptShown + namePromptField("Jane Doe") + "key Escape\n" + kNamePromptEmpty +
          "key Enter\n" + rowValue(2, "Jane Doe") +
          // Cancel keeps it too
          clickRow(2) + kNamePromptShown + "type  Smith\nclick 370 270\n" + rowValue(2, "Jane Doe"));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(saved().size(), 15u);
  EXPECT_EQ(saved()[9], "Jane Doe");
}

TEST_F(OptionsRunTest, TabAndControlCharactersAreNotTypedIntoAPromptField) {
  // The second blank before Doe is typed text, the first one ends the script's command. Had Tab or
  // a control key left a character behind, the field would not read "Jane Doe".
  const ReaderRun r = run(kOpenOptions + clickRow(2) + kNamePromptShown +
                          "type Jane\nkey Tab\nkey Ctrl+V\nkey Ctrl+A\ntype  Doe\n" + namePromptField("Jane Doe") +
                          "key Enter\n" + rowValue(2, "Jane Doe"));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(saved().size(), 15u);
  EXPECT_EQ(saved()[9], "Jane Doe");
}

TEST_F(OptionsRunTest, TheBoardExtensionsRowCyclesAndIsSaved) {
  // Four clicks go once round the three values and one further, so the run ends on a value other
  // than the default, and the second run can tell a saved setting from a default one.
  ReaderRun r = run(kOpenOptions + "expect 30 270 Shadow1 \\x20Board Extensions:\n" + rowValue(8, "Read and Write") +
                    clickRow(8) + rowValue(8, "Read Only") + clickRow(8) + rowValue(8, "Off") + clickRow(8) +
                    rowValue(8, "Read and Write") + clickRow(8) + rowValue(8, "Read Only"));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(saved().size(), 15u);
  EXPECT_EQ(saved()[14], "Read Only");
  r = run(kOpenOptions + rowValue(8, "Read Only"));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(OptionsRunTest, TheTaglineRowCyclesRandomManualDisabled) {
  ReaderRun r = run(kOpenOptions + rowValue(7, "Disabled") + clickRow(7) + rowValue(7, "Random") + clickRow(7) +
                    rowValue(7, "Manual") + clickRow(7) + rowValue(7, "Disabled") + clickRow(7) +
                    rowValue(7, "Random"));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(saved().size(), 15u);
  EXPECT_EQ(saved()[10], "Random");
  r = run(kOpenOptions + rowValue(7, "Random"));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(OptionsRunTest, ToolPathsKeepTheFileAndTheReplyPacketPathOnlyItsDirectory) {
  fs::create_directories(home_ / "TOOLS");
  std::ofstream(home_ / "TOOLS" / "PKZIP.EXE") << "stand-in";
  // In the selector on C:\, TOOLS is the first row (before WORK); a mask of
  // PKZIP.* leaves PKZIP.EXE as the only file, on the first row.
  const std::string choosePkzip =
      "expect 213 80 Block1 C:\\\\*.*\n"
      "click 230 116\n"
      "expect 213 80 Block1 C:\\\\TOOLS\\\\*.*\n"
      "type PKZIP.*\nkey Enter\n"
      "expect 188 108 Block1 \\x20PKZIP.EXE\n"
      "click 230 116\nclick 230 116\n";
  // Row 3 is a tool and keeps the whole path; row 1 gets the same choice and keeps its directory.
  const ReaderRun r = run(kOpenOptions + clickRow(3) + choosePkzip + rowValue(3, "C:\\TOOLS\\PKZIP.EXE") +
                          clickRow(1) + choosePkzip + rowValue(1, "C:\\TOOLS\\") +
                          // the selector opens where the setting points, with its file name
                          clickRow(3) + "expect 213 80 Block1 C:\\\\TOOLS\\\\*.*\n" +
                          "expect 357 108 Block1 PKZIP.EXE\n" + "click 410 362\n" +
                          rowValue(3, "C:\\TOOLS\\PKZIP.EXE"));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(saved().size(), 15u);
  EXPECT_EQ(saved()[3], "C:\\TOOLS\\PKZIP.EXE");
  EXPECT_EQ(saved()[6], "C:\\TOOLS\\");
}

TEST_F(OptionsRunTest, AnEmptyFileNameLeavesAToolAsItWasButChoosesTheReplyPacketDirectory) {
  fs::create_directories(home_ / "TOOLS");
  std::ofstream(home_ / "TOOLS" / "PKZIP.EXE") << "stand-in";
  // OK (Enter) with an empty file field, in the selector opened on the row.
  auto emptyOk = [](int row) { return clickRow(row) + "expect 213 80 Block1 C:\\\\*.*\nkey Enter\n"; };
  std::string script = kOpenOptions;
  // Rows 3 to 6 are the four tools. None is set, so their selectors open on C:\, and OK without a
  // name must leave the row empty.
  for (int row = 3; row <= 6; ++row) script += emptyOk(row) + rowValue(row, "");
  // A tool that was set stays set: the field emptied with Escape, then OK.
  script += clickRow(3) + "click 230 116\nexpect 213 80 Block1 C:\\\\TOOLS\\\\*.*\ntype PKZIP.*\nkey Enter\n" +
            "expect 188 108 Block1 \\x20PKZIP.EXE\nclick 230 116\nclick 230 116\n" +
            rowValue(3, "C:\\TOOLS\\PKZIP.EXE") + clickRow(3) + "expect 357 108 Block1 PKZIP.EXE\nkey Escape\n" +
            "expect 357 108 Block2Inverse \\x20\nkey Enter\n" + rowValue(3, "C:\\TOOLS\\PKZIP.EXE");
  // The reply packet path takes the directory the selector shows.
  script += emptyOk(1) + rowValue(1, "C:\\");
  const ReaderRun r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(saved().size(), 15u);
  EXPECT_EQ(saved()[3], "C:\\TOOLS\\PKZIP.EXE");
  // Screen and file order differ: rows 4, 5 and 6 are fields 1, 4 and 2, while row 3 is field 3.
  for (int field : {1, 2, 4}) EXPECT_EQ(saved()[field], "") << field;
  EXPECT_EQ(saved()[6], "C:\\");
}
