// The SOUP summary exchange: the summary file read line by line (a table of
// cases), and through the real program a summary packet listed by subject,
// entries marked and the request file inside SUMMARY.ZIP (unpacked with the
// real unzip) byte for byte, stepping across areas, a failing packer and a
// summary an earlier packet left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reading/summary_index.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"

namespace fs = std::filesystem;
using kestrune::SummaryList;
using kestrune::SummaryMarked;
using kestrune::parseSummary;
using kestrune::test::cells;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::promptExpects;
using kestrune::test::ReaderRun;
using kestrune::test::runReader;
using kestrune::test::writtenStatus;
using kestrune::test::zipEntry;
using kestrune::test::zipEntryNames;

namespace {

// Each entry as "area number state text".
std::vector<std::string> described(const SummaryList& list) {
  std::vector<std::string> out;
  for (const auto& e : list.entries) {
    // The state goes out as its number, so the tables read "0 123 1 Lunch" for area 0, entry 123,
    // state 1, text Lunch. An area header is listed as well, with number 0 and state 0.
    out.push_back(std::to_string(e.entryArea) + " " + std::to_string(e.number) + " " +
                  std::to_string(static_cast<int>(e.entryState)) + " " + e.text);
  }
  return out;
}

TEST(SummaryFile, LinesBecomeHeadersAndEntries) {
  // The part that is kept is 2 + 158 = 160 characters, so the cut falls right before TAIL. That
  // rest has a colon of its own: a parser that took it for a new line would add an entry "0 0 1
  // more" and fail the case.
  const std::string overlong = "7:" + std::string(158, 'x') + "TAIL:more";
  struct Case {
    const char* name;
    std::string bytes;
    // In the form described() gives, headers included and in file order.
    std::vector<std::string> entries;
  } cases[] = {
      {"re dropped right after the colon", "*** A\n123:Re: Lunch\n123: RE: Lunch\n",
       {"0 0 0 A", "0 123 1 Lunch", "0 123 1 RE: Lunch"}},
      {"a bare header has an empty name", "***\n1:x\n", {"0 0 0 ", "0 1 1 x"}},
      {"blank lines skipped, CR and CR LF end lines", "  \r*** B \r\n\r\n5: five \r", {"0 0 0 B", "0 5 1 five"}},
      {"no colon: number 0, whole line", "*** C\nplain words\n", {"0 0 0 C", "0 0 1 plain words"}},
      {"numbers: sign, blanks, fraction, overflow", "*** D\n -4:a\n12.9:b\nx:c\n99999999999:d\n-99999999999:e\n",
       {"0 0 0 D", "0 -4 1 a", "0 12 1 b", "0 0 1 c", "0 2147483647 1 d", "0 -2147483648 1 e"}},
      {"entries above the first header have no area", "1:early\n*** E\n2:late",
       {"65535 1 1 early", "0 0 0 E", "0 2 1 late"}},
      // The rest of an overlong line is skipped, not taken as an entry.
      {"an overlong line is cut, its rest skipped", "*** F\n" + overlong + "\n8:next\n",
       {"0 0 0 F", "0 7 1 " + std::string(158, 'x'), "0 8 1 next"}},
      {"the second header is area 1", "*** G\n*** H\n3:h\n", {"0 0 0 G", "1 0 0 H", "1 3 1 h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SummaryList list = parseSummary(c.bytes);
    EXPECT_EQ(described(list), c.entries);
  }
}

TEST(SummaryFile, ViewsSortBySubjectCaseBlindAndRequestsHoldOnlyMarkedEntries) {
  // Headers take a slot in list.entries too, so the indexes used below are 0 none, 1 A, 2 Banana,
  // 3 apple, 4 APPLE PIE, 5 B, 6 C, 7 x and 8 -y.
  SummaryList list = parseSummary("0:none\n*** A\n1:Banana\n2:apple\n3:APPLE PIE\n*** B\n*** C\n4:x\n5:-y\n");
  const kestrune::SummaryView a = kestrune::buildSummaryView(list, 0);
  std::vector<std::string> subjects;
  // A view holds indexes into list.entries and no texts, so it has to be read together with the
  // list it was built from.
  for (const std::int32_t i : a.entries) subjects.push_back(list.entries[static_cast<std::size_t>(i)].text);
  // Plain byte order would give APPLE PIE, Banana, apple. Ignoring case puts apple first, because
  // it is a prefix of APPLE PIE.
  EXPECT_EQ(subjects, (std::vector<std::string>{"apple", "APPLE PIE", "Banana"}));
  EXPECT_EQ(a.areaName, "A");
  // Area 1 is B, a header directly followed by the next header. It gives an empty view, just as an
  // area number past the end does.
  EXPECT_TRUE(kestrune::buildSummaryView(list, 1).entries.empty());
  EXPECT_TRUE(kestrune::buildSummaryView(list, 3).entries.empty());  // no such area

  // Without a mark not even the area headers are written.
  EXPECT_EQ(kestrune::summaryRequestText(list), "");
  list.entries[7].entryState = SummaryMarked;
  list.entries[8].entryState = SummaryMarked;
  // An area is written as a blank line, its header and its marked entries. A and B have none
  // marked, so their headers are left out.
  EXPECT_EQ(kestrune::summaryRequestText(list), "\n*** C\n4:x\n5:-y\n");
  list.entries[2].entryState = SummaryMarked;
  // Banana was marked last and still comes first: the request follows the order of the summary
  // file, not the order of marking.
  EXPECT_EQ(kestrune::summaryRequestText(list), "\n*** A\n1:Banana\n\n*** C\n4:x\n5:-y\n");
}

// 150 characters are more than the 70 a caption shows and the 76 the area box shows, yet with "***
// " in front the header line has 154 and stays below the 160 at which a summary line is cut.
const std::string kLongName = std::string(100, 'L') + std::string(50, 'M');

// Three areas; News out of subject order, one "Re:".
std::string summaryText() {
  // File order is 20, 12, 15 while the list shows First one, Second one, Third, so a test can tell
  // the sorted rows from the file's order. The CR LF ends matter too: the requests checked below
  // have bare LF.
  return "*** News\r\n20:Re: Third\r\n12:First one\r\n15:Second one\r\n\r\n*** comp.misc\r\n3:Apple\r\n*** " + kLongName +
         "\r\n9:Long\r\n";
}

// A row of the list: x 40, 16 pixels apart from y 50, 70 cells.
std::string row(int i, bool cursor, const std::string& text) {
  // Row 2, for example, is expected at y 50 + 32 = 82. The text starts with two characters for the
  // mark, either kMark or two blanks, and an empty text expects a row without an entry.
  return "expect 40 " + std::to_string(50 + 16 * i) + (cursor ? " Block2Inverse " : " Block1 ") + cells(text, 70) + "\n";
}
std::string caption(const std::string& name) {
  // Four pixels per character are half of an 8 pixel cell, which centres the name on x 319: "News"
  // starts at 303 and a name of 70 characters at 39. The name is not shortened here, so a caller
  // passes a long one already cut.
  return "expect " + std::to_string(319 - 4 * static_cast<int>(name.size())) + " 24 UpButtonText " + cells(name, name.size()) +
         "\n";
}
std::string changingTo(const std::string& name) {
  // The name is centred on x 320, one pixel beside the caption's centre: "comp.misc" starts at 320
  // - 36 = 284. As with caption(), a long name has to be cut by the caller.
  return "expect 255 204 UpButtonText Changing to Area\nexpect " + std::to_string(320 - 4 * static_cast<int>(name.size())) +
         " 225 Shadow2 " + cells(name, name.size()) + "\n";
}
// Two characters wide, like the two blanks of an unmarked row, so the subject keeps its column
// when the mark comes or goes.
const std::string kMark = "\x08 ";
const std::string kSummaryTitle = "expect-title Kestrune Reader - Summary Index\n";
const std::string kBackOnSystem = "expect-title Kestrune Reader - Systems Menu\n";
const std::string kWritten = "expect 215 204 UpButtonText Summary request written to\n" + writtenStatus("C:\\SUMMARY.ZIP");

// Fixture for runs of the real program on a home that holds the three-area summary as SUM.ZIP. A
// test may call run() several times: the runs share the home, so a later one finds the files the
// earlier one left.
class SummaryRun : public kestrune::test::PacketLoadTest {
 protected:
  void SetUp() override {
    // The base goes first, because zip() and the home come from it.
    PacketLoadTest::SetUp();
    zip({{"SUMMARY", summaryText()}}, "SUM.ZIP");
  }
  ReaderRun run(const std::string& script) { return runReader(home, "", script); }
  // Reads the SUMMARY member of the archive in the home, so it is of use after a run that sent key
  // O.
  std::string request() { return zipEntry(home / "SUMMARY.ZIP", "SUMMARY"); }
};

TEST_F(SummaryRun, MarkedEntriesOfOneAreaGoIntoSummaryZipByteForByte) {
  // Enter and Space mark, and Right toggles: the first Right takes the mark off Second one and the
  // second puts it back, so both entries are marked when O writes the request. The empty fourth
  // row shows that entries of the other areas are not listed with News.
  const ReaderRun r = run(loadScript("SUM.ZIP") + kSummaryTitle + caption("News") + row(0, true, "  First one") +
                          row(1, false, "  Second one") + row(2, false, "  Third") + row(3, false, "") +
                          // Enter marks and stays on the screen.
                          "key Enter\n" + row(0, true, kMark + "First one") + "key Down\nkey Space\n" +
                          row(1, true, kMark + "Second one") + "key Right\n" + row(1, true, "  Second one") +
                          "key Right\n" + row(1, true, kMark + "Second one") + "key O\n" + kWritten + kBackOnSystem);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(zipEntryNames(home / "SUMMARY.ZIP"), "SUMMARY\n");
  EXPECT_EQ(request(), "\n*** News\n12:First one\n15:Second one\n");
  // The unpacked text stays in WORK beside the archive and has to be the same bytes as the member.
  EXPECT_EQ(hostRead(home / "WORK" / "SUMMARY"), request());
  // What was unpacked from the packet is cleaned up, while the packet itself, checked next, stays
  // in the home.
  EXPECT_TRUE(kestrune::test::hostFileNames(home / "WORK" / "TEMP").empty());
  EXPECT_TRUE(fs::exists(home / "SUM.ZIP"));
}

TEST_F(SummaryRun, NothingMarkedGivesAnEmptyRequest) {
  const ReaderRun r = run(loadScript("SUM.ZIP") + kSummaryTitle + "key O\n" + kWritten + kBackOnSystem);
  ASSERT_EQ(r.status, 0) << r.output;
  // O writes the archive even without a mark. The member's name is checked apart from its text,
  // since an empty text alone says little about whether the member is there.
  EXPECT_EQ(zipEntryNames(home / "SUMMARY.ZIP"), "SUMMARY\n");
  EXPECT_EQ(request(), "");
}

TEST_F(SummaryRun, StepsPastEitherEndMoveToTheNeighbouringAreaWithItsBox) {
  // The box gets 76 characters of the name and starts at 320 - 304 = 16, while the caption gets
  // 70.
  const std::string statusName = kLongName.substr(0, 76);
  // The path is News, comp.misc, the long area and back. Down past an area's end lands on the
  // first entry of the next, and Up past its start lands on the last entry of the one before, here
  // row 2, Third. Apple still shows its mark on the way back, so marks outlive the change of area.
  const ReaderRun r =
      run(loadScript("SUM.ZIP") + kSummaryTitle + "key End\n" + row(2, true, "  Third") + "key Down\n" +
          changingTo("comp.misc") + caption("comp.misc") + row(0, true, "  Apple") + row(1, false, "") +
          // A key that comes while the arrow is held steps on.
          "wait 400\nkey Space\nkey Down\n" + changingTo(statusName) + caption(kLongName.substr(0, 70)) + row(0, true, "  Long") +
          // Past the last entry of the last area nothing changes.
          "wait 400\nkey Down\n" + row(0, true, "  Long") + "key Up\n" + caption("comp.misc") +
          row(0, true, kMark + "Apple") + "wait 400\nkey Up\n" + caption("News") + row(2, true, "  Third") +
          "wait 400\nkey Space\n" +
          "key O\n" + kWritten + kBackOnSystem);
  ASSERT_EQ(r.status, 0) << r.output;
  // Apple was marked before Third, but the areas come out in file order. "Re: Third" is requested
  // as Third, since the prefix was dropped on reading.
  EXPECT_EQ(request(), "\n*** News\n20:Third\n\n*** comp.misc\n3:Apple\n");
}

TEST_F(SummaryRun, AFailingPackerKeepsTheOldArchiveAndSaysSo) {
  ASSERT_EQ(run(kBackOnSystem).status, 0);  // the tools are put in place
  kestrune::test::failingPackers(home);
  // Unpacking still has to work, or the run would never reach the list. With PKUNZIP.EXE named
  // here, only the packing after key O fails.
  kestrune::test::setOptionField(home, 1, "C:\\TOOLS\\PKUNZIP.EXE");  // WINZIP.EXE packs and unpacks
  // A plain text instead of an archive is enough, since the test compares the bytes and never
  // unpacks them.
  hostWrite(home / "SUMMARY.ZIP", "the request sent last time");
  // Two boxes follow each other, first the packer's failure and then what became of the request.
  // Enter closes each, and the run still returns to the Systems Menu.
  const ReaderRun r = run(loadScript("SUM.ZIP") + kSummaryTitle + "key Space\nkey O\n" +
                          promptExpects({"Compression was unsuccessful!"}) + "key Enter\n" +
                          promptExpects({"The summary request could not be packed:", "C:\\SUMMARY.ZIP",
                                         "It is kept as C:\\WORK\\SUMMARY."}) +
                          "key Enter\n" + kBackOnSystem);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(hostRead(home / "SUMMARY.ZIP"), "the request sent last time");
  // The request text is written although the packing fails, so the marks made on the screen are
  // not lost.
  EXPECT_EQ(hostRead(home / "WORK" / "SUMMARY"), "\n*** News\n12:First one\n");
  // No half-made archive may stay behind in the home.
  EXPECT_FALSE(fs::exists(home / "TEMP_REP.ZIP"));
}

TEST_F(SummaryRun, ASummaryAnEarlierPacketLeftIsNotShownAgain) {
  ASSERT_EQ(run(kBackOnSystem).status, 0);
  // No unpacker configured and none to be found: the packet is not unpacked.
  for (const char* name : {"PKUNZIP.EXE", "WINZIP.EXE", "WINZIP32.EXE"}) {
    fs::remove(home / "TOOLS" / name);
    // The names exist but hold no program, so the prompt below also shows that finding a file of
    // the right name is not enough for the reader.
    hostWrite(home / "TOOLS" / name, "no program");
  }
  kestrune::test::setOptionField(home, 1, "C:\\NONE.EXE");
  // Planted where the packet would be unpacked. A reader that looked for SUMMARY without regard to
  // the failed unpacking would open the list with the area Old.
  hostWrite(home / "WORK" / "TEMP" / "SUMMARY", "*** Old\n1:Stale entry\n");
  // Key C turns the search down. The next title expected is the Systems Menu and not the Summary
  // Index, which is how the stale entry would show itself.
  const ReaderRun r = run(loadScript("SUM.ZIP") +
                          promptExpects({"Kestrune Reader was unable to locate:", "WINZIP32.EXE", "WINZIP.EXE",
                                         "PKUNZIP.EXE", "Do you want to locate it yourself?"}) +
                          "key C\n" + kBackOnSystem);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(home / "SUMMARY.ZIP"));
  EXPECT_FALSE(fs::exists(home / "WORK" / "SUMMARY"));
  // The planted file has to go too, or a later packet could still meet it.
  EXPECT_TRUE(kestrune::test::hostFileNames(home / "WORK" / "TEMP").empty());
}

}  // namespace

namespace {

TEST_F(SummaryRun, TheLoadedPacketStaysAsItWas) {
  // A first run leaves SAMPLE.QWK loaded, so that WORK holds a packet's files before the summary
  // comes.
  ASSERT_EQ(run(loadScript("SAMPLE.QWK") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
  const fs::path workDir = home / "WORK";
  std::vector<std::pair<std::string, std::string>> before;
  for (const std::string& file : kestrune::test::hostFileNames(workDir)) before.emplace_back(file, work(file));
  // The final key M opens the Message Viewer again without SAMPLE.QWK being loaded a second time,
  // so the packet has to be usable still and not just present on disk.
  const ReaderRun r = run("key S\n" + loadScript("SUM.ZIP") + kSummaryTitle + "key Space\nkey O\n" + kWritten +
                          kBackOnSystem + "key M\nexpect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::pair<std::string, std::string>> after;
  for (const std::string& file : kestrune::test::hostFileNames(workDir)) {
    // The request text is the one new file a summary may leave in WORK. Any other name, added or
    // missing, makes the lists differ.
    if (file != "SUMMARY") after.emplace_back(file, work(file));
  }
  EXPECT_EQ(after, before);
  EXPECT_TRUE(fs::exists(home / "SAMPLE.QWK"));
}

}  // namespace

namespace {

TEST_F(SummaryRun, AnLhaSummaryIsAnsweredByAnLhaArchiveNamedSummaryZip) {
  packAs({{"SUMMARY", summaryText()}}, "jlha", "SUM.LZH");
  const ReaderRun r = run(loadScript("SUM.LZH") + kSummaryTitle + "key Down\nkey Space\nkey O\n" + kWritten + kBackOnSystem);
  ASSERT_EQ(r.status, 0) << r.output;
  const fs::path out = root / "unpacked";
  // The archive's name stays SUMMARY.ZIP while its format follows the packet that was loaded. That
  // is why it is unpacked with LHA here and request() is not used.
  ASSERT_EQ(kestrune::test::unpackLha(home / "SUMMARY.ZIP", out), 0);
  EXPECT_EQ(hostRead(out / "SUMMARY"), "\n*** News\n15:Second one\n");
}

}  // namespace

namespace {

// The summary is part of loading a packet: F1 opens the System screen's help.
TEST_F(SummaryRun, FOneOpensTheSystemScreensHelpAndExitComesBack) {
  const fs::path dump = root / "help.txt";
  // The script's text line writes the help screen to the dump file for the check below. After key
  // E the list must come back with its mark, and the request must still hold that entry.
  const ReaderRun r = run(loadScript("SUM.ZIP") + kSummaryTitle + "key Space\nkey F1\n" +
                          "expect-title Kestrune Reader - Help Menu\ntext " + dump.string() + "\nkey E\n" +
                          kSummaryTitle + row(0, true, kMark + "First one") + "key O\n" + kWritten + kBackOnSystem);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(request(), "\n*** News\n12:First one\n");
  // The line ends on both sides make this match a whole line of the dump and not a part of a
  // longer one.
  EXPECT_NE(hostRead(dump).find("\n0, 91, - System Menu\n"), std::string::npos) << hostRead(dump);
}

}  // namespace
