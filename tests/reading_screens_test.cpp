// The reading screens through the real program, on loaded packets made for
// the tests: the message viewer's header and text window, stepping through
// messages and areas, the area index, the message index, Locate and Export.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/reader_home.h"
#include "tests/reader_run.h"

using namespace kestrune::test;

namespace {

// The date packs as (year - 1980) * 512 + month * 32 + day: 18 * 512 + 12 * 32 + 3 = 9603, which
// the header must show as 12/3/1998.
constexpr std::uint16_t kDec3rd1998 = (1998 - 1980) * 512 + 12 * 32 + 3;
// The time packs as hour * 64 + minute, so the low six bits are the minute: 21 * 64 + 5 = 1349,
// shown as 09:05 pm.
constexpr std::uint16_t kFivePastNinePm = 21 * 64 + 5;

std::string lines(const std::string& prefix, int count) {
  std::string text;
  for (int n = 0; n < count; ++n) text += prefix + std::to_string(n) + "\r";
  return text;
}

// Twelve topics of 30 lines in General Chat; the third is private, from
// 12/3/1998 at 21:05. The Art Gallery holds two summary entries, one marked.
std::vector<FixtureArea> readingPacket() {
  // The loop counts messages from 1 for their subjects, while homeWith takes positions from 0:
  // position 2 is Topic 03.
  std::vector<std::string> chat;
  for (int i = 1; i <= 12; ++i) {
    // Two digits keep the subjects equally long, and the closing 0 ends the array as a C string.
    const char topic[] = {'T', 'o', 'p', 'i', 'c', ' ', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
    std::string text = lines("Line ", 30);
    if (i == 1) text = lines("Filler ", 3) + "a needle and a NEEDLE\r" + lines("More ", 21) + "needle again\r" + lines("End ", 4);
    // Status 2 is what the header shows as Private. The other messages have status, date and time
    // 0, which it shows as Public, 0/0/1980 and 12:00 am.
    chat.push_back(messageImage("ALL", "Jane Roe <jane@example.com>", topic, text, i == 3 ? 2 : 0,
                                i == 3 ? kDec3rd1998 : 0, i == 3 ? kFivePastNinePm : 0));
  }
  // The order here is the list order that the tests step through. The first name starts with a NUL
  // byte, so its length of 10 is given; without it the string would end at once, as empty. In the
  // statuses, 4 says the text is not in the packet and 8 that it is marked for retrieval. The area
  // flag 2 on Mailbox is what gives its index row the inverse style.
  return {
      {std::string("\0BULLETINS", 10), 65535, 0, {messageImage("ALL", "SYSOP", "Welcome", "Welcome to the board\r")}},
      {"Art Gallery", 2, 0,
       {messageImage("ALL", "Bob", "Asked for", "", 4 | 8), messageImage("ALL", "Bob", "Summary only", "", 4)}},
      {"General Chat", 1, 0, chat},
      {"Mailbox", 3, 2, {messageImage("JOHN DOE", "Alice", "Hello", "Hi John\r", 2)}},
  };
}

// The position counts from 0 in the order of readingPacket. It is not the area's number, which is
// 1 and names the file 1.DAT.
constexpr int kChat = 2;  // list position of General Chat

// Used both for key lines in scripts and for words in message texts, so line must bring its own
// newline or blank. A count of 0 gives an empty string.
std::string repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// A failure is recorded without ending the test, so the file checks after it still run. The output
// goes into the report because it holds what the reader wrote on both streams.
void expectRan(const ReaderRun& run) { EXPECT_EQ(run.status, 0) << run.output; }

// The text rows the window showed: "x, y, text" lines of a text dump.
std::string dumped(const fs::path& home, const std::string& name) { return readHostFile(home.parent_path() / name); }
// The dump goes beside the home, not into it, to the same path that dumped reads. A dump that was
// never written reads back as empty text, so a search in it fails.
std::string textCommand(const fs::path& home, const std::string& name) {
  return "text " + (home.parent_path() / name).string() + "\n";
}

}  // namespace

// Topic 03 is the one message with its own date, time and status; stepping to Topic 04 then proves
// that the four fields on the right are drawn anew. The texts of the boxes are centred: Message
// Cleaning ON is one character shorter than OFF and so starts 4 pixels further right, at 243 and
// not 239.
TEST(ReadingScreens, TheHeaderShowsItsFieldsInTheirFormats) {
  const fs::path home = homeWith(readingPacket(), kChat, 2);
  const ReaderRun run = runReader(home, "", R"(key m
expect-title Kestrune Reader - Message Viewer
expect 50 8 Block1 General Chat
expect 50 28 Block1 Jane Roe <jane@example.com>
expect 50 48 Block1 ALL
expect 50 68 Block1 Topic 03
expect 410 8 Block1 12/3/1998
expect 410 28 Block1 09:05 pm
expect 410 48 Block1 3 of 12
expect 410 68 Block1 Private
key Right
expect 50 68 Block1 Topic 04
expect 410 8 Block1 0/0/1980
expect 410 28 Block1 12:00 am
expect 410 48 Block1 4 of 12
expect 410 68 Block1 Public
key Tab
expect 243 114 UpButtonText Message Information
expect 85 140 Block1 Kestrel BBS
expect 85 160 Block1 General Chat
expect 85 240 Block1 #4 of 12 messages
expect 85 260 Block1 0/0/1980 at 12:00 am
expect 85 280 Block1 Public Message
expect 85 300 Block1 30 Lines
key Enter
expect 50 68 Block1 Topic 04
key Ctrl+C
expect 239 211 UpButtonText Message Cleaning OFF
wait 600
key Ctrl+C
expect 243 211 UpButtonText Message Cleaning ON
wait 600
expect 50 68 Block1 Topic 04
key q
)");
  expectRan(run);
}

TEST(ReadingScreens, TheTextWindowScrollsByLinesAndPages) {
  const fs::path home = homeWith(readingPacket(), kChat, 2);
  const ReaderRun run = runReader(home, "", "key m\nexpect 50 68 Block1 Topic 03\n" + textCommand(home, "first") +
                                                "key PageDown\n" + textCommand(home, "pagedown") + "key Home\nkey Down\n" +
                                                textCommand(home, "down") + "key Up\nkey End\nkey Down\n" +
                                                textCommand(home, "end") + "key PageUp\n" +
                                                textCommand(home, "pageup") + "key q\n");
  expectRan(run);
  EXPECT_NE(dumped(home, "first").find("0, 93, Line 0\n"), std::string::npos);
  EXPECT_NE(dumped(home, "first").find("0, 397, Line 19\n"), std::string::npos);
  // PgDn on 30 lines from line 0 shows lines 10-29.
  EXPECT_NE(dumped(home, "pagedown").find("0, 93, Line 10\n"), std::string::npos);
  EXPECT_NE(dumped(home, "pagedown").find("0, 397, Line 29\n"), std::string::npos);
  EXPECT_NE(dumped(home, "down").find("0, 93, Line 1\n"), std::string::npos);
  EXPECT_NE(dumped(home, "down").find("0, 397, Line 20\n"), std::string::npos);
  // Down at the last page moves nothing.
  EXPECT_NE(dumped(home, "end").find("0, 93, Line 10\n"), std::string::npos);
  EXPECT_NE(dumped(home, "pageup").find("0, 93, Line 0\n"), std::string::npos);
}

// It starts on the last message of General Chat, so one Right crosses into Mailbox at its first
// message, and Left comes back to the last one. Ctrl+Left leaves an area from whatever message is
// shown and lands on the last message of the area before, hence 2 of 2 in Art Gallery. Left on the
// first message of the first area has nowhere to go and ends in the Systems Menu.
TEST(ReadingScreens, StepsCrossIntoTheNeighbouringAreasWithTheirBox) {
  const fs::path home = homeWith(readingPacket(), kChat, 11);
  const ReaderRun run = runReader(home, "", R"(key m
expect 410 48 Block1 12 of 12
key Right
expect 255 204 UpButtonText Changing to Area
expect 292 225 Shadow2 Mailbox
expect 50 8 Block1 Mailbox
expect 410 48 Block1 1 of 1
wait 1000
key Left
expect 50 8 Block1 General Chat
expect 410 48 Block1 12 of 12
wait 1000
key Ctrl+Left
expect 255 204 UpButtonText Changing to Area
expect 50 8 Block1 Art Gallery
expect 410 48 Block1 2 of 2
wait 1000
key Ctrl+Left
expect 50 8 Block1 BULLETINS
expect 410 48 Block1 1 of 1
wait 1000
key Left
expect-title Kestrune Reader - Systems Menu
key q
)");
  expectRan(run);
}

// Rows are 16 pixels high from y 50, so General Chat at position 2 is at 82, and a click at y 55
// hits the first row. The fixture's messages start unread; opening the viewer on Topic 03 has read
// one, which leaves 11 of 12.
TEST(ReadingScreens, TheAreaIndexRowsShowCountsNamesAndMailAreas) {
  const fs::path home = homeWith(readingPacket(), kChat, 2);
  const ReaderRun run =
      runReader(home, "",
                "key m\nkey Ctrl+Down\nexpect-title Kestrune Reader - Area Index\n"
                "expect 275 24 UpButtonText Kestrel BBS\n" +
                    expectCells(40, 50, "Block1", "    1      1 BULLETINS", 70) +
                    expectCells(40, 66, "Block1", "    2      2 Art Gallery", 70) +
                    expectCells(40, 82, "Block2Inverse", "   12     11 General Chat", 70) +
                    expectCells(40, 98, "Block1Inverse", "    1      1 Mailbox", 70) + expectCells(40, 114, "Block1", "", 70) +
                    // Clicking an empty row does nothing; another row only moves the cursor.
                    "click 100 300\nclick 100 55\n" + expectCells(40, 50, "Block2Inverse", "    1      1 BULLETINS", 70) +
                    expectCells(40, 82, "Block1", "   12     11 General Chat", 70) +
                    // Cancel gives back the area of entry.
                    "key c\nexpect 50 8 Block1 General Chat\nexpect-title Kestrune Reader - Message Viewer\n"
                    "click 535 46\nkey Down\nkey Enter\nexpect 50 8 Block1 Mailbox\nexpect 50 28 Block1 Alice\n"
                    "key Ctrl+Down\nkey Home\nclick 100 55\nclick 100 55\nexpect 50 8 Block1 BULLETINS\nkey q\n");
  expectRan(run);
}

// Thirty areas are nine more than the 21 rows shown, so the last page has position 9 on top and 29
// on the bottom row.
TEST(ReadingScreens, TheAreaListPagesByTwentyOneAndScrollsByOneRow) {
  std::vector<FixtureArea> areas;
  for (int i = 0; i < 30; ++i) {
    const std::string name = std::string("Area ") + static_cast<char>('0' + i / 10) + static_cast<char>('0' + i % 10);
    // Area numbers start at 1 and the file names are their hexadecimal form, so position 29 has
    // number 30 and is stored in 1E.DAT.
    areas.push_back({name, i + 1, 0, {messageImage("ALL", "X", "S", "text\r")}});
  }
  const fs::path home = homeWith(areas);
  // Builds the expect line for one screen row and the area it should hold. The two are separate
  // because the list scrolls: row(0, "Block1", 9) says that position 9 is on top.
  const auto row = [](int r, const char* style, int area) {
    return expectCells(40, 50 + 16 * r, style,
                       // The first area's message has been shown: read.
                       std::string(area == 0 ? "    1        Area " : "    1      1 Area ") +
                           static_cast<char>('0' + area / 10) + static_cast<char>('0' + area % 10),
                       70);
  };
  // Holding the button for 500 ms gives ten steps, one at 185 ms and nine more up to 185 + 9 * 35
  // = 500, so the cursor goes from 2 to 12. Nine Downs then reach 21, one past the bottom row, and
  // the list scrolls by one, putting position 1 on top.
  const ReaderRun run = runReader(home, "",
                                  "key m\nkey Ctrl+Down\n" + row(0, "Block2Inverse", 0) +
                                      // PgDn from position 0: min(29, 41); the first row then shows 9.
                                      "key PageDown\n" + row(20, "Block2Inverse", 29) + row(0, "Block1", 9) +
                                      "key PageUp\n" + row(0, "Block2Inverse", 0) + "key End\n" +
                                      row(20, "Block2Inverse", 29) + "key Up\n" + row(19, "Block2Inverse", 28) +
                                      row(20, "Block1", 29) + "key Home\nkey Up\n" + row(0, "Block2Inverse", 0) +
                                      "key Down\nkey Down\n" + row(2, "Block2Inverse", 2) + row(1, "Block1", 1) +
                                      // The down button held: one step after 185 ms, then one every 35 ms.
                                      "press 340 410\nwait 500\nrelease\n" + row(12, "Block2Inverse", 12) +
                                      row(11, "Block1", 11) + repeat("key Down\n", 9) + row(20, "Block2Inverse", 21) +
                                      row(19, "Block1", 20) + row(0, "Block1", 1) + repeat("key Up\n", 21) +
                                      row(0, "Block2Inverse", 0) + row(1, "Block1", 1) + row(20, "Block1", 20) +
                                      // The right button on it pages.
                                      "press 300 410 right\nrelease\n" + row(0, "Block2Inverse", 0) +
                                      "key Right\nexpect 50 8 Block1 Area 00\nkey q\n");
  expectRan(run);
}

// Opening the viewer on the first entry has read it, so its row has no bullet while the second
// keeps one; moving the index cursor over a row does not count as reading. The first entry also
// starts marked, which is why Ctrl+Space, coming after Space has marked the second, clears both.
TEST(ReadingScreens, TheMessageIndexShowsMarksPositionsAndCrossesAreas) {
  const fs::path home = homeWith(readingPacket(), 1, 0);
  const ReaderRun run = runReader(
      home, "",
      "key m\nkey Ctrl+Up\nexpect-title Kestrune Reader - Message Index\n"
      "expect 40 390 Shadow1 \\x20\\x20\\x202\\x20\\x20Messages\n" +
          expectCells(40, 50, "Block2Inverse", "\x08   1  Asked for", 70) +
          expectCells(40, 66, "Block1", "-   2 \x07Summary only", 70) +
          // Space marks the one entry, Ctrl+Space follows the first entry's mark: all unmarked.
          "key Down\nkey Space\n" + expectCells(40, 66, "Block2Inverse", "\x08   2 \x07Summary only", 70) +
          "key Ctrl+Space\n" + expectCells(40, 50, "Block1", "-   1  Asked for", 70) +
          expectCells(40, 66, "Block2Inverse", "-   2 \x07Summary only", 70) +
          // Up from the first message goes to the last of the area before.
          "key Home\nkey Up\nexpect 255 204 UpButtonText Changing to Area\n"
          "expect 283 24 UpButtonText BULLETINS\n" +
          expectCells(40, 50, "Block2Inverse", "    1 \x07Welcome", 70) + "wait 1000\n" +
          // Down from the last goes back, to the first message.
          "key Down\nexpect 275 24 UpButtonText Art Gallery\n" +
          expectCells(40, 50, "Block2Inverse", "-   1  Asked for", 70) + "wait 1000\n" +
          "key Down\nkey Down\nexpect 271 24 UpButtonText General Chat\n" +
          expectCells(40, 50, "Block2Inverse", "    1 \x07Topic 01", 70) +
          "expect 40 390 Shadow1 \\x20\\x2012\\x20\\x20Messages\nwait 1000\n"
          // Cancel: back to the area and message of entry.
          "key c\nexpect 50 8 Block1 Art Gallery\nexpect 410 48 Block1 1 of 2\n"
          // Left opens the area index; a chosen area is loaded.
          "key Ctrl+Up\nkey Left\nexpect-title Kestrune Reader - Area Index\nkey Down\nkey Enter\n"
          "expect 271 24 UpButtonText General Chat\nkey End\nkey Enter\nexpect 410 48 Block1 12 of 12\nkey q\n");
  expectRan(run);
  // The marks went to the area file: both entries unmarked again.
  const std::string file = readHostFile(home / "WORK" / "2.DAT");
  // Ends the test on a missing or short file, before its bytes are indexed.
  ASSERT_GT(file.size(), 20u);
  EXPECT_EQ(file[4], 4);
  // The first byte serves as the length of the first record, so this is the status byte of the
  // second. The cast keeps a length above 127 from becoming a negative index. A 4 means that the
  // mark bit, 8, is clear.
  EXPECT_EQ(file[4 + static_cast<unsigned char>(file[0])], 4);
}

// Both indexes are left with Escape after the cursor has moved away, so coming back to Topic 03
// shows that the place of entry was restored and not just left alone.
TEST(ReadingScreens, EscapeClosesTheAreaIndexAndTheMessageIndexAsCancelDoes) {
  const fs::path home = homeWith(readingPacket(), kChat, 2);
  const std::string atEntry = "expect-title Kestrune Reader - Message Viewer\nexpect 50 8 Block1 General Chat\n"
                              "expect 50 68 Block1 Topic 03\nexpect 410 48 Block1 3 of 12\n";
  // Both halves run in one session, so the second starts from the place that the first Escape gave
  // back.
  std::string script = "key m\n";
  // The area index, its cursor moved: the area of entry stays.
  script += "key Ctrl+Down\nexpect-title Kestrune Reader - Area Index\nkey Down\nkey Escape\n" + atEntry;
  // The message index, stepped on into the next area: back to the area and
  // message of entry.
  script += "key Ctrl+Up\nexpect-title Kestrune Reader - Message Index\nkey End\nkey Down\n"
            "expect 291 24 UpButtonText Mailbox\nwait 1000\nkey Escape\n" + atEntry + "key q\n";
  expectRan(runReader(home, "", script));
}

// Position 1 is the entry with status 4, unmarked. Space must change the notice on the screen and
// also reach the area file, which is read after the reader has ended.
TEST(ReadingScreens, ASummaryEntryShowsItsNoticeAndSpaceMarksIt) {
  const fs::path home = homeWith(readingPacket(), 1, 1);
  const ReaderRun run = runReader(home, "", R"(key m
expect 176 200 Block1 Message text not available in packet
expect 180 240 Block1 Message is not marked for retrieval
expect 192 280 Block1 Press SPACE BAR to change status
key Space
expect 196 240 Highlight Message is marked for retrieval
key q
)");
  expectRan(run);
  const std::string file = readHostFile(home / "WORK" / "2.DAT");
  // The status of the second record, now 4 | 8 = 12: the mark is added and the bit for the missing
  // text stays.
  EXPECT_EQ(file[4 + static_cast<unsigned char>(file[0])], 4 | 8);
}

TEST(ReadingScreens, LocateHighlightsEveryOccurrenceAndNFindsTheNext) {
  const fs::path home = homeWith(readingPacket(), kChat, 0);
  const ReaderRun run = runReader(home, "", R"(key m
expect 50 68 Block1 Topic 01
key l
expect 164 180 Shadow1 Enter text to locate in current message
type needle
key Enter
expect 16 93 Highlight needle
expect 120 93 Highlight NEEDLE
key n
expect 0 333 Highlight needle
key l
key Enter
expect 0 333 Highlight needle
key l
key Escape
type rOE
key Enter
expect 90 28 Highlight Roe
key Right
key Down
key q
)");
  expectRan(run);
}

// The runs share one home and each starts from the file that the one before left, so their order
// matters.
TEST(ReadingScreens, ExportWritesTheDecodedLinesWithCrLf) {
  const fs::path home = homeWith(readingPacket(), 3, 0);
  // The message ends its line with a lone CR; the file must have CR LF, and a blank line between
  // the header and the text.
  const std::string expected = "Area: Mailbox\r\nFrom: Alice\r\n  To: JOHN DOE\r\nSubj: Hello\r\n\r\nHi John\r\n";
  // Cancelling the selector writes nothing, whatever the file field holds.
  ReaderRun run = runReader(home, "", "key m\nkey e\nexpect 263 54 UpButtonText Export Message\ntype MSG.TXT\n"
                                      "click 400 360\nexpect-title Kestrune Reader - Message Viewer\nkey q\n");
  expectRan(run);
  EXPECT_FALSE(fs::exists(home / "MSG.TXT"));
  run = runReader(home, "", "key m\nkey e\ntype MSG.TXT\nkey Enter\nexpect 50 8 Block1 Mailbox\nkey q\n");
  expectRan(run);
  EXPECT_EQ(readHostFile(home / "MSG.TXT"), expected);
  EXPECT_EQ(optionFields(readHostFile(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT"))[8], "C:\\");
  // "File Exists!": Cancel leaves it, Append adds, Overwrite replaces.
  const char* const exists = "key m\nkey e\ntype MSG.TXT\nkey Enter\nexpect 272 190 Shadow1 File Exists!\n";
  run = runReader(home, "", std::string(exists) + "key c\nkey q\n");
  expectRan(run);
  EXPECT_EQ(readHostFile(home / "MSG.TXT"), expected);
  run = runReader(home, "", std::string(exists) + "key a\nkey q\n");
  expectRan(run);
  EXPECT_EQ(readHostFile(home / "MSG.TXT"), expected + expected);
  // Overwrite comes after Append on purpose: the file is then twice as long, so a write that did
  // not cut it short would leave the second copy behind.
  run = runReader(home, "", std::string(exists) + "key o\nkey q\n");
  expectRan(run);
  EXPECT_EQ(readHostFile(home / "MSG.TXT"), expected);
}

// Without areas, SYSTEM.DAT holds just its header, while the options still point at area 0,
// message 0. Each key must answer with its own prompt, and the Enter after it closes that prompt
// so that the next key reaches the viewer.
TEST(ReadingScreens, AnEmptyPacketAnswersWithTheNoMessagePrompts) {
  const fs::path home = homeWith({});
  const ReaderRun run = runReader(home, "", R"(key m
key l
expect 244 190 Shadow1 No Message in Area?
key Enter
key e
expect 236 190 Shadow1 No Message to Export?
key Enter
key p
expect 240 190 Shadow1 No Message to Print?
key Enter
key Ctrl+Down
expect 232 190 Shadow1 No messages in packet!
key Enter
key Ctrl+Up
expect 220 190 Shadow1 No Messages in this area!
key Enter
key q
)");
  expectRan(run);
}

TEST(ReadingScreens, ColourSequencesLeaveTheWordWrapToTheViewerExportAndFind) {
  // A colour reset, then a line whose last word crosses column 80; an ANSI
  // art box of 80-column rows without line ends.
  const std::string words = repeat("alpha ", 12) + "bravo charlie";
  // One corner, 78 line characters and one corner make exactly 80 columns, so the two rows of the
  // box can be told apart by width alone.
  const std::string boxTop = "\xda" + std::string(78, '\xc4') + "\xbf";
  const std::string boxSide = "\xb3" + std::string(78, ' ') + "\xb3";
  const std::vector<FixtureArea> packet = {
      {"General Chat", 1, 0,
       {messageImage("ALL", "Jane Roe", "Art", "\x1b[36m" + boxTop + boxSide + "\x1b[0m\r"),
        messageImage("ALL", "Jane Roe", "Words", "\x1b[0m" + words + "\r")}},
  };
  // Opens on Words, the second message, so a single Left later reaches Art.
  const fs::path home = homeWith(packet, 0, 1);
  // Twelve times "alpha " is 72 columns and bravo ends at 77; a blank and charlie would reach 85,
  // so the line breaks before charlie. The four bytes of the colour reset must not count: with
  // them bravo would end at 81 and wrap as well.
  const std::string firstLine = repeat("alpha ", 12) + "bravo";
  std::string script = "key m\n" + expectCells(50, 68, "Block1", "Words", 39) + textCommand(home, "words");
  script += "key e\ntype WORDS.TXT\nkey Enter\nexpect 50 8 Block1 General Chat\n";
  script += "key Left\nkey e\ntype ART.TXT\nkey Enter\nexpect 50 8 Block1 General Chat\n";
  // The search word stands on the wrapped second line, and the match is listed by its subject,
  // Words.
  script += "key f\nkey n\ntype charlie\nkey Enter\n" + expectCells(80, 60, "Block2Inverse", "Words", 60);
  expectRan(runReader(home, "", script));
  const std::string shown = dumped(home, "words");
  EXPECT_NE(shown.find("0, 93, " + firstLine + "\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("0, 109, charlie\n"), std::string::npos) << shown;
  const std::string head = "Area: General Chat\r\nFrom: Jane Roe\r\n  To: ALL\r\n";
  // The export has the viewer's line break and neither the colour reset nor the blank at which the
  // line was broken.
  EXPECT_EQ(readHostFile(home / "WORDS.TXT"), head + "Subj: Words\r\n\r\n" + firstLine + "\r\ncharlie\r\n");
  EXPECT_EQ(readHostFile(home / "ART.TXT"), head + "Subj: Art\r\n\r\n" + boxTop + "\r\n" + boxSide + "\r\n");
  // One match: the message of words, its last word found on its own line.
  const std::string findDat = readHostFile(home / "WORK" / "SYSTEMS" / "FIND.DAT");
  // Stops here on a wrong size, because substr throws when its start lies past the end of the
  // string.
  ASSERT_EQ(findDat.size(), 140u);
  EXPECT_EQ(findDat.substr(78, 6), counted("Words"));
}
