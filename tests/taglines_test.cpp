// Taglines through the real program: TAGLINE.DAT after adding, editing,
// deleting, sorting, importing and stealing, byte for byte; the export
// file; Locate; an empty list; a sent reply's random or chosen tagline; and
// each damaged TAGLINE.DAT of tests/fixtures/damaged_taglines/ loaded at
// start. The file formats' readers and the line tests on their own.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/hostcalls.h"
#include "platform/random.h"
#include "taglines/tagline_manager.h"
#include "taglines/tagline_file.h"
#include "tests/reader_home.h"
#include "tests/reply_file.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Builds the bytes by hand instead of through taglineFileImage, so expected files do not depend on
// the code under test. The leading length counts its own four bytes and the length byte as well as
// the text: "Hello" gives 4 + 1 + 5 = 10. The text length must fit in one byte, so texts passed
// here must stay at 255 characters or fewer.
std::string record(const std::string& text) {
  return le32(static_cast<std::int32_t>(text.size() + 5)) + static_cast<char>(text.size()) + text;
}

// Records follow one another with no file header or end mark, so an empty list gives an empty
// image.
std::string taglineFile(const std::vector<std::string>& texts) {
  std::string image;
  for (const std::string& t : texts) image += record(t);
  return image;
}

// Rows count from 0 at the top of the list and lie 16 pixels apart from y 50, so row 2 is looked
// for at y 82. The click positions in the scripts rest on the same sums. An empty text with
// current false is how the tests show that a row past the last entry is blank.
std::string expectRow(int r, const std::string& text, bool current) {
  return expectCells(31, 50 + 16 * r, current ? "Block2Inverse" : "Block1", text, 72);
}

std::string expectCount(int count) { return expectCells(320, 25, "Block1", std::to_string(count), 10); }

// The mark and its blank take two of the 75 cells and an unmarked row has two blanks instead, so
// the text starts at the same place either way and 73 characters of it can be seen.
std::string expectSelectionRow(int r, const std::string& text, bool marked, bool current) {
  return expectCells(20, 50 + 16 * r, current ? "Block2Inverse" : "Block1", std::string(marked ? "\x08 " : "  ") + text,
                     75);
}

// Most scripts begin with this: the key opens the manager, and the title check makes a run fail
// there instead of sending later keys to the wrong window.
const char* const kOpen = "key t\nexpect-title Kestrune Reader - Tagline Manager\n";
const std::string kDeleteQuestion = promptExpects({"Are you sure you want to delete this tagline?"});
// The Add prompt's Steal button, with a packet loaded.
const char* const kSteal = "key a\nclick 220 269\nexpect-title Kestrune Reader - Tagline Manager\n"
                           "expect 175 24 UpButtonText Select\\x20the\\x20taglines\\x20you\\x20wish\\x20to\\x20keep\n";

// Gives the tests a home directory without a packet. Each run starts the reader afresh on that
// home, so what one run leaves in TAGLINE.DAT is what the next run loads.
class TaglineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-taglines");
    home_ = dir_ / "home";
    // The directory has to exist before writeTaglines, because an ofstream creates a file but not
    // the directories above it.
    fs::create_directories(home_ / "WORK" / "SYSTEMS");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path taglinePath() const { return home_ / "WORK" / "SYSTEMS" / "TAGLINE.DAT"; }
  void writeTaglines(const std::vector<std::string>& texts) const {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a run begins.
    std::ofstream(taglinePath(), std::ios::binary) << taglineFile(texts);
  }
  std::string taglines() const { return readHostFile(taglinePath()); }
  ReaderRun run(const std::string& script, const std::string& environment = "") const {
    return runReader(home_, "", script, environment);
  }

  fs::path dir_, home_;
};

}  // namespace

TEST(TaglineFiles, RecordsAreWrittenAsLaidOut) {
  // The explicit length of 10 is needed because the literal holds zero bytes, at the first of
  // which a plain C string would end.
  EXPECT_EQ(taglineFileImage({"Hello"}), std::string("\x0A\0\0\0\x05Hello", 10));
  // A temporary record has a fixed size of 82 bytes: the length byte, 80 bytes for the text and
  // one more zero. "Hello" uses 6 of them, which leaves 76 zeros.
  EXPECT_EQ(tempTagRecord("Hello"), std::string("\x05Hello", 6) + std::string(76, '\0'));
  // Surrounding quote marks are taken off before the length is set, so it is 6 for Quoted and not
  // 8.
  EXPECT_EQ(tempTagRecord("\"Quoted\"").substr(0, 7), "\x06Quoted");
  // A lone quote mark leaves no text at all, so the record is 82 zeros.
  EXPECT_EQ(tempTagRecord("\""), std::string(82, '\0'));
  // 90 characters are cut to 80, which is 0x50 in the length byte, and the last byte of the record
  // stays zero.
  EXPECT_EQ(tempTagRecord(std::string(90, 'x')).substr(0, 82), "\x50" + std::string(80, 'x') + '\0');
}

// Tells the two failures apart: BadLength for a length that contradicts the record, Truncated for
// a record that runs past the end of the bytes. In "text past its record" the length 6 leaves 6 -
// 4 - 1 = 1 character while the length byte claims 5. In the slack case the length 9 covers 4 + 1
// + 2 bytes and two spare ones, which are skipped to reach the next record.
TEST(TaglineFiles, TheWalkEndsAtDamageAndKeepsTheRecordsBefore) {
  // Damage is put after two sound records, so a parser that dropped everything on an error would
  // fail as surely as one that read on. Literals such as "\x03" "abc" are split because a, b and c
  // are hex digits and would otherwise join the escape.
  const std::string good = record("one") + record("two");
  struct Case {
    const char* name;
    std::string image;
    std::vector<std::string> kept;
    ParseStatus status;
  } cases[] = {
      {"sound", good, {"one", "two"}, ParseStatus::Ok},
      {"empty", "", {}, ParseStatus::Ok},
      {"length zero", good + le32(0) + "\x03" "abc", {"one", "two"}, ParseStatus::BadLength},
      {"length four", good + le32(4) + std::string(1, '\0'), {"one", "two"}, ParseStatus::BadLength},
      {"negative length", good + le32(-8) + "\x03" "abc", {"one", "two"}, ParseStatus::BadLength},
      {"text past its record", good + le32(6) + "\x05" "abcde", {"one", "two"}, ParseStatus::BadLength},
      {"record past the file", good + le32(100) + "\x03" "abc", {"one", "two"}, ParseStatus::Truncated},
      {"cut in the header", good + std::string("\x08\0\0", 3), {"one", "two"}, ParseStatus::Truncated},
      // A longer record than its text is walked by its length.
      {"slack after the text", le32(9) + "\x02" "ab" "xx" + record("c"), {"ab", "c"}, ParseStatus::Ok},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so that entries of an earlier case cannot hide a missing one.
    std::vector<std::string> kept;
    const ParseResult result = parseTaglineFile(ByteView(c.image), kept);
    EXPECT_EQ(kept, c.kept) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
  std::vector<std::string> temp;
  const std::string temps = tempTagRecord("a") + tempTagRecord("b");
  EXPECT_TRUE(parseTempTagFile(ByteView(temps), temp).ok());
  EXPECT_EQ(temp, (std::vector<std::string>{"a", "b"}));
  std::string longLength = temps + tempTagRecord("c");
  // Byte 2 * 82 = 164 is the length byte of the third record. 81 is one more than the 80
  // characters a record has room for.
  longLength[2 * 82] = 81;
  EXPECT_EQ(parseTempTagFile(ByteView(longLength), temp).status, ParseStatus::BadLength);
  // temp already held a and b before this parse, so the result also shows that records are not
  // added to what the list held.
  EXPECT_EQ(temp, (std::vector<std::string>{"a", "b"}));
  // Two bytes are left over after two whole records, too few for a third. The joined string is a
  // temporary that lives until the end of the full expression, long enough for the view on it to
  // be parsed.
  EXPECT_EQ(parseTempTagFile(ByteView(temps + "\x01z"), temp).status, ParseStatus::Truncated);
  EXPECT_EQ(temp, (std::vector<std::string>{"a", "b"}));
}

// A message line carries a tagline in three forms: after three dots and a blank, after a second
// star, or after a second 0xFE character. Blanks around the tagline are trimmed, and an empty
// result means that the line has none. "\xFE" "alone" is split because a is a hex digit.
TEST(TaglineFiles, MessageLinesAndImportedLines) {
  struct Case {
    std::string line, tagline;
  } cases[] = {
      {"... A saying", "A saying"},
      {"...  spaced out  ", "spaced out"},
      {"...", ""},
      {"...no blank", ""},
      {"* Joe Reader * The saying ", "The saying"},
      {"* Joe Reader no second star", ""},
      {"*No blank * x", ""},
      {"\xFE Reader \xFE Square saying", "Square saying"},
      {"\xFE" "alone", ""},
      {"Plain text", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(taglineOfLine(c.line), c.tagline) << c.line;
  const std::string longLine(100, 'L');
  // A carriage return on its own ends a line too: in "three\r\r\n" the first one ends "three" and
  // the pair after it ends an empty line. Empty lines are still returned at this stage, the last
  // line needs no line end, and the 100 characters are cut to 80.
  EXPECT_EQ(importedLines("one\r\ntwo\nthree\r\r\n" + longLine + "\nlast"),
            (std::vector<std::string>{"one", "two", "three", "", longLine.substr(0, 80), "last"}));
}

// The blanks typed around Hello are trimmed before it is stored, or the file would have 12 bytes.
// The script writes them as \x20 so that they count as part of the typed text.
TEST_F(TaglineRun, AddingHelloToAMissingFileGivesTenBytes) {
  // No packet is loaded: the prompt offers no Steal.
  const ReaderRun result = run(std::string(kOpen) + expectCount(0) +
                               "key a\nexpect 252 180 Shadow1 Enter\\x20New\\x20Tagline\n"
                               "expect 261 251 UpButtonText OK\nexpect 345 251 UpButtonText Cancel\n"
                               "type \\x20Hello\\x20\nkey Enter\n" +
                               expectRow(0, "Hello", true) + expectCount(1) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(taglines(), std::string("\x0A\0\0\0\x05Hello", 10));
}

// The typed text joins on to "beta", so the prompt opens with the cursor behind the old text.
// After gamma is gone, the click at y 56 falls on row 0, alpha, and the prompt's own Delete
// removes it without the question, which leaves one entry.
TEST_F(TaglineRun, TaglinesAreEditedAndDeleted) {
  writeTaglines({"alpha", "beta", "gamma"});
  const ReaderRun result = run(
      std::string(kOpen) + expectCount(3) + expectRow(0, "alpha", true) + expectRow(2, "gamma", false) +
      // Enter edits the current one; OK keeps the change.
      "key Down\nkey Enter\ntype \\x20two\nkey Enter\n" + expectRow(1, "beta two", true) +
      // Delete asks; OK removes it.
      "key Down\nkey Delete\n" + kDeleteQuestion + "key Enter\n" + expectCount(2) + expectRow(2, "", false) +
      // A click on a row edits it at once; the prompt's Delete removes it.
      "click 100 56\nclick 218 259\n" + expectCount(1) + expectRow(0, "beta two", true) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(taglines(), taglineFile({"beta two"}));
}

TEST_F(TaglineRun, ClosingTheWindowAtTheDeleteQuestionChangesNothing) {
  writeTaglines({"alpha", "beta"});
  const std::string before = taglines();
  // Two ways out of the question are tried: closing the window, which ends the run, and Escape,
  // which returns to the manager so that q is still needed.
  for (const char* ending : {"close\n", "key Escape\nkey q\n"}) {
    const ReaderRun result = run(std::string(kOpen) + "key Delete\n" + kDeleteQuestion + ending);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(taglines(), before) << ending;
  }
  // Nor does closing it in the editing prompt.
  const ReaderRun result = run(std::string(kOpen) + "key Enter\ntype X\nclose\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(taglines(), before);
}

TEST_F(TaglineRun, ALongTaglineShowsItsStartInTheEditFieldAndStaysWholeUnlessChanged) {
  // 200 characters need a length byte above 127, so this also shows that the byte is read as
  // unsigned. The a and b halves would show a cut at the wrong end.
  const std::string longTagline = std::string(100, 'a') + std::string(100, 'b');
  writeTaglines({longTagline});
  ReaderRun result = run(std::string(kOpen) + expectRow(0, longTagline.substr(0, 72), true) +
                         "key Enter\nexpect 22 210 Block1 " + cells(longTagline.substr(0, 74), 74) +
                         "\nkey Enter\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // OK without a change must keep the stored text and not the shorter one in the field, or just
  // looking at a long tagline would cut it.
  EXPECT_EQ(taglines(), taglineFile({longTagline}));
  result = run(std::string(kOpen) + "key Enter\nkey Backspace\nkey Enter\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // Once the text is changed, the field's content replaces the whole entry. Backspace leaves 74
  // characters, so the field had taken in 75 of the 200, and the rest is lost.
  EXPECT_EQ(taglines(), taglineFile({std::string(74, 'a')}));
}

// Six entries become four: ALPHA and Beta go, and the spellings that came first in the file, Alpha
// and beta, stay. zed has to be the current entry at its sorted place, row 3, so the selection
// follows the added text through the sort.
TEST_F(TaglineRun, AnAddSortsAndDropsDuplicatesThatDifferOnlyInCase) {
  writeTaglines({"beta", "Alpha", "ALPHA", "alpha2", "Beta"});
  const ReaderRun result =
      run(std::string(kOpen) + "key a\ntype zed\nkey Enter\n" + expectCount(4) + expectRow(3, "zed", true) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(taglines(), taglineFile({"Alpha", "alpha2", "beta", "zed"}));
}

TEST_F(TaglineRun, ImportedLinesAreOfferedAndTheMarkedOnesKept) {
  const std::string longLine = "A line of the file that runs on and on, well past the eighty characters of a tagline";
  // Guards the test's own data: with 80 characters or fewer the cut would not be tested.
  ASSERT_GT(longLine.size(), 80u);
  std::ofstream(home_ / "TAGS.TXT", std::ios::binary)
      << "First\r\nsecond\n" + longLine + "\r\n\r\n\n\"Quoted one\"\nFIRST\r\nlast";
  // The click at y 82 falls on row (82 - 50) / 16 = 2, "last", and makes it current, so the Down
  // after it reaches row 3. Rows 0, 1 and 3 end up marked, which gives the count of 3. The quote
  // marks are already gone in the list.
  const ReaderRun result = run(
      std::string(kOpen) + "key i\ntype TAGS.TXT\nkey Enter\n" +
      // Sorted, the empty lines and the second FIRST dropped, the long
      // line's first 80 characters only.
      expectSelectionRow(0, longLine.substr(0, 73), false, true) + expectSelectionRow(1, "First", false, false) +
      expectSelectionRow(2, "last", false, false) + expectSelectionRow(3, "Quoted one", false, false) +
      expectSelectionRow(4, "second", false, false) + expectSelectionRow(5, "", false, false) +
      // Marked by Space, Enter, a click (twice: unmarked again) and Right.
      "key Space\nkey Down\nkey Enter\nclick 100 82\nclick 100 82\nkey Down\nkey Right\n" +
      expectSelectionRow(0, longLine.substr(0, 73), true, false) + expectSelectionRow(1, "First", true, false) +
      expectSelectionRow(2, "last", false, false) + expectSelectionRow(3, "Quoted one", true, true) +
      "key s\n" + expectCount(3) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // The row shows 73 characters of the long line, but all 80 that were kept reach the file.
  EXPECT_EQ(taglines(), taglineFile({longLine.substr(0, 80), "First", "Quoted one"}));
  // The file of offered lines is for the selection alone and must be gone once that ends.
  EXPECT_FALSE(fs::exists(home_ / "WORK" / "SYSTEMS" / "TEMPTAG.DAT"));
  // All, then None, then Save adds nothing; Cancel after All adds nothing.
  for (const char* ending : {"key a\nkey n\nkey s\n", "key a\nkey c\n"}) {
    // These runs start from the three saved entries, so a wrongly added line would show both in
    // the count and in the bytes.
    const ReaderRun again = run(std::string(kOpen) + "key i\ntype TAGS.TXT\nkey Enter\n" + ending + expectCount(3) + "key q\n");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(taglines(), taglineFile({longLine.substr(0, 80), "First", "Quoted one"})) << ending;
  }
}

TEST_F(TaglineRun, TheExportWritesEveryTaglineWithCrLfAndAppendsOrOverwrites) {
  writeTaglines({"one", "two"});
  // The name is given without a directory and the file is looked for in the home. The first run
  // finds no such file and so meets no question; the later ones add it to the script.
  const std::string exportRun = std::string(kOpen) + "key e\ntype OUT.TXT\nkey Enter\n";
  ReaderRun result = run(exportRun + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "OUT.TXT"), "one\r\ntwo\r\n");
  const std::string exists = promptExpects({"File Already Exists!"});
  // Append, then Enter overwrites, then Cancel leaves it.
  result = run(exportRun + exists + "click 220 259\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "OUT.TXT"), "one\r\ntwo\r\none\r\ntwo\r\n");
  result = run(exportRun + exists + "key Enter\nkey q\n");
  // The file held four lines before this run, so two lines show that the old content was cleared
  // and not just written over from the start.
  EXPECT_EQ(readHostFile(home_ / "OUT.TXT"), "one\r\ntwo\r\n");
  // Content that no export could produce, so that an export made in spite of Cancel would be seen.
  std::ofstream(home_ / "OUT.TXT", std::ios::binary) << "kept";
  result = run(exportRun + exists + "click 420 259\nkey q\n");
  EXPECT_EQ(readHostFile(home_ / "OUT.TXT"), "kept");
}

// The search ignores case and matches inside a text. A new text may match the current entry
// itself, row 0 here, while n begins behind it and goes to row 2. It does not wrap round: the next
// n reports no match and leaves row 2 current.
TEST_F(TaglineRun, LocateAndNFindTheNextMatch) {
  writeTaglines({"Apple pie", "banana", "an APPLE tart", "cherry"});
  const ReaderRun result = run(std::string(kOpen) + "key l\ntype apple\nkey Enter\n" + expectRow(0, "Apple pie", true) +
                               "key n\n" + expectRow(2, "an APPLE tart", true) + "key n\n" +
                               promptExpects({"No More Matches"}) + "key Enter\n" +
                               expectRow(2, "an APPLE tart", true) +
                               // Next from the prompt, the text unchanged: from the current one on.
                               "key Home\nkey l\nkey Enter\n" + expectRow(2, "an APPLE tart", true) +
                               // A text of blanks does nothing.
                               "key l\nkey End\ntype \\x20\nclick 320 259\n" + expectRow(2, "an APPLE tart", true) +
                               "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
}

// With no entries there is no row to move to, edit or delete, and a key that used the current
// index unchecked would fail here. An added empty text is not stored, so the file is not even
// created.
TEST_F(TaglineRun, AnEmptyListTakesEveryKeyAndClickWithoutAnEntry) {
  const ReaderRun result = run(std::string(kOpen) +
                               "key End\nkey Home\nkey Delete\nkey Enter\nkey Right\nkey PageDown\nkey Up\nkey Down\n"
                               "click 100 56\nclick 100 300\nkey n\n" + expectCount(0) + expectRow(0, "", false) +
                               "key a\nkey Enter\n" + expectCount(0) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(taglinePath()));
}

TEST_F(TaglineRun, AFileThatCannotBeReadIsNeverReplaced) {
  // Too large to be read into memory; sparse, so it costs no disk.
  { std::ofstream(taglinePath(), std::ios::binary) << record("kept"); }
  // 3 GiB is 3 221 225 472 bytes, more than a signed 32-bit size can hold.
  const std::uintmax_t size = 3ull << 30;
  fs::resize_file(taglinePath(), size);
  const std::string unreadable =
      promptExpects({"The taglines could not be read!", "C:\\WORK\\SYSTEMS\\TAGLINE.DAT", "It is left as it is."});
  // The warning is expected twice: when the manager loads the file, and when the added tagline
  // would be saved. The list shows 0 after the load, so saving it would wipe out the taglines on
  // disk.
  const ReaderRun result = run(std::string("key t\n") + unreadable + "key Enter\n" + expectCount(0) +
                               "key a\ntype New\nkey Enter\n" + unreadable + "key Enter\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(fs::file_size(taglinePath()), size);
  std::ifstream in(taglinePath(), std::ios::binary);
  // Nine bytes are the whole record of "kept", 4 + 1 + 4. Reading just these spares the test from
  // loading the 3 GiB itself.
  std::string start(9, '\0');
  in.read(start.data(), 9);
  EXPECT_EQ(start, record("kept"));
}

TEST_F(TaglineRun, AFileOfMoreTaglinesThanTheListHoldsIsShownButNeverReplaced) {
  std::string image;
  // The loop runs up to and including kMaxTaglines, which makes one record more than the list
  // holds.
  for (std::int32_t i = 0; i <= kMaxTaglines; ++i) image += record("t" + std::to_string(i));
  std::ofstream(taglinePath(), std::ios::binary) << image;
  const std::string unreadable =
      promptExpects({"The taglines could not be read!", "C:\\WORK\\SYSTEMS\\TAGLINE.DAT", "It is left as it is."});
  // The list shows the entries that fit, but saving them would lose the one that did not. So the
  // delete is confirmed and then the write is refused, with the same warning as at the load.
  const ReaderRun result = run(std::string("key t\n") + unreadable + "key Enter\n" + expectCount(kMaxTaglines) +
                               expectRow(0, "t0", true) + "key Delete\n" + kDeleteQuestion + "key Enter\n" +
                               unreadable + "key Enter\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(taglines(), image);
}

TEST_F(TaglineRun, MarkedTaglinesThatAFullListCannotTakeAreSaid) {
  std::string image;
  // Exactly kMaxTaglines records this time: the file loads without a warning, and there is no room
  // for even one more.
  for (std::int32_t i = 0; i < kMaxTaglines; ++i) image += record("t" + std::to_string(i));
  std::ofstream(taglinePath(), std::ios::binary) << image;
  std::ofstream(home_ / "TAGS.TXT", std::ios::binary) << "new one\nnew two\n";
  const ReaderRun result = run(std::string(kOpen) + expectCount(kMaxTaglines) +
                               "key i\ntype TAGS.TXT\nkey Enter\nkey a\nkey s\n" +
                               promptExpects({"The tagline list is full!", "2 marked taglines were not added."}) +
                               "key Enter\n" + expectCount(kMaxTaglines) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(taglines(), image);
}

// Unlike a file that cannot be read or holds too many entries, a damaged one is replaced at the
// next change, and the damaged part is then left out.
TEST(TaglineFixtures, EachDamagedFileKeepsTheRecordsBeforeTheDamage) {
  const fs::path fixtures = fs::path(KESTRUNE_SOURCE_DIR) / "tests" / "fixtures" / "damaged_taglines";
  struct Case {
    const char* name;
    std::vector<std::string> kept;
  } cases[] = {
      {"length_zero", {"First saying", "Second saying"}},
      {"text_past_record", {"First saying"}},
      {"record_past_file", {"First saying", "Second saying"}},
      {"cut_in_header", {"First saying", "Second saying"}},
      {"huge_length", {"First saying"}},
  };
  std::size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    (void)entry;
    ++seen;
  }
  // Ties the table to the directory: a fixture added without a case here, or a case without its
  // fixture, fails the test.
  EXPECT_EQ(seen, std::size(cases));
  for (const Case& c : cases) {
    const fs::path home = freshTestDirectory(std::string("kr-tagfix-") + c.name) / "home";
    fs::create_directories(home / "WORK" / "SYSTEMS");
    const fs::path file = home / "WORK" / "SYSTEMS" / "TAGLINE.DAT";
    fs::copy_file(fixtures / c.name / "TAGLINE.DAT", file);
    std::string script = std::string(kOpen) + expectCount(static_cast<int>(c.kept.size()));
    for (std::size_t i = 0; i < c.kept.size(); ++i) script += expectRow(static_cast<int>(i), c.kept[i], i == 0);
    // The row behind the last kept entry must be blank, so no half-read record is shown.
    script += expectRow(static_cast<int>(c.kept.size()), "", false) + "key q\n";
    ReaderRun run = runReader(home, "", script);
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    // Looking changes nothing.
    EXPECT_EQ(readHostFile(file), readHostFile(fixtures / c.name / "TAGLINE.DAT")) << c.name;
    // A change writes the sound records and the new one.
    run = runReader(home, "", std::string(kOpen) + "key a\ntype Zebra\nkey Enter\nkey q\n");
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    std::vector<std::string> expected = c.kept;
    // Adding sorts the list, and Zebra comes after both sayings, so the end is its right place.
    expected.push_back("Zebra");
    EXPECT_EQ(readHostFile(file), taglineFile(expected)) << c.name;
    fs::remove_all(home.parent_path());
  }
}

namespace {

std::string stealMessage(const std::string& text) { return messageImage("All", "Bob", "Sayings", text); }

}  // namespace

// Five taglines are offered from two areas. "...no" has no blank after the dots, the lone quote
// mark leaves an empty text, and "Saying one" and "saying ONE" count as the same, the latter being
// the one that stays. Down and Space mark row 1, End and Space mark row 4, so two are saved.
TEST(TaglineSteal, TaglinesOfEveryAreaAreOfferedAndTheMarkedOnesKept) {
  const fs::path home = homeWith(
      {{"General", 0, 0,
        {stealMessage("Hello\r... Saying one\r* Joe Reader * Saying two  \r...no\r"),
         stealMessage("\xFEJoe\xFE Saying three\r... \"Quoted\"\r... saying ONE\r... \"\r")}},
       {"Other", 1, 0, {stealMessage("Text\r... Fourth\r")}}},
      0, 1);
  const ReaderRun result = runReader(
      home, "",
      std::string(kOpen) + kSteal + expectSelectionRow(0, "Fourth", false, true) +
          expectSelectionRow(1, "Quoted", false, false) + expectSelectionRow(2, "saying ONE", false, false) +
          expectSelectionRow(3, "Saying three", false, false) + expectSelectionRow(4, "Saying two", false, false) +
          expectSelectionRow(5, "", false, false) + "key Down\nkey Space\nkey End\nkey Space\nkey s\n" +
          expectCount(2) + expectRow(0, "Quoted", false) + expectRow(1, "Saying two", true) +
          "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home / "WORK" / "SYSTEMS" / "TAGLINE.DAT"), taglineFile({"Quoted", "Saying two"}));
  EXPECT_FALSE(fs::exists(home / "WORK" / "SYSTEMS" / "TEMPTAG.DAT"));
  // The reading position is where it was.
  const std::vector<std::string> options = optionFields(readHostFile(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT"));
  ASSERT_EQ(options.size(), 15u);
  // The search goes through both areas, yet these fields still hold 0 and 1, the same values as
  // the last two arguments given to homeWith.
  EXPECT_EQ(options[12], "0");
  EXPECT_EQ(options[13], "1");
  fs::remove_all(home.parent_path());
}

TEST(TaglineSteal, APacketWithoutTaglinesSaysSoAndAHugeOneEndsWithWhatFits) {
  const fs::path plain = homeWith({{"General", 0, 0, {stealMessage("Nothing here\r...\r")}}});
  ReaderRun result = runReader(plain, "", std::string(kOpen) + "key a\nclick 220 269\n" +
                                              promptExpects({"No Taglines Were Found?"}) + "key Enter\n" +
                                              expectCount(0) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(plain / "WORK" / "SYSTEMS" / "TAGLINE.DAT"));

  // 100 000 lines that each hold a tagline, in messages of 2 000 lines.
  std::vector<std::string> messages;
  for (int m = 0; m < 50; ++m) {
    std::string text;
    // m * 2000 + line numbers the sayings from 0 to 99 999 without a repeat, so none is dropped as
    // a duplicate.
    for (int line = 0; line < 2000; ++line) text += "... Saying " + std::to_string(m * 2000 + line) + "\r";
    messages.push_back(stealMessage(text));
  }
  const fs::path huge = homeWith({{"General", 0, 0, messages}});
  result = runReader(huge, "", std::string(kOpen) + "key a\nclick 220 269\n" +
                                   promptExpects({"More taglines were found than the list holds!",
                                                  "The first " + std::to_string(kMaxFoundTaglines) + " are offered."}) +
                                   "key Enter\nkey End\nkey Space\nkey s\n" + expectCount(1) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // End goes to the last entry in text order, where 9999 comes after 10000 because 9 is greater
  // than 1. This holds while kMaxFoundTaglines lies between 10 000 and 99 990; with a higher limit
  // "Saying 99990" would be offered too and sort behind it.
  EXPECT_EQ(readHostFile(huge / "WORK" / "SYSTEMS" / "TAGLINE.DAT"), taglineFile({"Saying 9999"}));
  fs::remove_all(plain.parent_path());
  fs::remove_all(huge.parent_path());
}

namespace {

// A packet of one message; the user replies to it, types a line and sends.
class TaglineReply : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = homeWith({{"General", 0, 0, {messageImage("Joe User", "Bob Smith", "Meeting", "See you there?\r")}}});
    std::ofstream(home_ / "WORK" / "SYSTEMS" / "TAGLINE.DAT", std::ios::binary)
        << taglineFile({"Tag zero", "Tag one", "Tag two", "Tag three", "Tag four"});
  }
  void TearDown() override { fs::remove_all(home_.parent_path()); }

  // Sets option field 10, which decides how the tagline is chosen, before the reader starts.
  // afterSend is played between the click that sends and the return to the Reply Menu, so it has
  // to close whatever window the choice opens.
  ReaderRun send(const std::string& selection, const std::string& afterSend, const std::string& environment = "") {
    setOptionField(home_, 10, selection);
    return runReader(home_, "",
                     "key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\ntype Some text\nclick 520 75\n" +
                         afterSend + "expect-title Kestrune Reader - Reply Menu\nkey q\nkey Enter\n",
                     environment);
  }
  std::string replyText() const {
    const std::vector<ParsedReply> stored = parseReplies(readHostFile(home_ / "WORK" / "REPLY.DAT"));
    // With any other number of replies the returned text matches no expected one and shows the
    // number in the failure message. Tests that send more than once therefore remove REPLY.DAT in
    // between.
    return stored.size() == 1 ? stored[0].text : "(" + std::to_string(stored.size()) + " replies)";
  }

  fs::path home_;
};

// Must keep the order of the file written in SetUp, since the tests use a row or a random pick as
// the index here.
const char* const kTags[] = {"Tag zero", "Tag one", "Tag two", "Tag three", "Tag four"};

}  // namespace

TEST_F(TaglineReply, RandomAddsOneOfTheTaglines) {
  platform::setRandomSeed(4242);
  // Repeats the reader's choice in the test process: both start from seed 4242 and take the first
  // number drawn, times the 5 taglines, rounded down. A draw of 0.5 would give 2, "Tag two". If
  // the reader drew another number before this one, the two would part.
  const auto picked = static_cast<std::size_t>(std::floor(platform::randomUnit() * 5));
  const ReaderRun result = send("Random", "", "KESTRUNE_RANDOM=4242");
  ASSERT_EQ(result.status, 0) << result.output;
  // The tagline goes after an empty line, begins with three dots and a blank, and ends with a
  // carriage return.
  EXPECT_EQ(replyText(), std::string("Some text\r\r... ") + kTags[picked] + "\r");
}

TEST_F(TaglineReply, ManualOpensTheManagerToChooseOne) {
  const std::string choosing = "expect-title Kestrune Reader - Tagline Manager\n"
                               "expect 213 366 UpButtonText andom\nexpect 393 366 UpButtonText ancel\n" +
                               expectRow(0, "Tag zero", true);
  ReaderRun result = send("Manual", choosing + "key Down\nkey Down\nkey Enter\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replyText(), "Some text\r\r... Tag two\r");
  fs::remove(home_ / "WORK" / "REPLY.DAT");
  // A click chooses at once; Cancel adds none.
  result = send("Manual", choosing + "click 100 100\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replyText(), "Some text\r\r... Tag three\r");
  fs::remove(home_ / "WORK" / "REPLY.DAT");
  result = send("Manual", choosing + "click 410 375\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // Cancel still sends the reply, but without the empty line and the return that come with a
  // tagline.
  EXPECT_EQ(replyText(), "Some text");
  fs::remove(home_ / "WORK" / "REPLY.DAT");
  // Random in the manager picks the one the random source gives.
  platform::setRandomSeed(99);
  const auto picked = static_cast<std::size_t>(std::floor(platform::randomUnit() * 5));
  // Random just makes the picked row current and leaves the manager open; the Enter after it makes
  // the choice.
  result = send("Manual", choosing + "click 230 375\n" + expectRow(static_cast<int>(picked), kTags[picked], true) +
                              "key Enter\n", "KESTRUNE_RANDOM=99");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replyText(), std::string("Some text\r\r... ") + kTags[picked] + "\r");
}

TEST_F(TaglineReply, WithoutTaglinesNoneIsAddedAndChoosingFindsNothingToChoose) {
  fs::remove(home_ / "WORK" / "SYSTEMS" / "TAGLINE.DAT");
  ReaderRun result = send("Random", "");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replyText(), "Some text");
  fs::remove(home_ / "WORK" / "REPLY.DAT");
  // The manager opens even with nothing to show. Random, Enter, End and a click on a row must
  // leave it open, because the Escape that follows is what closes it and lets the reply go out.
  result = send("Manual", "expect-title Kestrune Reader - Tagline Manager\nclick 230 375\nkey Enter\nkey End\n"
                          "click 100 56\nkey Escape\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replyText(), "Some text");
}

namespace {

// Calls the tagline functions inside the test process instead of starting the reader, since a host
// call can be replaced only there.
class TaglineSaves : public ReaderHomeTest {
 protected:
  TaglineSaves() : ReaderHomeTest("kr-tagsave") {}
  void SetUp() override {
    ReaderHomeTest::SetUp();
    resetDirectories();
  }
  void TearDown() override {
    // The host calls and taglineList are shared by the whole process. Resetting them here, which
    // also happens after a failed ASSERT, keeps a failing pwrite or a filled list from reaching
    // other tests.
    platform::hostCalls() = platform::realHostCalls();
    taglineList = TaglineList{};
    ReaderHomeTest::TearDown();
  }
  fs::path file() const { return home_ / "WORK" / "SYSTEMS" / "TAGLINE.DAT"; }
};

}  // namespace

TEST_F(TaglineSaves, AWriteThatFailsLeavesTheFileWholeAndIsReported) {
  std::ofstream(file(), std::ios::binary) << taglineFile({"beta", "alpha"});
  const std::string before = readHostFile(file());
  ASSERT_TRUE(loadTaglines());
  // Stands in for a full disk: every write fails with ENOSPC. Adding, sorting and saving each
  // report false, so the first two write the file themselves.
  platform::hostCalls().pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  EXPECT_FALSE(addTagline("gamma"));
  EXPECT_FALSE(sortTaglines());
  EXPECT_FALSE(saveTaglines());
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_EQ(readHostFile(file()), before);
  // Once the disk takes it, the whole list is written.
  ASSERT_TRUE(loadTaglines());
  EXPECT_EQ(taglineList.texts, (std::vector<std::string>{"beta", "alpha"}));
  EXPECT_TRUE(addTagline("gamma"));
  EXPECT_TRUE(sortTaglines());
  EXPECT_EQ(readHostFile(file()), taglineFile({"alpha", "beta", "gamma"}));
  // Sorting moves the entries, and the current index has to follow the added text to its place, 2.
  EXPECT_EQ(taglineText(taglineList.current), "gamma");
  EXPECT_EQ(taglineText(-1), "");
  // With three entries the last index is 2, so 3 is the first one past the end. It gives an empty
  // text, as -1 does.
  EXPECT_EQ(taglineText(3), "");
}
