// Read marks and Personal Mail: QWK packets made here with the board's
// numbers, loaded and read through the real program, and the side file's
// reader on every damaged copy of a sound file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/directories.h"
#include "packets/systems.h"
#include "reading/message_base.h"
#include "reading/read_marks.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/reply_file.h"

namespace fs = std::filesystem;
using namespace kestrune;
using namespace kestrune::test;

namespace {

// ---- the packet ---------------------------------------------------------

struct QwkMessage {
  int number;
  std::string to, subject;
  int conference;
};

std::string messagesDat(const std::vector<QwkMessage>& messages) {
  std::string out = qwkField("Produced by the test", 128);
  for (const QwkMessage& m : messages) {
    out += qwkBlocks({std::to_string(m.number), "03-15-24", "09:05", m.to, "Ada", m.subject, "0", m.conference},
                     qwkField(m.subject + " text\xE3", 128));
  }
  return out;
}

const char* const kControl =
    "Kestrune Test BBS\r\nTestville\r\n+1 555 0100\r\nJane Sysop, Sysop\r\n0,MYBBS\r\n"
    "12-01-2024,12:00:00\r\n  Tess Reader  \r\n\r\n0\r\n0\r\n2\r\n"
    "0\r\nMain Board\r\n1\r\nLocal Talk\r\n2\r\nTrade\r\n";

// Areas in name order: Local Talk (1), Main Board (0), Trade (2); in each,
// subjects in list order.
std::vector<QwkMessage> firstPacket() {
  return {
      {101, "All", "A1 local", 1},          {102, "TESS READER", "A2 local", 1},
      {201, "tess reader", "B1 main", 0},   {202, "Tess Readers", "B2 main", 0},
      {203, "All", "B3 main", 0},           {301, "Tess Reader", "C1 trade", 2},
  };
}

// The user's name as CONTROL.DAT gives it, and the messages MESSAGES.DAT
// addresses to it (case ignored), read back this test's own way.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}
struct Addressed {
  int conference;
  std::string subject;
};
std::vector<Addressed> addressedToUser(const std::string& control, const std::string& messages) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < control.size();) {
    const std::size_t end = control.find("\r\n", at);
    lines.push_back(control.substr(at, end - at));
    at = end + 2;
  }
  const std::string user = upper(trimmed(lines.at(6)));
  std::vector<Addressed> found;
  for (std::size_t at = 128; at + 128 <= messages.size(); at += 128 * 2) {
    const std::string h = messages.substr(at, 128);
    if (upper(trimmed(h.substr(21, 25))) == user) found.push_back({h[123], trimmed(h.substr(71, 25))});
  }
  return found;
}

const std::map<int, std::string> kAreaNames = {{0, "Main Board"}, {1, "Local Talk"}, {2, "Trade"}};
const std::vector<int> kAreaOrder = {1, 0, 2};  // by name

// A message index row: the position right-aligned to cell 5, the bullet of
// an unread message in cell 7, the subject from cell 8.
std::string messageRow(int position, bool unread, const std::string& subject) {
  std::string number = std::to_string(position);
  std::string row = std::string(5 - number.size(), ' ') + number + " " + (unread ? "\x07" : " ") + subject;
  return row;
}
std::string areaRow(int count, int unread, const std::string& name) {
  const std::string c = std::to_string(count), u = unread > 0 ? std::to_string(unread) : "";
  return std::string(5 - c.size(), ' ') + c + " " + std::string(6 - u.size(), ' ') + u + " " + name;
}
std::string rowAt(int r, const char* style, const std::string& text) {
  return expectCells(40, 50 + 16 * r, style, text, 70);
}

class ReadMarksRun : public PacketLoadTest {
 protected:
  void SetUp() override {
    PacketLoadTest::SetUp();
    files = {{"CONTROL.DAT", kControl}, {"MESSAGES.DAT", messagesDat(firstPacket())}};
    zip(files, "MYBBS.QWK");
  }
  ReaderRun run(const std::string& script) { return runReader(home, "", script); }
  fs::path sideFile() const { return home / "WORK" / "SYSTEMS" / "MYBBS.RDM"; }

  std::vector<std::pair<std::string, std::string>> files;
};

const std::string kQuit = "key Q\nkey N\n";

}  // namespace

TEST_F(ReadMarksRun, ShownMessagesAreReadAndStaySoAfterARestartButNotWithADamagedSideFile) {
  // The load shows the first message of Local Talk; Right shows the second.
  ReaderRun r = run(loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n"
                    "expect 50 68 Block1 A1 local\nexpect 314 8 Highlight Unread\nkey Right\n"
                    "expect 50 68 Block1 A2 local\nexpect 314 8 Highlight Unread\nkey Left\n"
                    "expect 50 68 Block1 A1 local\nexpect 314 8 Block1 \\x20\\x20\\x20\\x20\\x20\\x20\n" + kQuit);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(fs::exists(sideFile()));
  const std::string afterRestart =
      "key m\nexpect 50 68 Block1 A1 local\nkey Ctrl+Up\nexpect-title Kestrune Reader - Message Index\n";
  r = run(afterRestart + rowAt(0, "Block2Inverse", messageRow(1, false, "A1 local")) +
          rowAt(1, "Block1", messageRow(2, false, "A2 local")) + "key Left\n" +
          rowAt(0, "Block1Inverse", areaRow(3, 2, "Personal Mail")) +
          rowAt(1, "Block2Inverse", areaRow(2, 0, "Local Talk")) + rowAt(2, "Block1", areaRow(3, 3, "Main Board")) +
          rowAt(3, "Block1", areaRow(1, 1, "Trade")) + "expect 40 390 Shadow1 Total\\x20Unread\nkey Escape\nkey Escape\n" +
          kQuit);
  ASSERT_EQ(r.status, 0) << r.output;

  // One byte changed: the file is not trusted and every message is unread
  // (but the one the restart shows).
  std::string damaged = hostRead(sideFile());
  damaged[30] = static_cast<char>(damaged[30] ^ 0x40);
  hostWrite(sideFile(), damaged);
  r = run(afterRestart + rowAt(0, "Block2Inverse", messageRow(1, false, "A1 local")) +
          rowAt(1, "Block1", messageRow(2, true, "A2 local")) + "key Escape\n" + kQuit);
  ASSERT_EQ(r.status, 0) << r.output;
}

TEST_F(ReadMarksRun, NextUnreadGoesAcrossAreasAndSaysWhenNoneIsLeft) {
  std::string script = loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n"
                       "expect 50 68 Block1 A1 local\n";
  for (const char* step : {"A2 local", "B1 main", "B2 main", "B3 main", "C1 trade"}) {
    script += std::string("key u\nexpect 50 68 Block1 ") + cells(step, 39) + "\nexpect 314 8 Highlight Unread\n";
  }
  script += "key u\n" + promptExpects({"No unread messages"}) +
            "key Enter\nexpect 50 68 Block1 C1 trade\n"
            // Marked unread in the index, the message is the next unread one, round from the last area.
            "key Ctrl+Down\nkey Home\nkey Down\nkey Enter\nkey Ctrl+Up\nkey Down\nkey r\n" +
            rowAt(1, "Block2Inverse", messageRow(2, true, "A2 local")) + "key Escape\nkey Ctrl+Down\nkey End\nkey Enter\n"
            "expect 50 68 Block1 C1 trade\nkey u\nexpect 50 68 Block1 A2 local\nkey u\n" +
            promptExpects({"No unread messages"}) + "key Enter\n" + kQuit;
  const ReaderRun r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
}

TEST_F(ReadMarksRun, PersonalMailListsTheMessagesToTheUserAndOpensThemInTheirOwnArea) {
  const std::vector<Addressed> personal = addressedToUser(kControl, files[1].second);
  ASSERT_EQ(personal.size(), 3u);  // the near miss "Tess Readers" is not among them
  std::vector<Addressed> listed;
  for (int conference : kAreaOrder)
    for (const Addressed& a : personal)
      if (a.conference == conference) listed.push_back(a);
  const std::string count = std::to_string(personal.size());
  std::string script = loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey Ctrl+Down\n" +
                       rowAt(0, "Block1Inverse", areaRow(static_cast<int>(personal.size()),
                                                         static_cast<int>(personal.size()), "Personal Mail")) +
                       "key Home\nkey Enter\nexpect-title Kestrune Reader - Personal Mail\n"
                       "expect 40 390 Shadow1 \\x20\\x20\\x20" + count + "\\x20\\x20Messages\n";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    std::string area = kAreaNames.at(listed[i].conference);
    area.resize(20, ' ');
    script += rowAt(static_cast<int>(i), i == 0 ? "Block2Inverse" : "Block1",
                    messageRow(static_cast<int>(i) + 1, true, area + " " + listed[i].subject));
  }
  script += rowAt(static_cast<int>(listed.size()), "Block1", "");
  // The second one opens in its own area, where it is read.
  script += "key Down\nkey Enter\nexpect-title Kestrune Reader - Message Viewer\n"
            "expect 50 8 Block1 Main\\x20Board\nexpect 50 68 Block1 " + cells(listed[1].subject, 39) +
            "\nexpect 410 48 Block1 1 of 3\nkey Ctrl+Down\n" +
            rowAt(0, "Block1Inverse", areaRow(3, 2, "Personal Mail")) + rowAt(2, "Block2Inverse", areaRow(3, 2, "Main Board")) +
            // A reply to the third goes to its own area, Trade.
            "key Home\nkey Enter\nkey Down\nkey Down\nkey Enter\nexpect 50 8 Block1 Trade\n"
            "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\nexpect-title Kestrune Reader - Reply Editor\n"
            "type Got it.\nclick 520 75\nexpect-title Kestrune Reader - Reply Menu\nkey Q\n" +
            writtenStatus("C:\\MYBBS.REP") + deleteQuestion("C:\\MYBBS.QWK") + "key N\n";
  const ReaderRun r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<ParsedReply> replies = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].area, 2);
  EXPECT_EQ(replies[0].subject, listed[2].subject);
}

TEST_F(ReadMarksRun, ANewPacketOfTheSystemKeepsTheMarksOfTheMessagesThatComeAgain) {
  // Read: A1 (shown at the load), A2 and B1.
  ReaderRun r = run(loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n"
                    "key u\nexpect 50 68 Block1 A2 local\nkey u\nexpect 50 68 Block1 B1 main\n" + kQuit);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(r.status, 0) << r.output;
  // Its own reply packet loaded back changes no mark.
  const std::string reply = qwkField("MYBBS", 128) + messagesDat({{0, "Ada", "Re: A1 local", 1}}).substr(128);
  zip({{"MYBBS.MSG", reply}}, "MYBBS.REP");
  const std::string beforeReply = hostRead(sideFile());
  r = run(loadScript("MYBBS.REP") + "expect-title Kestrune Reader - Reply Menu\nkey m\nkey Ctrl+Up\n" +
          rowAt(0, "Block2Inverse", messageRow(1, false, "B1 main")) + rowAt(1, "Block1", messageRow(2, true, "B2 main")) +
          "key Escape\nkey Q\n" + writtenStatus("C:\\MYBBS.REP") + deleteQuestion("C:\\MYBBS.QWK") + "key N\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(hostRead(sideFile()), beforeReply);
  fs::remove(home / "WORK" / "REPLY.DAT");
  // The next packet: A2 and B1 come again, A1 does not; D1 is new.
  fs::remove(home / "MYBBS.QWK");
  files[1].second = messagesDat({{102, "TESS READER", "A2 local", 1},
                                 {201, "tess reader", "B1 main", 0},
                                 {204, "All", "D1 main", 0},
                                 {101, "All", "A1 local", 0}});  // the number again, in another area
  zip(files, "MYBBS.QWK");
  // A packet downloaded over the loaded one's file is that file loaded again:
  // no offer to delete it.
  r = run(loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n"
          "expect 50 68 Block1 A2 local\nexpect 314 8 Block1 \\x20\\x20\\x20\\x20\\x20\\x20\nkey Ctrl+Down\n" +
          rowAt(0, "Block1Inverse", areaRow(2, 0, "Personal Mail")) + rowAt(1, "Block2Inverse", areaRow(1, 0, "Local Talk")) +
          rowAt(2, "Block1", areaRow(3, 2, "Main Board")) + "key Down\nkey Enter\nkey Ctrl+Up\n" +
          rowAt(0, "Block2Inverse", messageRow(1, false, "A1 local")) + rowAt(1, "Block1", messageRow(2, false, "B1 main")) +
          rowAt(2, "Block1", messageRow(3, true, "D1 main")) + "key Escape\n" + kQuit);
  ASSERT_EQ(r.status, 0) << r.output;
}

// ---- the side file's reader ------------------------------------------------

class ReadMarksFileTest : public MessageBaseTest {
 protected:
  void SetUp() override {
    MessageBaseTest::SetUp();
    std::string system = headerImage(0, 0, 0, {"DEMO", "Kestrel BBS", "", "", "", "JOHN DOE"});
    system += areaImage("General", 1, 3, 0, std::nullopt) + areaImage("Mailbox", 2, 1, 2, std::nullopt);
    write(work("SYSTEM.DAT"), system);
    write(work("1.DAT"), messageImage("ALL", "A", "One", "1\r") + messageImage("ALL", "B", "Two", "2\r") +
                             messageImage("ALL", "C", "Three", "3\r"));
    write(work("2.DAT"), messageImage("JOHN DOE", "D", "Mail", "4\r"));
    loadSystem(AreasWithMessages);
    messageBase.currentArea = 0;
    loadArea();
  }
  std::int32_t unread() { return unreadInArea(1) + unreadInArea(2); }
};

TEST_F(ReadMarksFileTest, EveryDamagedCopyOfTheSideFileLeavesEveryMessageUnread) {
  ASSERT_EQ(unread(), 4);
  ASSERT_TRUE(setMessageRead(1, true));
  const std::string path = readMarksPath("DEMO");
  const fs::path host = systems("DEMO.RDM");
  ASSERT_EQ(path, systemsDirectory + "DEMO.RDM");
  const std::string sound = read(host);
  ASSERT_GT(sound.size(), static_cast<std::size_t>(kReadMarksHeaderSize));
  loadSystem(AreasWithMessages);
  EXPECT_EQ(unread(), 3);
  for (std::size_t at = 0; at < sound.size(); ++at) {
    for (const std::string& bad : {sound.substr(0, at), sound.substr(0, at) +
                                                        static_cast<char>(sound[at] ^ 0x01) + sound.substr(at + 1)}) {
      hostWrite(host, bad);
      loadSystem(AreasWithMessages);
      EXPECT_EQ(unread(), 4) << "byte " << at << (bad.size() == at ? " cut" : " flipped");
      EXPECT_TRUE(personalMessages().empty());
    }
  }
  // From another packet of the system: a message more in an area file.
  hostWrite(host, sound);
  write(work("1.DAT"), read(work("1.DAT")) + "x");
  loadSystem(AreasWithMessages);
  EXPECT_EQ(unread(), 4);
}

TEST_F(ReadMarksFileTest, ThreeHundredThousandMessagesKeepTheirMarksWithinOneMegabyte) {
  // The largest case: every message read and known by its header hash
  // (a packet without board numbers), the hashes spread over 32 bits; and
  // an area of board numbers beside them.
  ReadMarksFile marks;
  std::uint32_t random = 12345;
  for (int area = 0; area < 4; ++area) {
    AreaMarks a;
    a.areaNumber = area;
    a.count = area < 3 ? 100000 : 1000;
    a.read.assign(static_cast<std::size_t>(a.count / 8), 0xFF);
    a.personal.assign(static_cast<std::size_t>(a.count / 8), 0x01);
    a.keyKind = area < 3 ? KeysReadHashes : KeysBoardNumbers;
    for (int i = 0; i < a.count; ++i) {
      random = random * 1664525u + 1013904223u;
      a.keys.push_back(area < 3 ? std::int64_t{random} : 1000 + i * 3);
    }
    if (area < 3) std::sort(a.keys.begin(), a.keys.end());
    marks.areas.push_back(a);
  }
  const std::string bytes = formatReadMarks(marks);
  EXPECT_LT(bytes.size(), 1000000u);
  ReadMarksFile back;
  ParseResult damage;
  ASSERT_TRUE(parseReadMarks(ByteView(bytes), back, damage));
  ASSERT_EQ(back.areas.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(back.areas[i].keys, marks.areas[i].keys);
    EXPECT_EQ(back.areas[i].read, marks.areas[i].read);
    EXPECT_EQ(back.areas[i].personal, marks.areas[i].personal);
  }
}

TEST_F(ReadMarksFileTest, SoupMailToTheUsersAddressIsPersonalAndNewsToItIsNot) {
  std::string system = headerImage(3, 2, 0, {"SOUP", "SOUP Format Message Packet"});
  system += areaImage("Email", 0, 3, 2, std::nullopt) + areaImage("comp.misc", 1, 1, 0, std::nullopt);
  write(work("SYSTEM.DAT"), system);
  const std::vector<MessageHeader> mail = {
      {0, 0, 0, "Tess <TESS@example.com>", "a@b", "One", "1\r"},
      {0, 0, 0, "other@example.com", "a@b", "Two", "2\r"},
      {0, 0, 0, "tess@example.com", "a@b", "Three", "3\r"}};
  const MessageHeader news{0, 0, 0, "tess@example.com", "c@d", "Four", "4\r"};
  std::string file;
  for (const MessageHeader& m : mail) file += messageImage(m.toName, m.fromName, m.subject, m.text);
  write(work("0.DAT"), file);
  write(work("1.DAT"), messageImage(news.toName, news.fromName, news.subject, news.text));
  loadSystem(AllAreas);
  for (const MessageHeader& m : mail) noteStoredMessage(0, m);
  noteStoredMessage(1, news);
  ASSERT_TRUE(settleImportedMarks(readMarksPath("SOUP"), "SOUP", "", "Tess Reader <tess@example.com>"));
  loadSystem(AreasWithMessages);
  const std::vector<PersonalMessage> personal = personalMessages();
  ASSERT_EQ(personal.size(), 2u);
  EXPECT_EQ(personal[0].areaNumber, 0);
  EXPECT_EQ(personal[0].ordinal, 0);
  EXPECT_EQ(personal[1].ordinal, 2);
  EXPECT_EQ(unreadInArea(0), 3);
}

// The side files of earlier runs know messages without board numbers by
// this hash (FNV-1a over each name's length byte and bytes, then the packed
// date and time): it must not change under them.
TEST(ReadMarksHash, AHeaderHashesAsTheSideFilesOfEarlierRunsHaveIt) {
  MessageHeader h;
  h.fromName = "Ann Writer";
  h.toName = "All";
  h.subject = "Hello there";
  h.date = 0x5A8C;
  h.time = 0x1234;
  EXPECT_EQ(messageHeaderHash(h), 0x10efbd7eu);
}
