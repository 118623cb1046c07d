// QWK packets loaded through the real program, scripted: packets made here
// and packed with the real zip and jlha; SYSTEM.DAT and the area files
// checked against this file's own reading of the packet's MESSAGES.DAT.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "packets/qwk/sample_packet.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/work_files.h"

namespace fs = std::filesystem;
using kestrune::test::garbageBytes;
using kestrune::test::cells;
using kestrune::test::deleteQuestion;
using kestrune::test::promptExpects;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::ReaderRun;
using kestrune::test::runReader;
using namespace kestrune::test::workfiles;

namespace {

// ---- the packet, as this test writes it -------------------------------

struct Message {
  // A '*' or '+' here is expected back as the stored flag 2, any other character as 0;
  // readMessagesDat makes that choice.
  char status;
  // The date is MM-DD-YY and the time HH:MM, since packedDate and readMessagesDat cut the digits
  // out by position. The header cuts the three names to 25 characters, so a longer subject is
  // stored short.
  std::string date, time, to, from, subject;
  // The two bytes of one conference number, low byte first in the header. Each must fit 0 to 255,
  // because blocksOf casts it to a single char: 5 and 3 make 3 * 256 + 5 = 773.
  int conferenceLow, conferenceHigh;
  std::string text;  // with 0xE3 line ends, as the packet holds it
};

// Cuts as well as fills, so the result has exactly width characters whatever the text is. The
// header fields rely on this: one field a character too long would shift those behind it.
std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Gives a 128-byte header followed by the text in whole blocks. The fields add up to 122
// characters, then come 0xE1 at 122, the conference bytes at 123 and 124, and three blanks.
// readMessagesDat and header() use these same offsets, so a changed width here has to be changed
// there too.
std::string blocksOf(const Message& m) {
  std::string text = m.text;
  // Rounds up to whole blocks of 128: 1 character gives 128, 128 stay 128, 129 give 256. An empty
  // text stays empty and adds no block.
  text.resize((text.size() + 127) / 128 * 128, ' ');
  std::string h(1, m.status);
  // The block count at the end of these fields includes the header. A text of 300 characters is
  // padded to 384, which is 3 blocks, so the field says 4.
  h += padded("1", 7) + padded(m.date, 8) + padded(m.time, 5) + padded(m.to, 25) + padded(m.from, 25) +
       padded(m.subject, 25) + padded("", 12) + padded("0", 8) + padded(std::to_string(text.size() / 128 + 1), 6);
  h += '\xE1';
  h += static_cast<char>(m.conferenceLow);
  h += static_cast<char>(m.conferenceHigh);
  h += "   ";
  return h + text;
}

// The first block is not a message: readMessagesDat starts at byte 128, behind it.
std::string messagesDat(const std::vector<Message>& messages) {
  std::string out = padded("Produced by the test", 128);
  for (const Message& m : messages) out += blocksOf(m);
  return out;
}

// ---- reading the packet back, the test's own way ------------------------

std::string trimmed(const std::string& s) {
  // Blanks alone are trimmed, not NULs or line ends. Text of nothing but blanks has to be answered
  // here, as substr would throw when given npos as its start.
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string withoutReplyPrefixes(std::string s) {
  // Repeats until no prefix is left, trimming after each one so that the next starts at position
  // 0: "Re: Re: Hello" becomes "Re: Hello" and then "Hello". "RE:Hello" needs no blank after the
  // colon. The size test comes first because the three characters are indexed directly.
  while (s.size() >= 3 && (s[0] == 'R' || s[0] == 'r') && (s[1] == 'E' || s[1] == 'e') && s[2] == ':') {
    s = trimmed(s.substr(3));
  }
  return s;
}

// Packs the date as years since 1980 times 512, plus month times 32, plus day. 03-15-24 gives 44 *
// 512 + 3 * 32 + 15 = 22639. The input must have digits in the fixed places, as stoi throws
// otherwise.
int packedDate(const std::string& mmddyy) {
  const int month = std::stoi(mmddyy.substr(0, 2)), day = std::stoi(mmddyy.substr(3, 2));
  int year = std::stoi(mmddyy.substr(6, 2));
  // Two-digit years below 80 belong to the 2000s and the rest to the 1900s, so 99 is 1999 and the
  // difference from 1980 cannot go negative.
  year += year < 80 ? 2000 : 1900;
  return (year - 1980) * 512 + month * 32 + day;
}

// The messages MESSAGES.DAT holds for each conference number it names.
std::map<int, std::vector<Stored>> readMessagesDat(const std::string& file, int highestConference) {
  // Messages are appended in file order, so each list can be compared directly with an area file
  // that keeps the packet's order. The keys are the numbers the headers name, even those without a
  // conference in CONTROL.DAT; the tests move or keep such messages themselves.
  std::map<int, std::vector<Stored>> byConference;
  // A header needs at least one text block behind it to be read, hence 256 rather than 128. A
  // message with an empty text at the very end of the file would therefore be passed over.
  for (std::size_t at = 128; at + 256 <= file.size();) {
    const std::string h = file.substr(at, 128);
    // The count covers the header, so the text is one block less. atoi turns a field that is no
    // number into 0, which the next test skips.
    const int blocks = std::atoi(trimmed(h.substr(116, 6)).c_str());
    at += 128;
    // A count of 0 moves on by the header alone. Without this test 0 - 1 would become a huge
    // unsigned length, and substr would take the rest of the file as the text.
    if (blocks == 0) continue;
    std::string text = file.substr(at, static_cast<std::size_t>(blocks - 1) * 128);
    // Advances by what substr really returned, so a text that the file's end cuts short leaves the
    // position at the end. Trailing blanks, NULs and line ends then go, but one character always
    // stays: six blanks come out as a single blank.
    at += text.size();
    while (text.size() > 1 && (text.back() == ' ' || text.back() == '\0' || text.back() == '\xE3')) text.pop_back();
    // Runs after the trimming, so only line ends inside the text become '\r'. "First
    // line\xE3Second line\xE3" is expected as "First line\rSecond line", without a closing line
    // end.
    for (char& c : text)
      if (c == '\xE3') c = '\r';
    // The bytes are taken as unsigned, since a char above 127 could otherwise be negative and
    // spoil the sum.
    int conference = static_cast<unsigned char>(h[124]) * 256 + static_cast<unsigned char>(h[123]);
    // A number past the highest conference is read again from its low byte alone. With 10 as the
    // highest, 773 becomes 5. A number such as 7 is not past 10 and stays, though no conference
    // has it.
    if (conference > highestConference) conference = static_cast<unsigned char>(h[123]);
    const std::string time = trimmed(h.substr(16, 5));
    // Hours times 64 plus minutes, so 09:05 is 9 * 64 + 5 = 581.
    const int packedTime = std::stoi(time.substr(0, 2)) * 64 + std::stoi(time.substr(3, 2));
    // The order of the values is that of Stored: flag, date, time, to, from, subject, text. The
    // subject has its prefixes removed after the cut to 25 characters, so a reply keeps fewer
    // characters of its subject than the original does.
    byConference[conference].push_back({h[0] == '*' || h[0] == '+' ? 2 : 0, packedDate(h.substr(8, 8)), packedTime,
                                        trimmed(h.substr(21, 25)), trimmed(h.substr(46, 25)),
                                        withoutReplyPrefixes(trimmed(h.substr(71, 25))), text});
  }
  return byConference;
}

// ---- the fixture --------------------------------------------------------

using Files = std::vector<std::pair<std::string, std::string>>;

// The line "3" before the conference list is one less than the four conferences that follow. The
// other lines are picked to show what loading does with them: "0,MYBBS" is expected as MYBBS,
// "Jane Sysop, Sysop" as Jane Sysop, and the user's name without its blanks. "local talk" starts
// in lower case to tell a sort that ignores case from one by bytes.
const char* const kControl =
    "Kestrune Test BBS\r\n"
    "Testville, Nowhere\r\n"
    "+1 555 0100\r\n"
    "Jane Sysop, Sysop\r\n"
    "0,MYBBS\r\n"
    "12-01-2024,12:00:00\r\n"
    "  Tess Reader  \r\n"
    "\r\n"
    "0\r\n"
    "0\r\n"
    "3\r\n"
    "0\r\nMain Board\r\n"
    "1\r\nlocal talk\r\n"
    "5\r\nAnnouncements\r\n"
    "10\r\nBuy and Sell\r\n"
    "HELLO\r\nNEWS\r\nBYE\r\n";

// The expectations of several tests hang on these five. The two messages to Tess Reader make up
// her Personal Mail, the status characters cover both stored flags, and the texts end in line
// ends, in blanks, in both or in nothing else at all.
std::vector<Message> testMessages() {
  return {
      {' ', "03-15-24", "09:05", "All", "Ada", "Welcome", 0, 0, "First line\xE3Second line\xE3"},
      // One-byte conference number: 5 and 3 together (773) pass the highest area, 10.
      {'*', "03-16-24", "10:10", "Tess Reader", "Ben", "Re: Re: Hello", 5, 3, "Private one\xE3  "},
      {'+', "03-17-24", "11:15", "Tess Reader", "Cal", "RE:Hello", 1, 0, "Also private"},
      {'-', "12-31-99", "23:59", "All", "Dee", "Old times", 10, 0, "      "},
      // No conference 7: it lands in conference 0.
      {'~', "01-02-25", "00:00", "All", "Eve", "Stray", 7, 0, "Lost\xE3\xE3\xE3"},
  };
}

// DOOR and VERSION are expected joined as "QMAIL - 4.0". NEWS mixes CR LF with a bare LF, and both
// must come out as '\r'. The name BLT-3.12 carries the area, 3, and the bulletin's number, 12.
Files testPacket() {
  return {{"CONTROL.DAT", kControl},
          {"DOOR.ID", "DOOR = QMAIL\r\nVERSION = 4.0\r\nSYSTEM = Testboard 2\r\nCONTROLNAME = QMAIL\r\n"},
          {"MESSAGES.DAT", messagesDat(testMessages())},
          {"NEWS", "Line one of the news\r\nLine two\n"},
          {"BLT-3.12", "Bulletin twelve of area three\r\n"}};
}

class QwkLoad : public kestrune::test::PacketLoadTest {
 protected:
  // The commands below write an archive called out.pkt; name is what the packet is called in home,
  // where the scripts and checks look for it.
  void pack(const Files& files, const std::string& command, const std::string& name) {
    packWith(files, command, name);
  }
};

// The names go in unquoted and separated by blanks, so a name with a blank in it would fall apart.
// Their order is the order of the entries, which the test with 150 bulletins depends on.
std::string zipCommand(const Files& files) {
  std::string names;
  for (const auto& f : files) names += " " + f.first;
  return "zip -q out.pkt" + names;
}

std::string lhaCommand(const Files& files) {
  std::string names;
  for (const auto& f : files) names += " " + f.first;
  return "jlha aq out.pkt" + names;
}

}  // namespace

TEST_F(QwkLoad, ZipAndLhaPacketsLandInTheMessageBaseAsTheyAre) {
  for (const char* tool : {"zip", "jlha"}) {
    SCOPED_TRACE(tool);
    // The second round must start without the first round's packet loaded, or loading would first
    // ask whether to delete that one.
    fs::remove_all(home);
    fs::create_directories(home);
    const Files files = testPacket();
    const bool zip = std::string(tool) == "zip";
    pack(files, zip ? zipCommand(files) : lhaCommand(files), zip ? "MYBBS.QWK" : "MYBBS.LZH");
    const std::string name = zip ? "MYBBS.QWK" : "MYBBS.LZH";
    std::string script = loadScript(name);
    script += "expect-title Kestrune Reader - Message Viewer\n";
    script += "key S\nexpect-title Kestrune Reader - Systems Menu\n";
    // Each pair is a vertical position on the System screen and the text expected there. The
    // packet's path is the last row and differs between the two rounds.
    const char* rows[][2] = {{"160", "Kestrune Test BBS"}, {"180", "+1 555 0100"},
                             {"200", "Testville, Nowhere"}, {"220", "Jane Sysop"},
                             {"240", "Testboard 2"},        {"260", "QMAIL - 4.0"},
                             {"280", zip ? "C:\\MYBBS.QWK" : "C:\\MYBBS.LZH"}};
    for (const auto& row : rows) script += std::string("expect 160 ") + row[0] + " Block1 " + cells(row[1], 50) + "\n";
    script += "key Q\n";
    // Quitting with a packet loaded brings up the question about its file, so the script has to
    // answer it before the program can end.
    script += deleteQuestion(zip ? "C:\\MYBBS.QWK" : "C:\\MYBBS.LZH");
    script += "key N\n";
    const ReaderRun run = runReader(home, "", script);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(home / name));  // "No" keeps the packet file
    // Once stored, the unpacked files are not kept.
    EXPECT_TRUE(kestrune::test::hostFileNames(home / "WORK" / "TEMP").empty());

    // Compression is 0 for the zip packet and 1 for the LHA one, while kind is 0 for both. The ten
    // strings are compared in their stored order, which ends with the packet's DOS path; later
    // tests read that one with strings.back().
    const SystemDat system = readSystemDat(work("SYSTEM.DAT"));
    EXPECT_EQ(system.kind, 0);
    EXPECT_EQ(system.compression, zip ? 0 : 1);
    EXPECT_EQ(system.strings, (std::vector<std::string>{"MYBBS", "Kestrune Test BBS", "Testville, Nowhere",
                                                         "+1 555 0100", "Jane Sysop", "Tess Reader", "QMAIL - 4.0",
                                                         "Testboard 2", "QMAIL", "C:\\" + name}));
    // The bulletin area first (its name starts with NUL), then by name, case ignored.
    const auto packet = readMessagesDat(messagesDat(testMessages()), 10);
    // The bulletin area has the number 65535. By bytes "Main Board" would come before "local
    // talk"; the expected order has it last. Its count of 2 is Ada's message plus the stray one
    // for conference 7.
    std::vector<std::tuple<int, std::string, int>> areas;
    for (const auto& a : system.areas) areas.emplace_back(a.number, a.name, a.count);
    EXPECT_EQ(areas, (std::vector<std::tuple<int, std::string, int>>{
                         {65535, std::string(1, '\0') + "BULLETINS", 2},
                         {5, "Announcements", 1},
                         {10, "Buy and Sell", 1},
                         {1, "local talk", 1},
                         {0, "Main Board", 2}}));
    // Conference 7 is not in the packet: its message is area 0's.
    std::vector<Stored> main = packet.at(0);
    // Appending keeps the packet's order, because the stray message is the last one in the file.
    main.push_back(packet.at(7).front());
    EXPECT_EQ(readAreaFile(work("0.DAT")), main);
    EXPECT_EQ(readAreaFile(work("1.DAT")), packet.at(1));
    EXPECT_EQ(readAreaFile(work("5.DAT")), packet.at(5));
    // Area files are named by the number in hexadecimal, so area 10 is A.DAT and the bulletins,
    // 65535, are FFFF.DAT.
    EXPECT_EQ(readAreaFile(work("A.DAT")), packet.at(10));
    // The bulletins carry no date of their own and are expected to be stamped with 15 June 2024,
    // 10:20: 44 * 512 + 6 * 32 + 15 = 22735 and 10 * 64 + 20 = 660. Unlike the messages, their
    // text keeps its closing line end.
    const int now = (2024 - 1980) * 512 + 6 * 32 + 15, nowTime = 10 * 64 + 20;
    EXPECT_EQ(readAreaFile(work("FFFF.DAT")),
              (std::vector<Stored>{{0, now, nowTime, "", "", "Bulletin 1: System News", "Line one of the news\rLine two\r"},
                                   {0, now, nowTime, "", "", "Bulletin 2: Area 3 - Bulletin #12",
                                    "Bulletin twelve of area three\r"}}));
    // The system copy under the identifier.
    EXPECT_EQ(hostRead(home / "WORK" / "SYSTEMS" / "MYBBS.DAT"), work("SYSTEM.DAT"));
  }
}

// Messages mixed over more conferences than storing keeps files open for
// land in their areas in the packet's order all the same.
TEST_F(QwkLoad, MessagesMixedOverManyConferencesLandInTheirAreasInOrder) {
  constexpr int kConferences = 100;
  // The last number is the count less one, 99 here. No bulletin names follow the conferences, and
  // the packet holds no bulletin, so no bulletin area is expected later.
  std::string control = "Many BBS\r\nHere\r\n1\r\nSysop\r\n0,MANY\r\n\r\nReader\r\n\r\n0\r\n0\r\n" +
                        std::to_string(kConferences - 1) + "\r\n";
  for (int c = 0; c < kConferences; ++c) control += std::to_string(c) + "\r\nConference " + std::to_string(c) + "\r\n";
  std::vector<Message> messages;
  for (int n = 0; n < 3 * kConferences; ++n) {
    // 37 and 100 share no factor, so every run of 100 messages meets each conference once, in the
    // order 0, 37, 74, 11 and so on. Each gets three messages, and no two neighbours go to the
    // same one. The text grows with n, so the messages take from one to three text blocks.
    const int conference = n * 37 % kConferences;
    messages.push_back({' ', "03-15-24", "09:05", "All", "Writer " + std::to_string(n), "Topic " + std::to_string(n % 7),
                        conference, 0, "Message " + std::to_string(n) + "\xE3" + std::string(n % 300, 'x') + "\xE3"});
  }
  // A conference CONTROL.DAT does not name: area 0 takes it.
  messages.push_back({' ', "03-16-24", "10:00", "All", "Stray", "Stray", kConferences + 20, 0, "Lost"});
  const Files files = {{"CONTROL.DAT", control}, {"MESSAGES.DAT", messagesDat(messages)}};
  pack(files, zipCommand(files), "MANY.QWK");
  const ReaderRun run = runReader(home, "", loadScript("MANY.QWK") + "expect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(run.status, 0) << run.output;

  const auto packet = readMessagesDat(messagesDat(messages), kConferences - 1);
  const SystemDat system = readSystemDat(work("SYSTEM.DAT"));
  // Exactly 100 areas also shows that the stray message for conference 120 made no area of its
  // own. In the packet of the Small BBS below, which has no conference 0, such messages do get
  // areas.
  ASSERT_EQ(system.areas.size(), static_cast<std::size_t>(kConferences));
  for (const SystemDat::Area& area : system.areas) {
    std::vector<Stored> expected = packet.at(area.number);
    // The stray message was written last, so it belongs at the end of area 0's list.
    if (area.number == 0) expected.push_back(packet.at(kConferences + 20).front());
    EXPECT_EQ(area.count, static_cast<int>(expected.size())) << area.name;
    // Eight hexadecimal digits, ".DAT" and the closing NUL need 13 bytes at most. Area 99 is
    // looked for as 63.DAT.
    char name[16];
    std::snprintf(name, sizeof name, "%X.DAT", static_cast<unsigned>(area.number));
    EXPECT_EQ(readAreaFile(work(name)), expected) << area.name;
  }
}

TEST_F(QwkLoad, AFileOfNoKnownKindIsRefusedWithTheList) {
  hostWrite(home / "NOTES.TXT", "Just a text file\r\n");
  // The prompt must name the chosen file and list the kinds that are accepted. After Enter the
  // Systems Menu has to be back with its Load Packet button, and the file must still be there.
  const std::string script = loadScript("NOTES.TXT") +
                             promptExpects({"The file you selected", "NOTES.TXT", "is not a valid packet type.", "",
                                            "Valid packets include:", "", "QWK Packets (ZIP or LHA Compressed)",
                                            "Bluewave Packets (ZIP or LHA Compressed)",
                                            "SOUP Packets (Uncompressed, ZIP or LHA Compressed)."}) +
                             "key Enter\nexpect-title Kestrune Reader - Systems Menu\n"
                             "expect 275 321 UpButtonText Load Packet\n";
  const ReaderRun run = runReader(home, "", script);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(home / "NOTES.TXT"));
}

// The two cases differ in the exact name. SUMMARY opens the Summary Index even beside an AREAS
// file, while SUMMARY.TXT alone leads to a prompt. Both end on the Systems Menu with the packet
// kept and the temporary directory empty.
TEST_F(QwkLoad, SummaryFilesGoToTheSummaryIndexAndLeaveNothingUnpacked) {
  struct Case {
    Files files;
    std::string answer;  // what the load shows and the keys that end it
  } cases[] = {
      // The summary test comes first.
      {{{"SUMMARY", "s"}, {"AREAS", "a"}}, "expect-title Kestrune Reader - Summary Index\nkey O\n"},
      // Nothing else it could be, but no SUMMARY to read.
      {{{"SUMMARY.TXT", "s"}}, promptExpects({"This packet holds no SUMMARY file."}) + "key Enter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files[0].first);
    pack(c.files, zipCommand(c.files), "LATER.ZIP");
    const std::string script = loadScript("LATER.ZIP") + c.answer + "expect-title Kestrune Reader - Systems Menu\n";
    const ReaderRun run = runReader(home, "", script);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(home / "LATER.ZIP"));
    EXPECT_TRUE(kestrune::test::hostFileNames(home / "WORK" / "TEMP").empty());
    fs::remove(home / "LATER.ZIP");
  }
}

// The counterpart of the case with SUMMARY.TXT alone: beside CONTROL.DAT and MESSAGES.DAT the same
// file must not stop the packet from loading as QWK.
TEST_F(QwkLoad, APacketCarryingASummaryTextLoadsAsItsKind) {
  Files files = testPacket();
  files.push_back({"SUMMARY.TXT", "What this packet holds\r\n"});
  pack(files, zipCommand(files), "WITHSUM.QWK");
  const ReaderRun run = runReader(home, "", loadScript("WITHSUM.QWK") + "expect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(readSystemDat(hostRead(home / "WORK" / "SYSTEM.DAT")).strings[0], "MYBBS");
}

namespace {

// Every file below a directory with its contents.
std::map<std::string, std::string> treeOf(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Links are left out before the file test, because is_regular_file follows them. The tools
    // linked into TOOLS would otherwise count as files the program wrote.
    if (!e.is_symlink() && e.is_regular_file()) all[fs::relative(e.path(), dir).string()] = hostRead(e.path());
  }
  return all;
}

// Builds a header whose block count is whatever text is given, even one that blocksOf would not
// produce. The empty message makes a block of exactly 128 bytes, and the six characters at 116 are
// then replaced, so a count longer than six is cut.
std::string header(const std::string& count, int low, int high) {
  Message m{' ', "01-01-24", "12:00", "All", "Someone", "Subject", low, high, ""};
  std::string block = blocksOf(m).substr(0, 128);
  block.replace(116, 6, padded(count, 6));
  return block;
}

// Numbers the conferences from 0 without gaps and writes count - 1 before them. For 10000 the line
// says 9999.
std::string conferences(int count) {
  std::string out = "Big BBS\r\nHere\r\n1\r\nSysop\r\n0,BIG\r\n\r\nUSER\r\n\r\n0\r\n0\r\n" + std::to_string(count - 1) + "\r\n";
  for (int i = 0; i < count; ++i) out += std::to_string(i) + "\r\nConference " + std::to_string(i) + "\r\n";
  return out + "HELLO\r\nNEWS\r\nBYE\r\n";
}


}  // namespace

TEST_F(QwkLoad, DamagedPacketsLoadWhatTheyCanAndWriteOnlyInTheWorkDirectory) {
  // Five messages of one text block each make 128 + 5 * 256 = 1408 bytes. Cutting off 200 leaves
  // 1208, which ends 56 bytes into the fifth header at 1152.
  const std::string good = messagesDat(testMessages());
  // One text block, to follow a header whose count is 2.
  const std::string text(128, 'x');
  // These cases ask for a normal end and for no file outside the work directory, not for
  // particular messages. Among them the conference bytes 255 and 255 make 65535, the number of the
  // bulletin area.
  struct Case {
    const char* what;
    Files files;
  } cases[] = {
      {"MESSAGES.DAT cut short", {{"CONTROL.DAT", kControl}, {"MESSAGES.DAT", good.substr(0, good.size() - 200)}}},
      {"block counts zero, huge, negative, not numbers",
       {{"CONTROL.DAT", kControl},
        {"MESSAGES.DAT", good.substr(0, 128) + header("0", 0, 0) + header("999999", 0, 0) + text +
                             header("-4", 0, 0) + text + header("abc", 0, 0) + text + header("2", 0, 0) + text}}},
      {"conference bytes out of range",
       {{"CONTROL.DAT", kControl},
        {"MESSAGES.DAT", good.substr(0, 128) + header("2", 255, 255) + text + header("2", 200, 0) + text}}},
      {"three lines of CONTROL.DAT", {{"CONTROL.DAT", "One\r\nTwo\r\nThree\r\n"}, {"MESSAGES.DAT", good}}},
      {"10 000 conferences", {{"CONTROL.DAT", conferences(10000)}, {"MESSAGES.DAT", good}}},
      {"empty files", {{"CONTROL.DAT", ""}, {"MESSAGES.DAT", ""}, {"DOOR.ID", ""}}},
      {"binary files",
       {{"CONTROL.DAT", garbageBytes(3000)}, {"MESSAGES.DAT", garbageBytes(5000)}, {"DOOR.ID", garbageBytes(700)}, {"HELLO", garbageBytes(9)}}},
      {"names that climb out",
       {{"CONTROL.DAT", std::string(kControl).replace(std::string(kControl).find("HELLO"), 5, "..\\..\\OPTIONS.DAT")},
        {"MESSAGES.DAT", good},
        {"NEWS", "news"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    pack(c.files, zipCommand(c.files), "DAMAGED.QWK");
    // The damage prompt, if any, is answered with Enter; then the reader quits
    // and keeps the packet.
    const std::string script = loadScript("DAMAGED.QWK") + "wait 3000\nkey Enter\nwait 500\nkey Q\nwait 500\nkey N\n";
    // The script waits instead of expecting a title, since the cases need not arrive at the same
    // screen. A crash or a hang shows in the exit status.
    const ReaderRun run = runReader(home, "", script);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const auto& [path, bytes] : treeOf(home)) {
      // rfind with position 0 tests the start of the path alone, so a WORK directory deeper down
      // would not count. Outside it just the packet and the files named below may exist.
      const bool inWork = path.rfind("WORK/", 0) == 0;
      EXPECT_TRUE(inWork || path == "DAMAGED.QWK" || path == "SAMPLE.QWK" || path == "KREADER.LCK" ||
                  path == "ARCHIVE.DB") << path;
    }
  }
}

TEST_F(QwkLoad, ACutTextOrABlockCountPastTheEndOrOfZeroIsSaidAndStopsTheReading) {
  const std::vector<Message> first = {{' ', "01-01-24", "12:00", "All", "Ann", "One", 0, 0, "first"},
                                      {' ', "01-02-24", "12:00", "All", "Bob", "Two", 0, 0, "second"}};
  // 300 characters take three text blocks, so this header promises 384 bytes of text. The first
  // case leaves 200 of them.
  const Message later{' ', "01-03-24", "12:00", "All", "Cal", "Three", 0, 0, std::string(300, 'c')};
  const std::string whole = messagesDat(first);
  // A count of 99 promises 98 text blocks, 12544 bytes, where 128 and one more message remain. In
  // each case the two messages of first are whole and come ahead of the damage.
  struct Case {
    const char* what;
    std::string messages;
  } cases[] = {
      // Read through, each would make later blocks the text of one message,
      // or text blocks headers.
      {"a text cut by the end of the file", whole + blocksOf(later).substr(0, 128 + 200)},
      {"a block count past the end", whole + header("99", 0, 0) + std::string(128, 'x') + blocksOf(later)},
      {"a block count of 0", whole + header("0", 0, 0) + blocksOf(later)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    const Files files = {{"CONTROL.DAT", kControl}, {"MESSAGES.DAT", c.messages}};
    pack(files, zipCommand(files), "CUT.QWK");
    const std::string script = loadScript("CUT.QWK") +
                               promptExpects({"This packet is damaged!", "Some messages were not processed."}) +
                               "key Enter\nexpect-title Kestrune Reader - Message Viewer\nkey Q\nkey N\n";
    const ReaderRun run = runReader(home, "", script);
    ASSERT_EQ(run.status, 0) << run.output;
    // What came before the damage, and nothing of it or after it.
    EXPECT_EQ(readAreaFile(work("0.DAT")), readMessagesDat(whole, 10).at(0));
  }
}

TEST_F(QwkLoad, APacketThatNamesNoSystemAndNoConferenceIsRefusedAndTheLoadedOneStays) {
  // The messages are good in all three cases, so the refusal can come from CONTROL.DAT alone.
  const std::string messages = messagesDat(testMessages());
  struct Case {
    const char* what;
    std::string control;
  } cases[] = {
      {"an empty CONTROL.DAT", ""},
      {"a CONTROL.DAT of 0xFF bytes", std::string(600, '\xFF')},
      {"blank lines only", std::string("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    const Files files = {{"CONTROL.DAT", c.control}, {"MESSAGES.DAT", messages}};
    pack(files, zipCommand(files), "EMPTY.QWK");
    expectRefusedWhileLoadedStays("EMPTY.QWK");
  }
}

TEST_F(QwkLoad, HostileEntryNamesStayInTheTemporaryDirectory) {
  // Two levels up from WORK/TEMP is home itself, so the third entry would land there if its name
  // were followed. The fourth has a name too long for DOS.
  const Files files = {{"CONTROL.DAT", kControl},
                       {"MESSAGES.DAT", messagesDat(testMessages())},
                       {"../../OUTSIDE.TXT", "escaped"},
                       {"A_VERY_LONG_BULLETIN_NAME.TXT", "long"}};
  // The archive is put together in memory, which lets the entry keep its "../" as written.
  hostWrite(home / "HOSTILE.QWK", kestrune::storedZipArchive(files));
  const std::string script = loadScript("HOSTILE.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey Q\nkey N\n";
  const ReaderRun run = runReader(home, "", script);
  EXPECT_EQ(run.status, 0) << run.output;
  // Looks through root rather than home, so a file that climbed above home would be seen too.
  for (const auto& [path, bytes] : treeOf(root)) {
    // The entry is recognised by its contents, as its name may have changed on the way. If nothing
    // with these contents is left, the loop checks nothing and the test still passes.
    if (bytes == "escaped") {
      EXPECT_EQ(fs::path(path).parent_path(), fs::path("home/WORK/TEMP")) << path;
    }
  }
}

// The question names the file Yes deletes, as the System screen shows it,
// and Escape answers No: the load goes on and the first packet stays.
TEST_F(QwkLoad, TheDeleteQuestionNamesThePacketAndEscapeAnswersNo) {
  const Files files = testPacket();
  // Both archives hold the same files and so the same system; the path stored last in SYSTEM.DAT
  // is what tells which of them is loaded.
  pack(files, zipCommand(files), "FIRST.QWK");
  pack(files, lhaCommand(files), "SECOND.LZH");
  const std::string script = loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey S\n" +
                             "expect 160 280 Block1 " + cells("C:\\FIRST.QWK", 50) + "\n" + loadScript("SECOND.LZH") +
                             deleteQuestion("C:\\FIRST.QWK") + "key Escape\n" +
                             "expect-title Kestrune Reader - Message Viewer\n";
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(home / "FIRST.QWK"));
  EXPECT_EQ(readSystemDat(work("SYSTEM.DAT")).strings.back(), "C:\\SECOND.LZH");
}

TEST_F(QwkLoad, YesDeletesThePacketFileAndItsMessagesNoKeepsBoth) {
  const Files files = testPacket();
  pack(files, zipCommand(files), "FIRST.QWK");
  pack(files, lhaCommand(files), "SECOND.LZH");
  // Loading the second asks about the first: Enter answers No, which keeps
  // it. Quitting asks about the second: Yes deletes it and empties the work
  // directory.
  const std::string script = loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey S\n" +
                             loadScript("SECOND.LZH") + deleteQuestion("C:\\FIRST.QWK") + "key Enter\n" +
                             "expect-title Kestrune Reader - Message Viewer\nkey Q\n" +
                             deleteQuestion("C:\\SECOND.LZH") + "key Y\n";
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(home / "FIRST.QWK"));
  EXPECT_FALSE(fs::exists(home / "SECOND.LZH"));
  // The SYSTEMS directory is still there below WORK, so this list has to be of files alone.
  EXPECT_EQ(kestrune::test::hostFileNames(home / "WORK"), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(home / "WORK" / "SYSTEMS" / "MYBBS.DAT"));  // copies outlive the packet
}

// The loaded packet's own file chosen again is loaded again: a Yes to
// deleting it would take the very file being loaded, so it is not asked.
TEST_F(QwkLoad, LoadingTheLoadedPacketAgainReloadsItWithoutOfferingToDeleteIt) {
  const Files files = testPacket();
  pack(files, zipCommand(files), "FIRST.QWK");
  // Chosen again in other letters, as DOS names are.
  const std::string script = loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey S\n" +
                             loadScript("first.qwk") + "expect-title Kestrune Reader - Message Viewer\nkey Q\n" +
                             deleteQuestion("C:\\first.qwk") + "key N\n";
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(home / "FIRST.QWK"));
  // The path is kept in the letters chosen the second time, though the file is still FIRST.QWK on
  // the host. The question at the end shows it the same way.
  EXPECT_EQ(readSystemDat(work("SYSTEM.DAT")).strings.back(), "C:\\first.qwk");
  // The loaded messages must be filled in again by the reload, not merely cleared.
  EXPECT_FALSE(readSystemDat(work("SYSTEM.DAT")).areas.empty());
}

// Waiting on the archiver is work under way: the lines after the load wait
// for a slow unpack as for any work, so the close that comes next ends the
// program only once the packet is in.
TEST_F(QwkLoad, AScriptWaitsForASlowUnpackBeforeItsNextLine) {
  const Files files = testPacket();
  pack(files, zipCommand(files), "FIRST.QWK");
  const fs::path slow = root / "slow";
  fs::create_directories(slow);
  // PATH may be unset, and building a string from a null pointer is undefined, so a usual path
  // stands in for it in both places below.
  const char* path = std::getenv("PATH");
  // The wrapper waits a second and then hands over to the real unzip. It sets PATH back first;
  // with its own directory still in front, exec would find the wrapper again and go round without
  // end.
  hostWrite(slow / "unzip", "#!/bin/sh\nsleep 1\nPATH='" + std::string(path ? path : "/usr/bin:/bin") +
                                "'\nexec unzip \"$@\"\n");
  fs::permissions(slow / "unzip", fs::perms::owner_all);
  // The wrapper's directory goes in front of PATH for this run. A close that did not wait would
  // end the program during that second, before SYSTEM.DAT is stored.
  const ReaderRun run = runReader(home, "", loadScript("FIRST.QWK") + "close\n",
                                  "PATH='" + slow.string() + ":" + (path ? path : "/usr/bin:/bin") + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(fs::exists(home / "WORK" / "SYSTEM.DAT"));
  EXPECT_EQ(readSystemDat(work("SYSTEM.DAT")).strings.back(), "C:\\FIRST.QWK");
  EXPECT_FALSE(readSystemDat(work("SYSTEM.DAT")).areas.empty());
  EXPECT_FALSE(fs::exists(home / "WORK" / "LOADING.FLG"));
}

TEST_F(QwkLoad, AnArchiveWithoutTheFilesLeavesTheLoadedPacket) {
  const Files files = testPacket();
  pack(files, zipCommand(files), "GOOD.QWK");
  // Cut short in transfer: the local headers still name CONTROL.DAT and
  // MESSAGES.DAT, but there is no central directory to unpack by.
  const Files stored = {{"CONTROL.DAT", kControl}, {"MESSAGES.DAT", messagesDat(testMessages())}};
  // The first "MESSAGES.DAT" is the one in the entry's local header, so 200 bytes on from it is
  // inside that entry's 1408 bytes of data. CONTROL.DAT lies whole before the cut.
  const std::string whole = kestrune::storedZipArchive(stored);
  hostWrite(home / "CUT.QWK", whole.substr(0, whole.find("MESSAGES.DAT") + 200));
  // The second run starts with GOOD.QWK loaded by the first.
  std::string script = loadScript("CUT.QWK") + deleteQuestion() +
                       "key N\n" + promptExpects({"Decompression was unsuccessful!"}) + "key Enter\n" +
                       "expect-title Kestrune Reader - Message Viewer\nkey S\n" +
                       "expect 160 160 Block1 " + cells("Kestrune Test BBS", 50) + "\n" +
                       "expect 160 280 Block1 " + cells("C:\\GOOD.QWK", 50) + "\n" + "key Q\nkey N\n";
  // Runs at once, so GOOD.QWK is loaded and its SYSTEM.DAT read before the second run starts. The
  // script above is just text until then. No is answered at the end to keep both packet and
  // messages for that run.
  const std::string systemBefore = [&] {
    const ReaderRun first = runReader(home, "", loadScript("GOOD.QWK") +
                                                    "expect-title Kestrune Reader - Message Viewer\nkey Q\nkey N\n");
    EXPECT_EQ(first.status, 0) << first.output;
    return work("SYSTEM.DAT");
  }();
  const std::string areaBefore = work("0.DAT");
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  // Byte for byte the same as before: the failed unpack must be noticed before anything of the
  // loaded packet is replaced.
  EXPECT_EQ(work("SYSTEM.DAT"), systemBefore);
  EXPECT_EQ(work("0.DAT"), areaBefore);
}

TEST_F(QwkLoad, MessagesOfConferencesControlDatDoesNotNameGetAreasOfTheirOwn) {
  // No conference 0 to fall back on; messages for conferences 7 and 2,
  // which CONTROL.DAT does not name, as real packets have them.
  const std::string control =
      "Small BBS\r\nThere\r\n1\r\nSysop Only\r\nLongIdentifier\r\n\r\nUSER\r\n\r\n0\r\n0\r\n0\r\n"
      "3\r\nThree\r\n";
  const std::vector<Message> messages = {
      {' ', "01-01-24", "12:00", "All", "A", "Kept", 3, 0, "kept"},
      {' ', "01-01-24", "12:00", "All", "B", "Lost one", 7, 0, "seven"},
      {' ', "01-01-24", "12:00", "All", "C", "Lost two", 7, 0, "seven again"},
      {' ', "01-01-24", "12:00", "All", "D", "Lost three", 2, 0, "two"},
  };
  // This DOOR.ID has a version but no door name, and the System screen is expected to show "2.1"
  // alone, without the dash that joins the two elsewhere.
  const Files files = {{"CONTROL.DAT", control}, {"MESSAGES.DAT", messagesDat(messages)}, {"DOOR.ID", "VERSION = 2.1\r\n"}};
  pack(files, zipCommand(files), "SMALL.QWK");
  // The packet was not whole, and is said once.
  const std::string script = loadScript("SMALL.QWK") +
                             promptExpects({"This packet is damaged!", "Some messages were not processed."}) +
                             "key Enter\nexpect-title Kestrune Reader - Message Viewer\nkey S\n" +
                             "expect 160 220 Block1 " + cells("Sysop Only", 50) + "\n" +
                             "expect 160 260 Block1 " + cells("2.1", 50) + "\nkey Q\nkey N\n";
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  const SystemDat system = readSystemDat(work("SYSTEM.DAT"));
  ASSERT_EQ(system.strings.size(), 10u);
  EXPECT_EQ(system.strings[0], "LONGIDEN");  // the first 8 characters without a comma
  // Areas 2 and 7 are named "Conference" and their number, and sorted by that name together with
  // "Three", so 7 comes before 3.
  std::vector<std::tuple<int, std::string, int>> areas;
  for (const auto& a : system.areas) areas.emplace_back(a.number, a.name, a.count);
  // In name order, as every area of the packet.
  EXPECT_EQ(areas, (std::vector<std::tuple<int, std::string, int>>{
                       {2, "Conference 2", 1}, {7, "Conference 7", 2}, {3, "Three", 1}}));
  // With 3 as the highest, 7 is read again from its low byte, which is 7 as well, so the messages
  // stay under the number their header names.
  const auto packet = readMessagesDat(messagesDat(messages), 3);
  EXPECT_EQ(readAreaFile(work("3.DAT")), packet.at(3));
  EXPECT_EQ(readAreaFile(work("7.DAT")), packet.at(7));
  EXPECT_EQ(readAreaFile(work("2.DAT")), packet.at(2));
}

TEST_F(QwkLoad, EveryEntryCountsAndBulletinsComeInTheirNumbersOrder) {
  // 150 bulletins ahead of CONTROL.DAT and MESSAGES.DAT in the archive, and
  // numbers that sort differently as text.
  Files files;
  // Counts down, so the archive holds the bulletins in reverse. As text, 10 would sort before 2;
  // neither order may show in the result.
  for (int i = 150; i >= 1; --i) files.push_back({"BLT-0." + std::to_string(i), "Bulletin text " + std::to_string(i)});
  files.push_back({"BLT-2.1", "area two"});
  files.push_back({"MESSAGES.DAT", messagesDat(testMessages())});
  files.push_back({"CONTROL.DAT", kControl});
  pack(files, zipCommand(files), "MANY.QWK");
  const std::string script = loadScript("MANY.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey Q\nkey N\n";
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<Stored> bulletins = readAreaFile(work("FFFF.DAT"));
  ASSERT_EQ(bulletins.size(), 151u);
  for (int i = 1; i <= 150; ++i) {
    // Titles carry two numbers: the running one over all bulletins and the one from the file's
    // name. They agree for area 0, and the last title, 151 for area 2's bulletin 1, shows them
    // apart.
    EXPECT_EQ(bulletins[static_cast<std::size_t>(i - 1)].subject,
              "Bulletin " + std::to_string(i) + ": Area 0 - Bulletin #" + std::to_string(i));
  }
  EXPECT_EQ(bulletins.back().subject, "Bulletin 151: Area 2 - Bulletin #1");
}

TEST_F(QwkLoad, ALoadedPacketIsReadThroughTheAreaIndexTheViewerAndExport) {
  pack(testPacket(), zipCommand(testPacket()), "MYBBS.QWK");
  // Ctrl+Down leads from the viewer to the area index, whose rows are checked next.
  std::string script = loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey Ctrl+Down\n";
  // The first bulletin has been shown; the two messages to Tess Reader are
  // her Personal Mail, after the bulletins.
  const char* const rows[][2] = {{"Block2Inverse", "    2      1 BULLETINS"},
                                 {"Block1Inverse", "    2      2 Personal Mail"},
                                 {"Block1", "    1      1 Announcements"},
                                 {"Block1", "    1      1 Buy and Sell"},
                                 {"Block1", "    1      1 local talk"},
                                 {"Block1", "    2      2 Main Board"}};
  for (int r = 0; r < 6; ++r) {
    // Rows are 16 apart, so the six are looked for at 50, 66 and on to 130.
    script += "expect 40 " + std::to_string(50 + 16 * r) + " " + rows[r][0] + " " + cells(rows[r][1], 70) + "\n";
  }
  // End reaches the last row, Main Board. Eve's "Stray" is shown ahead of Ada's "Welcome" although
  // it is stored after it, so the viewer's order is not the file's. Eve's 00:00 appears as 12:00
  // am.
  script += "key End\nkey Enter\n"
            "expect 50 8 Block1 Main Board\nexpect 50 28 Block1 Eve\nexpect 50 68 Block1 Stray\n"
            "expect 410 8 Block1 1/2/2025\nexpect 410 28 Block1 12:00 am\nexpect 410 48 Block1 1 of 2\n"
            "key Right\nexpect 50 28 Block1 Ada\nexpect 410 8 Block1 3/15/2024\nexpect 410 28 Block1 09:05 am\n"
            "expect 410 48 Block1 2 of 2\n"
            "key e\ntype WELCOME.TXT\nkey Enter\nexpect 50 28 Block1 Ada\nkey q\nkey n\n";
  const ReaderRun run = runReader(home, "", script);
  EXPECT_EQ(run.status, 0) << run.output;
  // The export writes CR LF where the stored text has '\r', and ends the last line although the
  // stored text does not.
  EXPECT_EQ(hostRead(home / "WELCOME.TXT"),
            "Area: Main Board\r\nFrom: Ada\r\n  To: All\r\nSubj: Welcome\r\n\r\nFirst line\r\nSecond line\r\n");
}

TEST_F(QwkLoad, AReplyWhoseSubjectTheHeaderCutFollowsItsOriginalInTheMessageIndex) {
  // The header's 25 characters cut both subjects; without its "Re: " the
  // reply's is the beginning of the original's.
  const std::vector<Message> thread = {
      {' ', "03-16-24", "08:00", "Ada", "Ben", "Re: Meeting about the new board", 0, 0, "Yes\xE3"},
      {' ', "03-14-24", "09:00", "All", "Cal", "Meeting agenda", 0, 0, "Items\xE3"},
      {' ', "03-17-24", "07:30", "Ben", "Ada", "RE: meeting about the new board", 0, 0, "Good\xE3"},
      {' ', "03-15-24", "10:00", "All", "Ada", "Meeting about the new board", 0, 0, "Shall we?\xE3"},
  };
  const Files files = {{"CONTROL.DAT",
                        "Kestrune Test BBS\r\nTestville\r\n+1 555 0100\r\nJane Sysop, Sysop\r\n0,MYBBS\r\n"
                        "12-01-2024,12:00:00\r\nTess Reader\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain Board\r\n"},
                       {"MESSAGES.DAT", messagesDat(thread)}};
  pack(files, zipCommand(files), "MYBBS.QWK");
  std::string script = loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n";
  // The original is the message shown first, although it is the last one in the packet.
  script += "expect 50 68 Block1 " + cells("Meeting about the new boa", 39) + "\nkey Ctrl+Up\n";
  const char* const rows[][2] = {{"Block2Inverse", "    1  Meeting about the new boa"},
                                 {"Block1", "    2 \x07Meeting about the new"},
                                 {"Block1", "    3 \x07meeting about the new"},
                                 {"Block1", "    4 \x07Meeting agenda"}};
  for (int r = 0; r < 4; ++r) {
    script += "expect 40 " + std::to_string(50 + 16 * r) + " " + rows[r][0] + " " + cells(rows[r][1], 70) + "\n";
  }
  // One row down is Ben's reply, the older of the two, which is checked by its sender and date.
  script += "key Down\nkey Enter\nexpect 50 28 Block1 Ben\nexpect 410 8 Block1 3/16/2024\nkey q\nkey n\n";
  const ReaderRun run = runReader(home, "", script);
  EXPECT_EQ(run.status, 0) << run.output;
}

// The processes whose command line holds marker, from /proc.
int processesWith(const std::string& marker) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // In /proc the directories with all-digit names are the processes. An empty name has to be
    // ruled out by itself, as the search for another character finds none in it either.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = hostRead(entry.path() / "cmdline");
    // The arguments in cmdline are separated by NULs. With blanks in their place a marker such as
    // "sleep 29.1234" can be found across two arguments.
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(marker) != std::string::npos) ++count;
  }
  return count;
}

TEST_F(QwkLoad, ClosingTheWindowDuringAnUnpackEndsTheArchiver) {
  // The first start links the stand-ins into C:\TOOLS\; the unpackers there
  // become one that never ends on its own, known by its command line.
  ASSERT_EQ(runReader(home, "", "expect-title Kestrune Reader - Systems Menu\n").status, 0);
  // Both a length of time for sleep and a mark of this test's own process: process 1234 gives
  // 29.1234 seconds. That outlasts the run, yet a sleeper left behind still ends by itself.
  const std::string marker = "29." + std::to_string(::getpid());
  for (const char* name : {"PKUNZIP.EXE", "WINZIP.EXE", "WINZIP32.EXE"}) {
    const fs::path tool = home / "TOOLS" / name;
    // The tool is a link, so writing to it without removing it first would change the file it
    // points to.
    fs::remove(tool);
    // exec puts sleep in the shell's place, so the process started as the unpacker is the very one
    // the marker finds.
    hostWrite(tool, "#!/bin/sh\nexec sleep " + marker + "\n");
    fs::permissions(tool, fs::perms::owner_all);
  }
  // Unlike the plain close in the slow unpack test, which waits for the load, this one arrives
  // while the unpacker is at work.
  const ReaderRun run = runReader(home, "", loadScript("SAMPLE.QWK") + "interrupt close\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // On a busy machine the close may come before the unpacker has even begun;
  // either way none of it may be left running once the reader has ended.
  EXPECT_EQ(processesWith("sleep " + marker), 0) << "the unpacker was left running";
}
