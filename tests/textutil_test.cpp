// The shared packet text routines: line reading, line-end conversion,
// subjects, dates and the import progress panel.
#include "packets/textutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/reader_home.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "screen/buttons.h"
#include "screen/textscreen.h"

using namespace kestrune;
using kestrune::test::hostWrite;
using kestrune::test::PacketSandbox;

namespace {

// The DOS-style name of the file each test writes on the host side as box.c / "LINES.TXT". A
// PacketSandbox has to exist, and the file has to be written, before this path is opened.
constexpr const char* kFile = "C:\\LINES.TXT";

// Reads lines the way the importers do, until the position reaches the end.
std::vector<std::string> readAllLines(int maxLength, bool trim, bool strip) {
  platform::FileChannel channel;
  // A gtest ASSERT returns without a value, so it cannot be used in a function that returns a
  // vector; a failed open is recorded and the code goes on.
  EXPECT_TRUE(channel.openInput(kFile));
  std::vector<std::string> lines;
  // The starting value shows up in the result if the first call leaves the string alone. Later
  // calls reuse the string, so a skipped write would show as a repeated line.
  std::string line = "untouched";
  // The guard ends the loop after 1000 calls, so a readLine that stopped moving the position would
  // give a wrong list instead of a hang.
  for (int guard = 0; channel.position() < channel.length() && guard < 1000; ++guard) {
    readLine(channel, line, trim, strip, maxLength);
    lines.push_back(line);
  }
  return lines;
}

std::string repeat(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

}  // namespace

TEST(ReadLine, LineEndsAndOverlongLines) {
  const std::string a79(79, 'a'), x100(100, 'x');
  const std::string words = repeat("word ", 20);  // blanks at 5, 10, ... 100
  // maxLength counts bytes taken from the file, line ends included. With 79 letters before CR LF,
  // the CR is byte 80 and the LF is left over, so the next call returns an empty line. In the
  // 100-byte word text the blank at byte 80 is the last byte and does not count, so the break
  // falls after the blank at 75 and the next line starts with byte 76. Without a usable blank the
  // cut is at maxLength. Trimming takes blanks only: the tab before y stays.
  struct Case {
    const char* what;
    std::string content;
    int maxLength;
    bool trim, strip;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR", "one\rtwo\r", 80, false, true, {"one", "two"}},
      {"LF", "one\ntwo\n", 80, false, true, {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", 80, false, true, {"one", "two"}},
      {"mixed", "a\rb\nc\r\nd", 80, false, true, {"a", "b", "c", "d"}},
      {"LF then CR is two line ends", "a\n\rb", 80, false, true, {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", 80, false, true, {"", ""}},
      {"CR LF straddling maxLength", a79 + "\r\nnext\r\n", 80, false, true, {a79, "", "next"}},
      {"line of exactly maxLength then CR LF", a79 + "a\r\nnext", 80, false, true, {a79 + "a", "", "next"}},
      {"100 without blanks at 80", x100 + "\r\n", 80, false, true, {std::string(80, 'x'), std::string(20, 'x')}},
      {"broken after the last blank before the last byte", words, 80, false, true,
       {words.substr(0, 75), words.substr(75)}},
      {"a blank as the very last byte does not count", std::string(79, 'b') + " tail", 80, false, true,
       {std::string(79, 'b') + " ", "tail"}},
      {"short last line keeps its blanks", "first\r\nlast line", 80, false, true, {"first", "last line"}},
      {"line end kept as one CR", "ab\r\ncd\nef\r", 80, false, false, {"ab\r", "cd\r", "ef\r"}},
      {"trimmed", "  x  \r\n\t y \n", 80, true, true, {"x", "\t y"}},
      {"maxLength 0 still moves on", "ab", 0, false, true, {"a", "b"}},
      {"help text width 81", std::string(85, 'h'), 81, false, true, {std::string(81, 'h'), "hhhh"}},
  };
  for (const Case& c : cases) {
    PacketSandbox box;
    hostWrite(box.c / "LINES.TXT", c.content);
    EXPECT_EQ(readAllLines(c.maxLength, c.trim, c.strip), c.lines) << c.what;
  }
}

// readLine at the end of the file adds nothing to the string and does not clear it, so callers
// cannot take an unchanged value as a line. Trimming still runs on the old value, and with strip
// off no CR is appended to it.
TEST(ReadLine, AtTheEndOfTheFileTheOldValueStays) {
  PacketSandbox box;
  hostWrite(box.c / "LINES.TXT", "only\r\n");
  platform::FileChannel channel;
  ASSERT_TRUE(channel.openInput(kFile));
  // A caller reading four lines from a one-line file keeps the old values.
  std::string lines[4] = {"old 1", "old 2", "  old 3  ", "old 4"};
  for (int i = 0; i < 3; ++i) readLine(channel, lines[i], i == 2, true, 80);
  readLine(channel, lines[3], false, false, 80);
  EXPECT_EQ(lines[0], "only");
  EXPECT_EQ(lines[1], "old 2");
  EXPECT_EQ(lines[2], "old 3");  // only the trimming applies
  EXPECT_EQ(lines[3], "old 4");
  // "only" and its CR LF make 6 bytes; the three calls after the first do not move the position.
  EXPECT_EQ(channel.position(), 6);
}

TEST(ReadLine, LeavesThePositionAtTheNextLine) {
  PacketSandbox box;
  hostWrite(box.c / "LINES.TXT", "first\r\nsecond\nthird");
  // The importers re-open the file at the remembered position for each line.
  std::int64_t position = 0;
  std::vector<std::string> lines;
  // Each pass has a new channel and a new string, so the position is all that carries over. It
  // goes 0, 7, 14, 19: each call must also step over the line end, both bytes of it for CR LF, or
  // the next pass would begin with an empty line.
  for (int i = 0; i < 3; ++i) {
    platform::FileChannel channel;
    ASSERT_TRUE(channel.openInput(kFile));
    channel.seek(position);
    std::string line;
    readLine(channel, line, false, true, 80);
    position = channel.position();
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(position, 19);
}

// The count goes in as the number of raw file bytes to take and comes back as the number stored,
// which is smaller when a CR LF pair shrinks or the file ends early. For "a\r\nb", 4 goes in and 3
// comes out. In the long case the CR is byte 4096 and the LF byte 4097, so the pair lies across a
// 4096-byte boundary and must still become one CR.
TEST(ReadTextBytes, LineEndsBecomeOneCr) {
  struct Case {
    std::string content;
    std::int32_t count;
    std::string stored;
  } cases[] = {
      {"a\r\nb", 4, "a\rb"},
      {"a\nb", 3, "a\rb"},
      {"a\r\rb", 4, "a\r\rb"},
      {"\n\n", 2, "\r\r"},
      {"\r\n\n", 3, "\r\r"},
      {"\n\r\n", 3, "\r\r"},
      {"abc", 10, "abc"},           // fewer bytes than asked for
      {"abcdef", 2, "ab"},          // only count bytes are taken
      {"", 5, ""},
      {std::string("a\0b\xE3", 4), 4, std::string("a\0b\xE3", 4)},  // other bytes unchanged
      {std::string(4095, 'x') + "\r\n" + "y", 4098, std::string(4095, 'x') + "\ry"},
  };
  for (const Case& c : cases) {
    PacketSandbox box;
    hostWrite(box.c / "LINES.TXT", c.content);
    platform::FileChannel channel;
    ASSERT_TRUE(channel.openInput(kFile));
    MemBlock buffer;
    allocBlock(buffer, 2);  // grows when too small
    std::int32_t count = c.count;
    readTextBytes(channel, count, buffer);
    // This has to stop the test on a mismatch, because the next line uses count as the length to
    // copy out of the buffer.
    ASSERT_EQ(count, static_cast<std::int32_t>(c.stored.size())) << c.content.substr(0, 20);
    const std::string got(reinterpret_cast<const char*>(buffer.bytes.data()), static_cast<std::size_t>(count));
    EXPECT_EQ(got, c.stored);
  }
}

// The first call takes "a\r" and the second "\nb". The second does not know that a CR came before,
// so its LF becomes a CR of its own. A caller that reads in pieces therefore gets one CR too many
// wherever a piece ends inside a CR LF pair.
TEST(ReadTextBytes, ThePreviousByteIsNotCarriedIntoTheNextCall) {
  PacketSandbox box;
  hostWrite(box.c / "LINES.TXT", "a\r\nb");
  platform::FileChannel channel;
  ASSERT_TRUE(channel.openInput(kFile));
  MemBlock buffer;
  allocBlock(buffer, 16);
  std::int32_t count = 2;
  readTextBytes(channel, count, buffer);
  EXPECT_EQ(count, 2);
  // The call overwrites count with its result, so it has to be set again before each use.
  count = 2;
  readTextBytes(channel, count, buffer);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(buffer.get(0), '\r');
  EXPECT_EQ(buffer.get(1), 'b');
  count = -5;  // nothing is read for a count below 1
  readTextBytes(channel, count, buffer);
  EXPECT_EQ(count, 0);
}

// Prefixes go in any mix of upper and lower case and as often as they repeat, but only from the
// very start: a leading blank protects "Re:". Blanks left around the text after a prefix go too,
// and so do NULs at the end. The strings with NULs need an explicit length, since a plain literal
// would end at the first one.
TEST(CleanSubject, PrefixesAndNuls) {
  struct Case {
    std::string subject, cleaned;
  } cases[] = {
      {"Re: RE:Hello", "Hello"},
      {std::string("Hello\0\0\0", 8), "Hello"},
      {"RE:", ""},
      {"re:   spaced out   ", "spaced out"},
      {std::string("Re: Hello\0", 10), "Hello"},
      {std::string("RE:\0\0", 5), ""},
      {std::string("Re:Re: \0", 8), ""},
      {"Hello Re:", "Hello Re:"},
      {"Re", "Re"},
      {"Reply", "Reply"},
      {"  Re: leading blank stays", "  Re: leading blank stays"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.subject;
    cleanSubject(s);
    EXPECT_EQ(s, c.cleaned) << c.subject;
  }
}

namespace {
// Day takes the low 5 bits, month the next 4, and the year since 1980 the bits above. December 24,
// 1998 is 18 * 512 + 12 * 32 + 24 = 9624.
PackedDate packed(int year, int month, int day) { return (year - 1980) * 512 + month * 32 + day; }
}  // namespace

// Times are hour * 64 + minute with seconds dropped, so 22:05 is 1413; a missing time gives 0, not
// the current time. The swap of day and month comes before the limits: "25-13-98" becomes month
// 13, day 25, and then month 12. Limiting first would give December 13. Years outside 1980 to 2107
// are moved to the nearer end.
TEST(ParseDateTime, NotationsAndTheYearRule) {
  // The fixed clock makes "today" June 15, 2024, which the cases without a usable date or month
  // name expect.
  platform::setClockOverride("06/15/2024 10:20:30");
  struct Case {
    std::string text;
    PackedDate date;
    PackedTime time;
  } cases[] = {
      {"12-24-98", packed(1998, 12, 24), 0},
      {"24 DEC 1998 22:05", packed(1998, 12, 24), 22 * 64 + 5},
      {"13-05-99", packed(1999, 5, 13), 0},  // month 13 and day 5 swapped
      {"25-12-98", packed(1998, 12, 25), 0},
      // Two-digit years 00-79 are this century, 80-99 the last one.
      {"01-15-00", packed(2000, 1, 15), 0},
      {"01-15-24", packed(2024, 1, 15), 0},
      {"01-15-30", packed(2030, 1, 15), 0},
      {"01-15-79", packed(2079, 1, 15), 0},
      {"01-15-80", packed(1980, 1, 15), 0},
      {"01-15-99", packed(1999, 1, 15), 0},
      {"12/24/1998", packed(1998, 12, 24), 0},
      {"07/04/2001 08:30", packed(2001, 7, 4), 8 * 64 + 30},
      {"  12-24-98  ", packed(1998, 12, 24), 0},
      {"5 May 2003", packed(2003, 5, 5), 0},
      {"24 xyz 1998", packed(1998, 6, 24), 0},  // no such month: today's
      {"25-13-98", packed(1998, 12, 25), 0},    // swapped, then limited
      {"12-45-98", packed(1998, 12, 31), 0},
      {"00-00-00", packed(2000, 0, 0), 0},      // month and day 0 pass
      {"12-24-1850", packed(1980, 12, 24), 0},
      {"12-24-2300", packed(2107, 12, 24), 0},  // the most a packed date holds
      {"12-24-123", packed(1980, 12, 24), 0},
      {"nothing", packed(2024, 6, 15), 0},
      {"", packed(2024, 6, 15), 0},
      {"noon 12:00", packed(2024, 6, 15), 12 * 64},
      {":30", packed(2024, 6, 15), 30},
      {"9:05", packed(2024, 6, 15), 9 * 64 + 5},
      {"12-24-98 23:59:58", packed(1998, 12, 24), 23 * 64 + 59},
  };
  for (const Case& c : cases) {
    // No expected value is negative, so -1 shows up if parseDateTime leaves either output unset.
    PackedDate date = -1;
    PackedTime time = -1;
    parseDateTime(c.text, date, time);
    EXPECT_EQ(date, c.date) << c.text;
    EXPECT_EQ(time, c.time) << c.text;
  }
  // The override outlives the test, so it is cleared here. The loop uses EXPECT, which does not
  // return early, so this line is reached even after a mismatch.
  platform::setClockOverride("");
}

TEST(ParseDateTime, TodayComesFromTheClock) {
  platform::setClockOverride("");
  const std::string today = platform::todayDate();
  // The size is checked first because the lines below index and cut the string at fixed places:
  // month at 0, day at 3, year at 6.
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[2], '/');
  EXPECT_EQ(today[5], '/');
  const std::string now = platform::todayTime();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_EQ(now[2], ':');
  PackedDate date = 0;
  PackedTime time = 0;
  parseDateTime("no date", date, time);
  const int month = std::stoi(today.substr(0, 2)), day = std::stoi(today.substr(3, 2)),
            year = std::stoi(today.substr(6, 4));
  EXPECT_EQ(date, packed(year, month, day));
}

namespace {

class ImportProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    screenBackend = platform::Backend::Headless;
    ASSERT_TRUE(initScreen());
    setDrawPage(1);
    clearPage();
    // Drawing goes to page 1 and reaches the window only through a copy to page 0, so each test
    // starts with a window that shows the cleared page.
    copyRect(1, 0, kShownArea);
  }
  void TearDown() override { shutdownScreen(); }

  // True when the window already shows the text as drawn there.
  static bool windowShows(int x, int y, int style, int width, const std::string& text) {
    // Static keeps this window-sized array off the stack.
    static std::uint8_t scratch[kShownHeight][kPageWidth];
    std::memcpy(scratch, screen.window, sizeof scratch);
    drawTextOn(scratch, kShownHeight, x, y, style, width, text);
    return std::memcmp(scratch, screen.window, sizeof scratch) == 0;
  }
};

}  // namespace

TEST_F(ImportProgress, FirstMessageDrawsThePanelLaterOnlyTheCounter) {
  // showImportProgress takes no argument and shows this global, so it must be set before the call.
  importCounter = 1;
  showImportProgress();
  EXPECT_TRUE(windowShows(200, 210, Shadow1, 0, "Processing Message:"));
  EXPECT_TRUE(windowShows(360, 210, Block1, 10, "1"));
  // The same check with another digit must fail, which proves that windowShows can tell texts
  // apart.
  EXPECT_FALSE(windowShows(360, 210, Block1, 10, "2"));
  // The panel's face differs from the cleared screen.
  EXPECT_NE(screen.window[205][300], screen.window[100][100]);
  EXPECT_EQ(screen.drawPage, 1);
  {
    // The whole window is the cleared page with the raised panel from
    // (190, 200) to (450, 240) and its two texts.
    static std::uint8_t shown[kShownHeight][kPageWidth];
    // The window is saved before the rebuild, because the rebuild ends by copying page 1 over it.
    std::memcpy(shown, screen.window, sizeof shown);
    clearPage();
    drawButton({190, 200, 450, 240}, "");
    drawText(200, 210, Shadow1, 0, "Processing Message:");
    drawText(360, 210, Block1, 10, "1");
    copyRect(1, 0, kShownArea);
    EXPECT_EQ(std::memcmp(shown, screen.window, sizeof shown), 0);
  }

  // Something drawn on page 1 away from the counter stays off the window.
  fillRect(10, 10, 20, 20, 7);
  importCounter = 123456;
  showImportProgress();
  EXPECT_TRUE(windowShows(360, 210, Block1, 10, "123456"));
  EXPECT_TRUE(windowShows(200, 210, Shadow1, 0, "Processing Message:"));
  // The point lies inside the rectangle filled with 7 on page 1; it would show here if the second
  // call copied the whole page. The window is indexed row first.
  EXPECT_NE(screen.window[15][15], 7);
}

// With page 2 current, the panel must still reach the window and page 2 must be current again
// afterwards, so callers need not save their draw page.
TEST_F(ImportProgress, KeepsTheDrawPage) {
  setDrawPage(2);
  importCounter = 1;
  showImportProgress();
  EXPECT_EQ(screen.drawPage, 2);
  EXPECT_TRUE(windowShows(200, 210, Shadow1, 0, "Processing Message:"));
}
