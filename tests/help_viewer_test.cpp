// The help viewer as a user meets it: F1 on every main screen of the real
// program, the text it shows, paging, search, marking and printing, the
// screen put back exactly, and the help text that ships beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/png_read.h"
#include "tests/reader_run.h"

using namespace kestrune::test;

namespace {

// The y of the first text row, in pixels. Rows are 16 pixels high, so row 22, the last of the 23,
// starts at 91 + 16 * 22 = 443 and ends at 458. A click at y 459 is therefore just below the text.
constexpr int kTextTop = 91;
constexpr int kRows = 23;

// Spelled and capitalised as the headings are: the search for them ignores case, but the heading
// line found is then compared exactly.
const char* const kTopics[] = {
    "- System Menu", "- Area Index",  "- Message Index", "- Message Viewer", "- Find Menu",
    "- Reply Menu",  "- Reply Editor", "- Quote Menu",   "- Address Book",   "- Tagline Menu",
    "- Options Menu", "- Adjust Interface Colors", "The Help System",
};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The first line at or after from holding the text (any case), or -1.
int lineWith(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  // A from beyond the end skips the loop and gives -1, so callers may pass the line after a page
  // without checking it first. It must not be negative, as it is used as an index.
  for (int i = from; i < static_cast<int>(lines.size()); ++i) {
    if (upper(lines[static_cast<std::size_t>(i)]).find(upper(text)) != std::string::npos) return i;
  }
  return -1;
}

// The top row a search from top leaves on display.
int topAfterSearch(const std::vector<std::string>& lines, const std::string& text, int top) {
  const int last = static_cast<int>(lines.size()) - 1;
  // On the last page there is nothing further to scroll to. The max covers a text shorter than a
  // page: with last at 10 the difference is -12 and the top stays 0.
  if (top >= last - (kRows - 1)) return std::max(0, last - (kRows - 1));
  int i = lineWith(lines, text, top);
  // A search without a match counts as one on the last line, which puts the last page on display.
  if (i < 0) i = last;
  return i > top + kRows - 1 ? std::min(i, last - (kRows - 1)) : top;
}

// Text for an expect line: blanks and backslashes written out.
std::string scripted(const std::string& text) {
  std::string out;
  // For example, "a \b" becomes "a\x20\\b". Written out this way, the blanks that pad a row remain
  // part of the text to compare.
  for (char c : text) out += c == ' ' ? std::string("\\x20") : c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// A whole row of the text area: the text and the blanks after it.
std::string rowExpect(int row, const char* style, const std::string& text) {
  std::string cells = text.substr(0, 80);
  // Padding to all 80 cells makes the check fail if the tail of a longer, earlier line is still on
  // the row. A highlight covers just the words found, so there the text is compared without
  // padding.
  if (std::string(style) != "Highlight") cells.resize(80, ' ');
  return "expect 0 " + std::to_string(kTextTop + 16 * row) + " " + style + " " + scripted(cells) + "\n";
}

// A text without the topic: the search on opening says so.
const std::string kNoTopic = "expect 232 190 Shadow1 No More Matches Found!\nkey Enter\n";

// Ends in the Message Viewer with the sample packet open. The title line makes the script check
// that the load arrived before any keys added after it are sent.
const std::string kLoadSample =
    "key L\ntype SAMPLE.QWK\nkey Enter\nexpect-title Kestrune Reader - Message Viewer\n";

// Each test drives the real program in a directory of its own. Scripts and pictures go into dir_
// and the reader's files into home_ below it, so a test can wipe the home and keep its pictures.
class HelpRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-help");
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ReaderRun run(const std::string& script) { return runReader(home_, "", script); }
  // The help text the reader finds: the shipped one, or one of the user's
  // own in C:\ (which the reader keeps).
  std::vector<std::string> shippedLines() { return textLines(readHostFile(std::string(KESTRUNE_BINARY_DIR) + "/k_reader.txt")); }
  // Binary mode keeps line ends exactly as the test wrote them. The stream is a temporary, closed
  // at the end of the statement, so the file is complete before the reader starts.
  void ownHelpText(const std::string& text) { std::ofstream(home_ / "K_READER.TXT", std::ios::binary) << text; }

  fs::path dir_, home_;
};

// ---------------------------------------------------------------------------
// The shipped text.

TEST(HelpText, ShipsBesideTheProgramWithEveryTopicAsAHeadingInEightyColumns) {
  const std::string source = readHostFile(std::string(KESTRUNE_SOURCE_DIR) + "/config/k_reader.txt");
  const std::string shipped = readHostFile(std::string(KESTRUNE_BINARY_DIR) + "/k_reader.txt");
  ASSERT_FALSE(source.empty());
  // The copy in the build directory must match the source byte for byte, so a stale copy left by
  // an earlier build fails here.
  EXPECT_EQ(shipped, source);
  EXPECT_EQ(source.find('\t'), std::string::npos);
  const std::vector<std::string> lines = textLines(source);
  // The viewer keeps the first thousand lines of a text and drops the rest, so a longer help file
  // would lose its end.
  EXPECT_LE(lines.size(), 1000u);
  // Other tests take a line's index in the file as its row number in the viewer. That holds only
  // while no line is so wide that it gets broken into several rows.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1;
  for (const char* topic : kTopics) {
    // The first place a search finds is the heading itself.
    const int at = lineWith(lines, topic);
    // An assertion rather than an expectation, since at is used as an index on the next line and
    // -1 would read outside the vector.
    ASSERT_GE(at, 0) << topic;
    // The whole line must equal the topic. If running text further up mentioned the topic, the
    // search behind F1 would stop there and not at the heading, and this comparison would fail.
    EXPECT_EQ(lines[static_cast<std::size_t>(at)], topic) << "line " << at + 1;
  }
}

// ---------------------------------------------------------------------------
// F1 on every main screen, and Exit.

TEST_F(HelpRun, FOneOnEachScreenShowsItsTopicAndExitRestoresTheScreenPixelForPixel) {
  // One screen: the end of its window title, the script that gets there from the start, and the
  // heading F1 must light up.
  struct Case {
    const char* screen;
    std::string reach;
    const char* topic;
  };
  const Case cases[] = {
      {"Systems Menu", "", "- System Menu"},
      {"Options Menu", "key O\n", "- Options Menu"},
      {"Find Menu", "key F\n", "- Find Menu"},
      {"Reply Menu", "key R\n", "- Reply Menu"},
      {"Address Book", "key R\nclick 480 375\n", "- Address Book"},
      {"Tagline Manager", "key T\n", "- Tagline Menu"},
      {"Message Viewer", kLoadSample, "- Message Viewer"},
      {"Area Index", kLoadSample + "key Ctrl+Down\n", "- Area Index"},
      {"Message Index", kLoadSample + "key Ctrl+Up\n", "- Message Index"},
      {"Reply Editor", kLoadSample + "key R\nkey N\n", "- Reply Editor"},
      {"Quote Menu", kLoadSample + "key R\nkey N\nclick 600 15\n", "- Quote Menu"},
  };
  const std::vector<std::string> lines = shippedLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    // Every case starts the reader on an empty home, so a packet loaded or a reply begun in one
    // case cannot change the screen of the next.
    fs::remove_all(home_);
    fs::create_directories(home_);
    const std::string title = std::string("Kestrune Reader - ") + c.screen;
    const int at = lineWith(lines, c.topic);
    const int top = topAfterSearch(lines, c.topic, 0);
    const fs::path before = dir_ / "before.png", help = dir_ / "help.png", after = dir_ / "after.png";
    const ReaderRun r = run(c.reach + "expect-title " + title + "\nshot " + before.string() +
                            "\nkey F1\nexpect-title Kestrune Reader - Help Menu\n" +
                            "expect 0 " + std::to_string(kTextTop + 16 * (at - top)) + " Highlight " + c.topic +
                            "\nexpect 484 66 UpButtonText Print\nshot " + help.string() +
                            "\nkey E\nexpect-title " + title + "\nshot " + after.string() + "\n");
    // Stops here when the script failed, because the pictures read below may then not have been
    // taken.
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string shotBefore = readHostFile(before), shotAfter = readHostFile(after);
    Picture picture;
    std::string error;
    // Decoding proves that the last shot is a real picture, so the comparison below cannot pass on
    // two files that are equally empty or broken.
    ASSERT_TRUE(decodePng(shotAfter, picture, error)) << error;
    // Compared as a plain truth value so that a failure prints the message and not the bytes of
    // two PNG files.
    EXPECT_TRUE(shotBefore == shotAfter) << "the screen is not restored";
    // The help picture has to differ from the first one; otherwise equal pictures before and after
    // would prove nothing.
    EXPECT_FALSE(readHostFile(help) == shotBefore);
  }
}

// The waits give a viewer opened by mistake time to appear before the title is checked. At the end
// a single E must lead back to the Options Menu: had the second F1 opened another viewer on top,
// one E would still leave the Help Menu showing.
TEST_F(HelpRun, FOneInsideABoxOrInsideTheViewerOpensNothingMore) {
  // The Options screen's user name box is drawn on page 2: F1 there is not
  // taken; inside the viewer F1 changes nothing.
  const ReaderRun r = run("key O\nclick 100 158\nexpect 120 170 Shadow1 What user name\nkey F1\nwait 300\n"
                          "expect-title Kestrune Reader - Options Menu\nclick 370 265\nkey F1\n"
                          "expect-title Kestrune Reader - Help Menu\nkey F1\nwait 300\n"
                          "expect-title Kestrune Reader - Help Menu\nkey E\n"
                          "expect-title Kestrune Reader - Options Menu\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

// ---------------------------------------------------------------------------
// Paging, search and Next.

TEST_F(HelpRun, PageDownEndHomeAndPageUpTurnThePages) {
  const std::vector<std::string> lines = shippedLines();
  const int last = static_cast<int>(lines.size()) - 1;
  const int top = topAfterSearch(lines, "- System Menu", 0);
  // A page down moves by 23 whole rows with no overlap, but not past the start of the last page.
  // The script then tries both ends: PageDown after End and PageUp after Home must leave the page
  // where it is. The text must have at least 23 lines for last - 22 to be a valid index.
  const int down = std::max(0, std::min(top + kRows, last - (kRows - 1)));
  const ReaderRun r = run("key F1\nexpect-title Kestrune Reader - Help Menu\nkey PageDown\n" +
                          rowExpect(0, "Block1", lines[static_cast<std::size_t>(down)]) + "key End\n" +
                          rowExpect(22, "Block1", lines[static_cast<std::size_t>(last)]) +
                          rowExpect(0, "Block1", lines[static_cast<std::size_t>(last - 22)]) + "key PageDown\n" +
                          rowExpect(22, "Block1", lines[static_cast<std::size_t>(last)]) + "key Home\n" +
                          rowExpect(0, "Block1", lines[0]) + "key PageUp\n" + rowExpect(0, "Block1", lines[0]) +
                          "key Down\n" + rowExpect(0, "Block1", lines[1]) + "key Up\n" +
                          rowExpect(0, "Block1", lines[0]) + "key E\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(HelpRun, FindShowsTheFirstMatchAndNextTheOnesBelowThePage) {
  const std::vector<std::string> lines = shippedLines();
  const std::string wanted = "reply packet";
  const int first = topAfterSearch(lines, wanted, 0);
  const int next = topAfterSearch(lines, wanted, first + kRows);
  // Needs matches on two different pages of the shipped text; otherwise N would have nowhere to go
  // and the test would show nothing.
  ASSERT_NE(first, next);
  // The row is not always 0: a match on the first page, or one held back by the last page, stands
  // lower down.
  const int firstRow = lineWith(lines, wanted, first) - first;
  const int nextRow = lineWith(lines, wanted, next) - next;
  const std::string firstLine = lines[static_cast<std::size_t>(first + firstRow)];
  const std::string nextLine = lines[static_cast<std::size_t>(next + nextRow)];
  // Characters are 8 pixels wide, so a match in column 10 starts at x 80. The words expected are
  // cut from the line itself, since the text may write them with other capitals than those typed.
  const auto highlightAt = [&](int row, const std::string& line) {
    const std::size_t column = upper(line).find(upper(wanted));
    return "expect " + std::to_string(8 * column) + " " + std::to_string(kTextTop + 16 * row) + " Highlight " +
           scripted(line.substr(column, wanted.size())) + "\n";
  };
  const ReaderRun r = run("key F1\nexpect-title Kestrune Reader - Help Menu\nkey F\n"
                          "expect 244 180 Shadow1 Enter Search String\ntype " + wanted + "\nkey Enter\n" +
                          rowExpect(0, "Block1", lines[static_cast<std::size_t>(first)]) +
                          highlightAt(firstRow, firstLine) + "key N\n" +
                          rowExpect(0, "Block1", lines[static_cast<std::size_t>(next)]) +
                          highlightAt(nextRow, nextLine) + "key E\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(HelpRun, ASearchWithoutAMatchSaysSoAndAnEmptyOneClearsTheHighlight) {
  const std::vector<std::string> lines = shippedLines();
  const int last = static_cast<int>(lines.size()) - 1;
  // Where F1 opens the viewer from the Systems Menu. The script needs it at its end, when it
  // leaves the viewer and opens it again: the topic must be lit once more, though the last search
  // cleared the highlight.
  const int top = topAfterSearch(lines, "- System Menu", 0);
  const int at = lineWith(lines, "- System Menu");
  const ReaderRun r = run("key F1\nexpect-title Kestrune Reader - Help Menu\nkey F\ntype no such words\nkey Enter\n"
                          "expect 232 190 Shadow1 No More Matches Found!\nkey Enter\n" +
                          rowExpect(22, "Block1", lines[static_cast<std::size_t>(last)]) +
                          // Help goes to its own part; Find with nothing typed shows line 0, nothing lit.
                          "key H\n" + rowExpect(lineWith(lines, "The Help System") - topAfterSearch(lines, "The Help System", 0),
                                                "Highlight", "The Help System") +
                          "key F\nkey Enter\n" + rowExpect(0, "Block1", lines[0]) + "key Down\n" +
                          "key End\nkey Home\n" + "key E\nkey F1\n" +
                          rowExpect(at - top, "Highlight", "- System Menu") + "key E\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

// ---------------------------------------------------------------------------
// Marking and printing.

TEST_F(HelpRun, CtrlClicksMarkABlockThatStaysInsideTheText) {
  const std::vector<std::string> lines = shippedLines();
  const int last = static_cast<int>(lines.size()) - 1;
  const auto line = [&](int i) { return lines[static_cast<std::size_t>(i)]; };
  // Home: line 0 on top. Ctrl + left on row 5 marks line 5 alone; Ctrl +
  // right on row 2 ends the block before its start: line 2 alone. On the
  // last page a click below the last row (y 459) marks the last line.
  const ReaderRun r = run("key F1\nexpect-title Kestrune Reader - Help Menu\nkey Home\n" +
                          rowExpect(0, "Block1", line(0)) + "click 100 " + std::to_string(kTextTop + 16 * 5 + 3) +
                          " Ctrl\n" + rowExpect(5, "Block2Inverse", line(5)) + rowExpect(4, "Block1", line(4)) +
                          "rclick 100 " + std::to_string(kTextTop + 16 * 2 + 3) + " Ctrl\n" +
                          rowExpect(2, "Block2Inverse", line(2)) + rowExpect(5, "Block1", line(5)) +
                          "rclick 100 " + std::to_string(kTextTop + 16 * 7) + " Ctrl\n" +
                          rowExpect(7, "Block2Inverse", line(7)) + rowExpect(2, "Block2Inverse", line(2)) +
                          "key End\nclick 100 459 Ctrl\n" + rowExpect(22, "Block2Inverse", line(last)) +
                          rowExpect(21, "Block1", line(last - 1)) +
                          // Marked: Print asks which; Enter takes the block, and Escape
                          // leaves the print dialog (the pages: the printing tests).
                          "key P\nexpect 252 180 Shadow1 Print entire text\nkey Enter\nkey Escape\n" +
                          rowExpect(22, "Block2Inverse", line(last)) + "key E\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

// ---------------------------------------------------------------------------
// A help text of the user's own: too long, too wide, missing.

TEST_F(HelpRun, AnOverlongTextKeepsItsFirstThousandLines) {
  std::string text;
  for (int i = 0; i < 1200; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  ownHelpText(text);
  // None of these lines holds the topic F1 looks for, so the message about no match comes first
  // and must be answered with Enter before the viewer takes other keys.
  const ReaderRun r = run("key F1\n" + kNoTopic + "key End\n" +
                          rowExpect(22, "Block1", "LINE 999") + rowExpect(0, "Block1", "LINE 977") +
                          "key Down\n" + rowExpect(22, "Block1", "LINE 999") + "click 100 459 Ctrl\n" +
                          rowExpect(22, "Block2Inverse", "LINE 999") + "key E\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(HelpRun, AWideLineIsBrokenIntoRowsThatFitTheScreen) {
  const std::string letters(100, 'A');
  const std::string words = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen";
  ownHelpText("x\n" + letters + "\n" + words + "\nend\n");
  // 81 letters of which 80 are shown, then the other 19; the words break
  // after their last blank within 80 characters.
  const std::size_t cut = words.rfind(' ', 79) + 1;
  // In words the last blank at or before index 79 is at 71, so cut is 72: row 3 ends with
  // "thirteen " and row 4 starts with "fourteen", whose own blank at index 80 comes too late. All
  // six rows fit on one page, so the row numbers count from the "x" on row 0.
  const ReaderRun r = run("key F1\n" + kNoTopic + rowExpect(1, "Block1", letters.substr(0, 80)) +
                          rowExpect(2, "Block1", letters.substr(0, 19)) +
                          rowExpect(3, "Block1", words.substr(0, cut)) + rowExpect(4, "Block1", words.substr(cut)) +
                          rowExpect(5, "Block1", "end") + "key E\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(HelpRun, WithoutTheFileTheHelpSaysItIsDisabledAndOnlyExitWorks) {
  // A program built without its help text beside it.
  const fs::path bare = dir_ / "bare";
  fs::create_directories(bare);
  // The reader looks for its help text beside its own executable, so a copy alone in a new
  // directory finds none.
  fs::copy_file(KESTRUNE_READER_EXE, bare / "kestrune-reader");
  const fs::path script = dir_ / "missing.krs";
  // Paging, Find and Print are all tried while the text is missing, and the same message must
  // still stand afterwards. Only then does E close the viewer, and the two pictures show that the
  // screen came back unchanged.
  std::ofstream(script) << "shot " << (dir_ / "before.png").string()
                        << "\nkey F1\nexpect-title Kestrune Reader - Help Menu\n"
                           "expect 240 220 Block1 Help System Disabled\n"
                           "expect 228 240 Block1 K_READER.TXT Not Found?\n"
                           "key PageDown\nkey F\nwait 300\nkey End\nkey P\nwait 300\n"
                           "expect 240 220 Block1 Help System Disabled\nkey E\n"
                           "expect-title Kestrune Reader - Systems Menu\nshot "
                        << (dir_ / "after.png").string() << "\n";
  const ReaderRun r = runCommand("env -u DISPLAY KESTRUNE_HOME='" + home_.string() + "' '" +
                                 (bare / "kestrune-reader").string() + "' --headless --script '" + script.string() +
                                 "' 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  // With nothing to link to, the start must not leave a dangling link in the home.
  EXPECT_FALSE(fs::exists(home_ / "K_READER.TXT"));
  EXPECT_TRUE(readHostFile(dir_ / "before.png") == readHostFile(dir_ / "after.png"));
}

TEST_F(HelpRun, EveryStartLinksTheShippedTextAndKeepsAFileOfTheUsers) {
  ASSERT_EQ(run("").status, 0);
  const fs::path link = home_ / "K_READER.TXT";
  // An assertion, because read_symlink throws on anything that is not a link.
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path(KESTRUNE_BINARY_DIR) / "k_reader.txt");
  // A link left by another build is pointed anew; the user's own file stays.
  fs::remove(link);
  // The target does not exist, so this is a dangling link, which a plain test for existence would
  // report as no file at all.
  fs::create_symlink(dir_ / "gone.txt", link);
  ASSERT_EQ(run("").status, 0);
  EXPECT_EQ(fs::read_symlink(link), fs::path(KESTRUNE_BINARY_DIR) / "k_reader.txt");
  // The link has to go before the user's file is written. Opening it for writing would follow it
  // and overwrite the shipped help text in the build directory.
  fs::remove(link);
  ownHelpText("mine\n");
  ASSERT_EQ(run("").status, 0);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(readHostFile(link), "mine\n");
}

}  // namespace
