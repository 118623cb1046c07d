// Find through the real program, on loaded packets made for the tests: a
// search across areas with its count and rows, FIND.DAT byte for byte,
// opening a result in the viewer, the list after a restart, a new packet
// clearing it, a search stopped by a key press, no results, and damaged
// FIND.DAT files (one fixture each in tests/fixtures/find/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packets/qwk/sample_packet.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"

using namespace kestrune::test;

namespace {

std::string numberedLines(const std::string& prefix, int count) {
  std::string text;
  for (int n = 0; n < count; ++n) text += prefix + std::to_string(n) + "\r";
  return text;
}

// Topic 01 holds the word in line 25 of 40; Topic 02 only in its author;
// Cleaned only in an Internet header block that cleaning removes; Tabbed
// after a tab; Coloured split by a colour change. The Art Gallery's summary
// entries match on their header only.
std::vector<std::string> chatMessages() {
  std::string topic1 = numberedLines("Line ", 25) + "find the Needle here\r" + numberedLines("Tail ", 14);
  return {
      messageImage("ALL", "Jane Roe", "Topic 01", topic1),
      messageImage("ALL", "Needle Nose", "Topic 02", "nothing to see\r"),
      messageImage("ALL", "Jane Roe", "Topic 03", "no match at all\r"),
      messageImage("ALL", "Jane Roe", "Cleaned", "Path: a!b\rFrom: x@y\rX-Needle: header\r\rbody text\r"),
      messageImage("ALL", "Jane Roe", "Tabbed", "col\tneedle\r"),
      messageImage("ALL", "Jane Roe", "Coloured", "nee\x1b[31mdle\r"),
  };
}

std::vector<FixtureArea> findPacket() {
  return {
      {std::string("\0BULLETINS", 10), 65535, 0, {messageImage("ALL", "SYSOP", "Welcome", "Welcome to the board\r")}},
      {"Art Gallery", 2, 0,
       {messageImage("ALL", "Bob", "Summary only", "the needle is in the summary\r", 4),
        messageImage("ALL", "Bob", "Needle wanted", "", 4)}},
      {"General Chat", 1, 0, chatMessages()},
      {"Mailbox", 3, 2, {messageImage("JOHN DOE", "Alice", "Hello", "a NEEDLE in the mail\r", 2)}},
  };
}

std::int32_t offsetOf(const std::vector<std::string>& records, std::size_t index) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index; ++i) offset += records[i].size();
  return static_cast<std::int32_t>(offset);
}

std::string block(const std::string& bytes) {
  std::string out = bytes;
  out.resize(70, '\0');
  return out;
}

std::string resultBlock(std::int32_t area, std::int32_t offset, const std::string& subject) {
  return block(le32(area) + le32(offset) + counted(subject));
}

// The results of "needle" in findPacket, in area order and, within an area,
// in the order the list shows its messages (by subject).
std::string needleFindDat() {
  const std::vector<std::string> chat = chatMessages();
  const std::vector<FixtureArea> packet = findPacket();
  return block(counted("NEEDLE")) + resultBlock(1, offsetOf(packet[1].messages, 1), "Needle wanted") +
         resultBlock(2, offsetOf(chat, 5), "Coloured") + resultBlock(2, offsetOf(chat, 4), "Tabbed") +
         resultBlock(2, offsetOf(chat, 0), "Topic 01") + resultBlock(2, offsetOf(chat, 1), "Topic 02") +
         resultBlock(3, 0, "Hello");
}

const std::vector<std::string> kNeedleRows = {"Needle wanted", "Coloured", "Tabbed", "Topic 01", "Topic 02", "Hello"};

// Expect lines for the 18 rows: the subjects given, the cursor on one, the
// rest of the rows empty.
std::string rowExpects(const std::vector<std::string>& subjects, std::size_t cursor) {
  std::string script;
  for (std::size_t r = 0; r < 18; ++r) {
    const std::string text = r < subjects.size() ? subjects[r] : std::string();
    script += expectCells(80, 60 + 16 * static_cast<int>(r), r == cursor && r < subjects.size() ? "Block2Inverse" : "Block1",
                          text, 60);
  }
  return script;
}

// The count as text at the start of its five cells.
std::string countExpect(int count) { return expectCells(520, 370, "Block1", std::to_string(count), 5); }

std::string searchFor(const std::string& text) { return "key f\nkey n\ntype " + text + "\nkey Enter\n"; }

fs::path findDat(const fs::path& home) { return home / "WORK" / "SYSTEMS" / "FIND.DAT"; }

void expectRan(const ReaderRun& run) { EXPECT_EQ(run.status, 0) << run.output; }

}  // namespace

TEST(FindScreen, ASearchListsTheMatchesOfEveryAreaAndOpensOneHighlighted) {
  const fs::path home = homeWith(findPacket(), 2, 2);
  std::string script = searchFor("needle");
  script += countExpect(6) + expectCells(200, 35, "Block1", "NEEDLE", 45) + rowExpects(kNeedleRows, 0);
  script += "key Down\nkey Down\nkey Down\n" + rowExpects(kNeedleRows, 3);
  script += "key Enter\nexpect-title Kestrune Reader - Message Viewer\n";
  script += expectCells(50, 68, "Block1", "Topic 01", 39) + expectCells(410, 48, "Block1", "4 of 6", 10);
  // Line 25 of 40 in view: the last page starts at line 20, so it is row 5.
  script += "expect 72 173 Highlight Needle\ntext " + (home.parent_path() / "viewer.txt").string() + "\n";
  expectRan(runReader(home, "", script));
  const std::string shown = readHostFile(home.parent_path() / "viewer.txt");
  EXPECT_NE(shown.find("0, 93, Line 20\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("0, 173, find the"), std::string::npos) << shown;
  EXPECT_EQ(readHostFile(findDat(home)), needleFindDat());

  // After a restart the list is still there, with the cursor on its first row.
  std::string again = "key f\nexpect-title Kestrune Reader - Find Menu\n" + countExpect(6) +
                      expectCells(200, 35, "Block1", "NEEDLE", 45) + rowExpects(kNeedleRows, 0);
  // A click on another row moves the cursor; a click on the cursor row opens it.
  again += "click 100 140\n" + rowExpects(kNeedleRows, 5) + "click 100 140\n";
  again += "expect-title Kestrune Reader - Message Viewer\n" + expectCells(50, 68, "Block1", "Hello", 39);
  again += "expect 16 93 Highlight NEEDLE\n";
  expectRan(runReader(home, "", again));
}

TEST(FindScreen, AfterASearchTheViewerShowsTheMessageItShowedBefore) {
  const fs::path home = homeWith(findPacket(), 2, 2);
  std::string script = "key m\n" + expectCells(50, 68, "Block1", "Tabbed", 39);
  script += searchFor("needle") + countExpect(6) + "key m\n" + expectCells(50, 68, "Block1", "Tabbed", 39);
  script += expectCells(410, 48, "Block1", "3 of 6", 10);
  expectRan(runReader(home, "", script));
}

TEST(FindScreen, EscapeClosesTheResultsForTheMessageReadBefore) {
  const fs::path home = homeWith(findPacket(), 2, 2);
  // The cursor on Coloured; the viewer then shows Tabbed, as before.
  std::string script = searchFor("needle") + countExpect(6) + "key Down\n" + rowExpects(kNeedleRows, 1);
  script += "key Escape\nexpect-title Kestrune Reader - Message Viewer\n" +
            expectCells(50, 68, "Block1", "Tabbed", 39) + expectCells(410, 48, "Block1", "3 of 6", 10);
  script += "key f\n" + countExpect(6) + rowExpects(kNeedleRows, 1);
  expectRan(runReader(home, "", script));
  EXPECT_EQ(readHostFile(findDat(home)), needleFindDat());
}

TEST(FindScreen, NoResultsCancelAndAnEmptyField) {
  const fs::path home = homeWith(findPacket(), 2, 0);
  std::string script = searchFor("needle") + countExpect(6);
  // Cancel and an empty field keep the old results.
  script += "key n\ntype zzz\nkey Escape\n" + countExpect(6) + "key n\nkey Enter\n" + countExpect(6);
  script += "key f\nkey n\nkey Backspace\ntype haystack\nkey Enter\n" + countExpect(0) +
            expectCells(200, 35, "Block1", "HAYSTACK", 45) + rowExpects({}, 0);
  // Enter and Right on an empty list open nothing.
  script += "key Enter\nkey Right\nwait 300\nexpect-title Kestrune Reader - Find Menu\n";
  expectRan(runReader(home, "", script));
  EXPECT_EQ(readHostFile(findDat(home)), block(counted("HAYSTACK")));
}

TEST(FindScreen, AnEmptyPacketHasNothingToSearch) {
  const fs::path home = homeWith({});
  const std::string script =
      "key f\nkey n\nexpect 232 190 Shadow1 No Messages in Packet?\nkey Enter\nexpect-title Kestrune Reader - Find Menu\n" +
      countExpect(0);
  expectRan(runReader(home, "", script));
  EXPECT_FALSE(fs::exists(findDat(home)));
}

TEST(FindScreen, LoadingANewPacketClearsTheResults) {
  const fs::path home = homeWith(findPacket(), 2, 0);
  expectRan(runReader(home, "", searchFor("needle") + countExpect(6)));
  ASSERT_TRUE(fs::exists(findDat(home)));
  std::ofstream(home / kestrune::kSamplePacketName, std::ios::binary)
      << kestrune::storedZipArchive(kestrune::samplePacketFiles());
  std::string script = "key s\nkey L\ntype SAMPLE.QWK\nkey Enter\nexpect-title Kestrune Reader - Message Viewer\n";
  script += "key f\nexpect-title Kestrune Reader - Find Menu\n" + countExpect(0) +
            expectCells(200, 35, "Block1", "", 45) + rowExpects({}, 0);
  expectRan(runReader(home, "", script));
  EXPECT_FALSE(fs::exists(findDat(home)));
}

namespace {

// Three areas of 400 messages that all hold the word.
std::vector<FixtureArea> largePacket() {
  std::vector<FixtureArea> areas;
  const char* const names[] = {"First Area", "Second Area", "Third Area"};
  for (int a = 0; a < 3; ++a) {
    std::vector<std::string> messages;
    for (int m = 0; m < 400; ++m) {
      messages.push_back(messageImage("ALL", "Writer", "Subject " + std::to_string(1000 + m), "a needle somewhere\r"));
    }
    areas.push_back({names[a], a + 1, 0, messages});
  }
  return areas;
}

}  // namespace

TEST(FindScreen, AKeyPressedDuringTheSearchStopsItAndKeepsWhatItFound) {
  const fs::path home = homeWith(largePacket(), 0, 0);
  // The search shows each area it searches; Escape pressed while the second
  // one is searched stops it after that area's first message.
  std::string script = searchFor("needle");
  script += "expect 283 184 UpButtonText Searching\nexpect 276 205 Shadow2 Second Area\ninterrupt Escape\n";
  script += countExpect(401) + expectCells(80, 60, "Block2Inverse", "Subject 1000", 60);
  script += "key End\n" + expectCells(80, 60 + 16 * 17, "Block2Inverse", "Subject 1000", 60);
  expectRan(runReader(home, "", script));
  const std::string file = readHostFile(findDat(home));
  ASSERT_EQ(file.size(), 70u * 402);
  EXPECT_EQ(file.substr(70 * 401), resultBlock(1, 0, "Subject 1000"));
}

TEST(FindScreen, TheSearchEndsAt999Results) {
  const fs::path home = homeWith(largePacket(), 0, 0);
  // Without a key pressed the next line waits for the search to end.
  std::string script = searchFor("needle") + "key Home\n" + countExpect(999);
  script += "key End\n" + expectCells(80, 60 + 16 * 17, "Block2Inverse", "Subject 1198", 60);
  expectRan(runReader(home, "", script));
  const std::string file = readHostFile(findDat(home));
  ASSERT_EQ(file.size(), 70u * 1000);
  EXPECT_EQ(file.substr(70 * 999), resultBlock(2, 198 * static_cast<std::int32_t>(largePacket()[2].messages[0].size()), "Subject 1198"));
}

TEST(FindScreen, ListKeysPageAndStepWithoutABeepAtTheEnds) {
  const fs::path home = homeWith(largePacket(), 0, 0);
  std::string script = searchFor("needle") + countExpect(999);
  script += "key PageDown\n" + expectCells(80, 60 + 16 * 17, "Block2Inverse", "Subject 1035", 60);
  script += "key PageUp\n" + expectCells(80, 60, "Block2Inverse", "Subject 1000", 60);
  script += "key Up\n" + expectCells(80, 60, "Block2Inverse", "Subject 1000", 60);
  script += "key End\nkey Up\n" + expectCells(80, 60 + 16 * 16, "Block2Inverse", "Subject 1197", 60);
  script += "key Down\nkey Down\n" + expectCells(80, 60 + 16 * 17, "Block2Inverse", "Subject 1198", 60);
  script += "click 340 375\n" + expectCells(80, 60 + 16 * 17, "Block2Inverse", "Subject 1198", 60);
  script += "click 300 375\n" + expectCells(80, 60 + 16 * 16, "Block2Inverse", "Subject 1197", 60);
  expectRan(runReader(home, "", script));
}

TEST(FindScreen, DamagedFindFilesAreNeverTrusted) {
  // Each fixture holds the "needle" results of findPacket with damage: an
  // entry that does not fit is dropped, the sound ones are shown.
  const struct {
    const char* fixture;
    std::vector<std::string> rows;
    const char* searchString;
  } cases[] = {
      {"area_outside_list", {"Needle wanted", "Coloured", "Hello"}, "NEEDLE"},
      {"area_negative", {"Coloured", "Tabbed", "Hello"}, "NEEDLE"},
      {"record_negative", {"Needle wanted", "Tabbed"}, "NEEDLE"},
      {"subject_over_60", {"Needle wanted", "Topic 01"}, "NEEDLE"},
      {"short_last_block", {"Needle wanted", "Coloured"}, "NEEDLE"},
      {"search_string_past_block", {"Needle wanted"}, ""},
      {"short_first_block", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const fs::path home = homeWith(findPacket(), 2, 0);
    fs::copy_file(fs::path(KESTRUNE_SOURCE_DIR) / "tests" / "fixtures" / "find" / c.fixture, findDat(home));
    std::string script = "key f\nexpect-title Kestrune Reader - Find Menu\n" + countExpect(static_cast<int>(c.rows.size()));
    script += expectCells(200, 35, "Block1", c.searchString, 45) + rowExpects(c.rows, 0);
    expectRan(runReader(home, "", script));
  }
}
