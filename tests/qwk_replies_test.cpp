// The QWK reply packet: the .MSG blocks byte for byte, reading damaged reply
// files, and through the real program the .REP it writes when a packet is
// left (unpacked with the real unzip and read by this file's own reader of
// the QWK reply layout), loaded back for the same or another known system,
// refused for an unknown one, and kept from being lost when no archiver can
// make it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "packets/qwk/qwk_replies.h"
#include "packets/qwk/sample_packet.h"
#include "replies/reply_store.h"
#include "tests/reader_home.h"
#include "tests/reply_file.h"
#include "tests/work_files.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// 25 visible characters and a CR, 26 bytes in all. Tests that compare split lines use substr(0,
// 25) to leave the CR out.
const std::string kTear = "___ Kestrune Reader - 1.5\r";

// Cuts as well as fills: a 33-character subject padded to 25 comes out as "A subject longer than
// twe".
std::string pad(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// A header block and its text blocks as the QWK reply layout gives them,
// text with CR line ends.
std::string layoutBlocks(char status, int conference, const std::string& date, const std::string& time,
                         const std::string& to, const std::string& from, const std::string& subject,
                         const std::string& text, int position) {
  std::string body = text;
  for (char& c : body)
    if (c == '\r') c = '\xE3';
  // The division plus one leaves room for at least one blank after the text. 34 bytes give one
  // block, while exactly 128 bytes give two, the second all blanks. The count in the header is one
  // higher because it includes the header block itself.
  const std::size_t blocks = body.size() / 128 + 1;
  body.resize(blocks * 128, ' ');
  std::string h(1, status);
  // The widths must add up to 128: status 1, conference 7, date 8, time 5, three names of 25, 20
  // blanks and the count of 6 reach offset 122. Then come 0xE1, two bytes of conference, two of
  // position and a blank.
  h += pad(std::to_string(conference), 7) + pad(date, 8) + pad(time, 5) + pad(to, 25) + pad(from, 25) +
       pad(subject, 25) + std::string(20, ' ') + pad(std::to_string(blocks + 1), 6) + '\xE1';
  // Low byte first: conference 300 is written as 44 and then 1, since 44 + 1 * 256 = 300.
  h += static_cast<char>(conference & 0xFF);
  h += static_cast<char>(conference >> 8);
  h += static_cast<char>(position & 0xFF);
  h += static_cast<char>(position >> 8);
  h += ' ';
  return h + body;
}

// ---- the .MSG as other QWK software reads it -------------------------------

struct ReadReply {
  char status;
  // The conference stands in the header twice, as digits and as two bytes. Both are kept apart so
  // that a comparison notices when they disagree.
  int conference, binaryConference, position;
  std::string date, time, to, from, subject;
  std::vector<std::string> lines;
  bool operator==(const ReadReply&) const = default;
};

// Lets a failed comparison print the fields of each reply; without it the test library would fall
// back to dumping raw bytes.
std::ostream& operator<<(std::ostream& out, const ReadReply& r) {
  out << "{'" << r.status << "' " << r.conference << "/" << r.binaryConference << " #" << r.position << " " << r.date
      << " " << r.time << " '" << r.to << "' '" << r.from << "' '" << r.subject << "'";
  for (const std::string& line : r.lines) out << " [" << line << "]";
  return out << "}";
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Reads block 0 and every reply; fails the test when the blocks do not add
// up to the file or a header breaks the layout.
std::vector<ReadReply> readReplyFile(const std::string& file, std::string& id) {
  std::vector<ReadReply> replies;
  // A file made only of whole blocks is the ground for the walk below, which moves in steps of
  // 128. The expectation does not stop the reading, so the loop checks its own bounds as well.
  EXPECT_EQ(file.size() % 128, 0u);
  id = trimmed(file.substr(0, 8));
  std::size_t at = 128;
  while (at + 128 <= file.size()) {
    const std::string h = file.substr(at, 128);
    const int blocks = std::atoi(trimmed(h.substr(116, 6)).c_str());
    EXPECT_GE(blocks, 2) << "at " << at;
    // The expectation above only records a failure, so the loop has to leave by itself. A count of
    // 0 would keep it on the same header for good, and a count past the end would take a short
    // text. Leaving here also fails the check after the loop, as the position then falls short of
    // the file size.
    if (blocks < 2 || at + static_cast<std::size_t>(blocks) * 128 > file.size()) break;
    EXPECT_EQ(static_cast<unsigned char>(h[122]), 0xE1);
    EXPECT_EQ(h[127], ' ');
    EXPECT_EQ(h.substr(96, 20), std::string(20, ' '));
    ReadReply r{h[0],
                std::atoi(h.substr(1, 7).c_str()),
                static_cast<unsigned char>(h[123]) | (static_cast<unsigned char>(h[124]) << 8),
                static_cast<unsigned char>(h[125]) | (static_cast<unsigned char>(h[126]) << 8),
                h.substr(8, 8),
                h.substr(16, 5),
                trimmed(h.substr(21, 25)),
                trimmed(h.substr(46, 25)),
                trimmed(h.substr(71, 25)),
                {}};
    std::string text = file.substr(at + 128, static_cast<std::size_t>(blocks - 1) * 128);
    // The padding is blanks after the last line end.
    const std::size_t end = text.find_last_of('\xE3');
    // When the text has no line end, the search gives npos and npos + 1 wraps to 0, so the whole
    // text must be blank to pass.
    EXPECT_EQ(text.find_first_not_of(' ', end + 1), std::string::npos);
    // Each pass takes one line up to its 0xE3. While p is not past the last line end the find must
    // succeed; the npos test keeps a text without line ends from entering the loop.
    for (std::size_t p = 0; p <= end && end != std::string::npos;) {
      const std::size_t e = text.find('\xE3', p);
      r.lines.push_back(text.substr(p, e - p));
      p = e + 1;
    }
    replies.push_back(r);
    // The count includes the header, so this lands on the next header. A one-line reply with count
    // 2 moves the position by 256 bytes.
    at += static_cast<std::size_t>(blocks) * 128;
  }
  EXPECT_EQ(at, file.size());
  return replies;
}

}  // namespace

// ---- the blocks -------------------------------------------------------------

TEST(QwkReplyBlocks, HeaderTextAndPaddingFollowTheLayout) {
  // Chosen to fill a block to the last byte: 60 + 1 and 39 + 1 bytes of lines, one CR for the
  // blank line and 26 bytes of tear line make 128.
  const std::string line60(60, 'A'), line39(39, 'B');
  struct Case {
    const char* what;
    QwkReply reply;
    std::vector<std::string> lines;
    std::string expected;
  } cases[] = {
      {"a private one-line reply of 1999 fits one text block",
       {true, 12, (1999 - 1980) * 512 + 3 * 32 + 24, 14 * 64 + 5, "Bob", "Tess Reader", "Hello", ""},
       {"Hi Bob\r"},
       layoutBlocks('*', 12, "03-24-99", "14:05", "BOB", "TESS READER", "Hello", "Hi Bob\r\r" + kTear, 3)},
      {"the year 2000 is 00; only a-z are upper-cased",
       {false, 300, (2000 - 1980) * 512 + 1 * 32 + 1, 0 * 64 + 7, "Zo\x89 \xE0\xE9", "\x82mile", "Sub", ""},
       {"x\r"},
       layoutBlocks(' ', 300, "01-01-00", "00:07", "ZO\x89 \xE0\xE9", "\x82MILE", "Sub", "x\r\r" + kTear, 3)},
      {"a text that fills its block exactly gets a block of blanks",
       {false, 5, 0, 0, "All", "Me", "A subject longer than twenty-five", ""},
       {line60 + "\r", line39 + "\r"},
       layoutBlocks(' ', 5, "00-00-80", "00:00", "ALL", "ME", "A subject longer than twenty-five",
                    line60 + "\r" + line39 + "\r\r" + kTear, 3)},
      {"a tagline is followed by the tear line directly; a wrapped line gets its CR",
       {false, 0, 0, 0, "All", "Me", "S", ""},
       {"word word ", "end\r", "... Sent offline\r"},
       layoutBlocks(' ', 0, "00-00-80", "00:00", "ALL", "ME", "S", "word word \rend\r... Sent offline\r" + kTear,
                    3)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases give lines as the editor holds them, where only a hard-ended line has a CR. The
    // text is built from them here, so one comparison covers both steps: CRs for wrapped lines and
    // the tear line, then the header and padding.
    c.reply.text = qwkReplyText(c.lines);
    EXPECT_EQ(qwkReplyBlocks(c.reply, 3), c.expected);
  }
  // The block count and the blocks written agree at the edge.
  EXPECT_EQ(cases[2].expected.size(), 3u * 128);
  // The exact fit needs the header, 128 bytes of text and a block of blanks, so the count is 3 and
  // the size 384. The 34-byte text of the first case fits one text block and gives 2.
  EXPECT_EQ(cases[2].expected.substr(116, 6), "3     ");
  EXPECT_EQ(cases[2].expected.substr(256), std::string(128, ' '));
  EXPECT_EQ(cases[0].expected.substr(116, 6), "2     ");
  EXPECT_EQ(qwkReplyIdBlock("MYBBS"), pad("MYBBS", 128));
}

// The blank line put before the tear line goes with it, which is why "Hi" keeps one CR and not
// two. After a tagline no blank line was added, so only the tear line goes. The version may differ
// and the last CR may be absent, but the line must be this program's and must be the last one.
TEST(QwkReplyBlocks, OnlyThisProgramsTearLineAtTheEndIsRemoved) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"Hi\r\r" + kTear, "Hi\r"},  // a very short reply
      {"\r\r" + kTear, "\r"},
      {"... tag\r" + kTear, "... tag\r"},
      {"a\r\r___ Kestrune Reader - 1.4", "a\r"},  // another version, its line end trimmed away
      {"Quote:\r___ Other Reader 2.0\rmy answer\r\r" + kTear, "Quote:\r___ Other Reader 2.0\rmy answer\r"},
      {"___ Kestrune Reader - 1.5 quoted\rstill mine\r", "___ Kestrune Reader - 1.5 quoted\rstill mine\r"},
      {"No tear line\r", "No tear line\r"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutTearLine(c.text), c.expected) << c.text;
}

namespace {

// Makes one header block with a count field of the caller's choice and no text behind it. The
// conference argument reaches only the digits; the two binary bytes hold 1 whatever is passed. The
// length 6 on the last literal is needed because its NULs would otherwise end it early.
std::string header(const std::string& count, int conference = 1) {
  return layoutBlocks(' ', conference, "01-01-24", "12:00", "To", "From", "Subject", "", 0).substr(0, 116) +
         pad(count, 6) + std::string("\xE1\x01\x00\x00\x00 ", 6);
}

// The parse result is dropped on purpose: these tests look at which replies survive, and the texts
// come back with the tear line already removed.
std::vector<std::string> textsOf(const std::string& file) {
  std::vector<QwkReply> replies;
  parseQwkReplies(ByteView(file), kReplyTextSize, replies);
  std::vector<std::string> texts;
  for (const QwkReply& r : replies) texts.push_back(r.text);
  return texts;
}

}  // namespace

TEST(QwkReplyBlocks, DamagedFilesKeepTheRepliesBeforeTheDamage) {
  const std::string id = pad("MYBBS", 128);
  const std::string good = layoutBlocks(' ', 1, "01-01-24", "12:00", "A", "B", "C", "good\r\r" + kTear, 0);
  // A fixed formula and no random source, so a failure repeats. 1000 bytes are seven blocks and
  // 104 bytes, which also leaves a partial block at the end.
  std::string garbage;
  for (int i = 0; i < 1000; ++i) garbage += static_cast<char>((i * 7919 + 13) & 0xFF);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> texts;
  } cases[] = {
      // A count no reply has, or one past the end, ends the reading: text
      // blocks never pass for headers, nor headers for text.
      {"block count 0", id + header("0") + good, {}},
      {"a negative block count", id + good + header("-5") + good, {"good\r"}},
      {"a block count that is no number", id + header("abc") + good, {}},
      {"a huge block count", id + good + header("999999") + pad("cut", 128) + good, {"good\r"}},
      {"a count past 64 bits", id + good + header("99999999999999999999") + pad("x", 128), {"good\r"}},
      {"a truncated last reply", id + good + good.substr(0, 200), {"good\r"}},
      {"a reply cut inside its text", id + good + good.substr(0, 140), {"good\r"}},
      {"a file of one block", id, {}},
      {"a file shorter than a block", "MYBBS", {}},
      {"a header in the last block has no text", id + good + header("2"), {"good\r"}},
  };
  // Everything before the damage must be returned and nothing after it, even where a good reply
  // follows: a wrong count leaves no way to tell where the next header starts. A reply of 256
  // bytes cut to 200 or 140 is dropped whole, not returned with part of its text.
  for (const Case& c : cases) EXPECT_EQ(textsOf(c.file), c.texts) << c.what;
  textsOf(garbage);  // no crash, no hang
  // Conference numbers outside 0-65535 are not taken.
  std::vector<QwkReply> replies;
  // Seven characters replace seven, so the later fields keep their offsets. The binary bytes still
  // hold 1, a usable number, yet the reply must end with no area: the digits decide and the bytes
  // are no fallback.
  parseQwkReplies(ByteView(id + header("2", 0).replace(1, 7, "70000  ") + pad("x", 128)), kReplyTextSize, replies);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].conference, kNoReplyArea);
}

// ---- through the real program ----------------------------------------------

namespace {

// A REPLY.DAT record with the given flags, area, date and time.
constexpr auto record = datedReplyImage;

// Together with their CRs, the blank line and the tear line these fill exactly one 128-byte block,
// so the "Full block" reply takes the extra block of blanks through the real program too.
const std::string kLine60(60, 'A'), kLine39(39, 'B');

// Known replies, in recipient order.
std::string knownReplies() {
  // The order matters to the tests: replies are compared by index after a round trip, and a new
  // reply to "All" is expected between Alice and Chris. Flag 1 on the first one means private and
  // becomes the '*' status in the packet.
  return record(1, 1, 1999, 3, 24, 14, 5, "Alice", "New Reader", "A subject longer than twenty-five", "Hi Alice\r") +
         record(0, 3, 2000, 1, 1, 0, 7, "Chris \xE0\xE1", "New Reader", "Full block",
                kLine60 + "\r" + kLine39 + "\r") +
         record(0, 0, 2000, 2, 29, 23, 59, "Dana", "New Reader", "Tagged", "Thanks\r\r... Sent offline\r");
}

// Each test gets an empty home directory that the program sees as drive C:. Every run is a fresh
// start of the program, so what one run leaves for the next is only what lies on disk, mainly
// under WORK. Tests use this to place or remove REPLY.DAT between two runs.
class QwkReplyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-qwkreplies");
    home_ = dir_ / "home";
    fs::create_directories(home_);
    // The fixed clock makes stamps predictable: a reply stored during a run is expected with
    // 12-24-98 and 22:05.
    environment_.set("KESTRUNE_CLOCK", "12/24/1998 22:05:00");
  }
  void TearDown() override { fs::remove_all(dir_); }

  ReaderRun run(const std::string& script) { return runReader(home_, "", script); }
  std::string work(const std::string& name) const { return readHostFile(home_ / "WORK" / name); }
  // The one file of a .REP, unpacked by the real unzip.
  std::string unpacked(const std::string& rep, const std::string& name) {
    // The listing must equal the one name, so an archive with a second entry fails before its
    // content is looked at.
    EXPECT_EQ(zipEntryNames(home_ / rep), name + "\n");
    return zipEntry(home_ / rep, name);
  }
  // A .REP made by the real zip holding one .MSG.
  void writeRep(const std::string& rep, const std::string& msgName, const std::string& msg) {
    const fs::path pack = dir_ / "pack";
    fs::create_directories(pack);
    hostWrite(pack / msgName, msg);
    // zip updates an archive that already exists, so callers that want a fresh packet remove the
    // old one first. A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(runCommand("cd '" + pack.string() + "' && zip -q '" + (home_ / rep).string() + "' " + msgName).status, 0);
    fs::remove_all(pack);
  }
  // Loads the sample packet and quits keeping it.
  void loadSample() {
    // The home directory starts empty; the run itself provides SAMPLE.QWK. The system stays loaded
    // on disk afterwards, and the packet stays because the delete question is answered with No.
    const ReaderRun r = run(kLoadSample + "expect-title Kestrune Reader - Message Viewer\n" + kQuitKeeping);
    ASSERT_EQ(r.status, 0) << r.output;
  }

  static inline const std::string kLoadSample = "key L\ntype SAMPLE.QWK\nkey Enter\n";
  // Some tests put an expectation between the key and the question and use substr(6) to skip "key
  // Q" and its newline. Those six characters must stay at the front, or the scripts break in the
  // middle of a word.
  static inline const std::string kQuitKeeping =
      "key Q\n" + deleteQuestion("C:\\SAMPLE.QWK") + "key N\n";
  // The No to the delete question, whichever packet it names.
  static inline const std::string kKeepingAnyPacket = deleteQuestion() + "key N\n";
  // Replies to the message on view. The click closes the editor and brings back the Reply Menu
  // with the reply stored, so a script can go straight on to quitting.
  static inline const std::string kNewReply =
      "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\nexpect-title Kestrune Reader - Reply Editor\n"
      "type Thanks for the welcome.\nclick 520 75\nexpect-title Kestrune Reader - Reply Menu\n";

  fs::path dir_, home_;
  EnvironmentOverride environment_;
};

// Types the name into the load dialog as kLoadSample does, but leaves what follows to the caller,
// since a reply packet may bring a question, a refusal or a menu.
std::string loadScript(const std::string& name) { return "key L\ntype " + name + "\nkey Enter\n"; }

}  // namespace

TEST_F(QwkReplyRun, QuitWritesTheRepliesAsTheQwkReplyLayoutHasThem) {
  loadSample();
  EXPECT_FALSE(fs::exists(home_ / "KSAMPLE.REP"));  // no replies, no packet
  // Written straight into the work directory, so the replies have known dates and areas, which
  // replies typed in the editor would take from the clock and the message.
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  const ReaderRun r = run(kNewReply + kQuitKeeping);
  ASSERT_EQ(r.status, 0) << r.output;

  const std::string msg = unpacked("KSAMPLE.REP", "KSAMPLE.MSG");
  // Positions run from 0 in the order of the store, so the reply typed in this run is number 1,
  // between Alice and Chris. It has conference 2 and the clock's date, while the others keep the
  // dates of their records.
  const std::string expected =
      pad("KSAMPLE", 128) +
      layoutBlocks('*', 1, "03-24-99", "14:05", "ALICE", "NEW READER", "A subject longer than twe", "Hi Alice\r\r" + kTear,
                   0) +
      layoutBlocks(' ', 2, "12-24-98", "22:05", "ALL", "NEW READER", "Bulletin 1: Welcome",
                   "Thanks for the welcome.\r\r" + kTear, 1) +
      layoutBlocks(' ', 3, "01-01-00", "00:07", "CHRIS \xE0\xE1", "NEW READER", "Full block",
                   kLine60 + "\r" + kLine39 + "\r\r" + kTear, 2) +
      layoutBlocks(' ', 0, "02-29-00", "23:59", "DANA", "NEW READER", "Tagged", "Thanks\r\r... Sent offline\r" + kTear,
                   3);
  EXPECT_EQ(msg, expected);

  std::string id;
  // Reads the same bytes a second time with a reader that follows the counts. The comparison above
  // shows the bytes are as expected; this one shows that they can be walked from header to header.
  const std::vector<ReadReply> read = readReplyFile(msg, id);
  EXPECT_EQ(id, "KSAMPLE");
  const std::vector<ReadReply> want = {
      {'*', 1, 1, 0, "03-24-99", "14:05", "ALICE", "NEW READER", "A subject longer than twe", {"Hi Alice", "", kTear.substr(0, 25)}},
      {' ', 2, 2, 1, "12-24-98", "22:05", "ALL", "NEW READER", "Bulletin 1: Welcome", {"Thanks for the welcome.", "", kTear.substr(0, 25)}},
      {' ', 3, 3, 2, "01-01-00", "00:07", "CHRIS \xE0\xE1", "NEW READER", "Full block", {kLine60, kLine39, "", kTear.substr(0, 25)}},
      {' ', 0, 0, 3, "02-29-00", "23:59", "DANA", "NEW READER", "Tagged", {"Thanks", "", "... Sent offline", kTear.substr(0, 25)}},
  };
  EXPECT_EQ(read, want);
  // The archive was renamed into place; the replies stay with the packet.
  EXPECT_FALSE(fs::exists(home_ / "TEMP_REP.ZIP"));
  EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 4u);
}

TEST_F(QwkReplyRun, AReplyPacketOfTheLoadedSystemComesBackIntoTheReplyMenu) {
  loadSample();
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  ASSERT_EQ(run(kQuitKeeping).status, 0);
  const std::string first = readHostFile(home_ / "KSAMPLE.REP");
  ASSERT_FALSE(first.empty());
  // A new .REP replaces the old one.
  hostWrite(home_ / "KSAMPLE.REP", "old");
  // The old file is no archive at all, so a program that tried to add to it would fail. The first
  // four bytes checked next are the signature of a zip entry.
  ASSERT_EQ(run(kQuitKeeping).status, 0);
  EXPECT_EQ(readHostFile(home_ / "KSAMPLE.REP").substr(0, 4), "PK\x03\x04");

  // With the store gone, whatever the Reply Menu shows can only have come out of the packet.
  fs::remove(home_ / "WORK" / "REPLY.DAT");
  const ReaderRun r = run(loadScript("KSAMPLE.REP") + "expect-title Kestrune Reader - Reply Menu\n" +
                          "expect 80 35 Block2Inverse " + cells(pad("ALICE", 29) + " A subject longer than twe", 60) +
                          "\n" + kQuitKeeping);
  ASSERT_EQ(r.status, 0) << r.output;
  // The same texts for hard-ended lines; the names as the packet has them.
  const std::vector<ParsedReply> back = parseReplies(work("REPLY.DAT"));
  const std::vector<ParsedReply> before = parseReplies(knownReplies());
  ASSERT_EQ(back.size(), before.size());
  // Only text, flags and area must match the originals. Names come back in upper case, long
  // subjects come back cut, and the date is that of the read-back, so these are checked against
  // fixed values or left out.
  for (std::size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(before[i].to);
    EXPECT_EQ(back[i].text, before[i].text);
    EXPECT_EQ(back[i].flags, before[i].flags);
    EXPECT_EQ(back[i].area, before[i].area);
    EXPECT_EQ(back[i].from, "NEW READER");
    EXPECT_EQ(back[i].date, (1998 - 1980) * 512 + 12 * 32 + 24);  // stamped when stored
  }
  EXPECT_EQ(back[1].to, "CHRIS \xE0\xE1");
  // The loaded messages stay.
  EXPECT_TRUE(fs::exists(home_ / "WORK" / "0.DAT"));
}

TEST_F(QwkReplyRun, AReplyPacketOfAnotherKnownSystemRestoresItAndListsItsReplies) {
  loadSample();
  // The sample has a reply of its own, and Yes deletes its packet: the
  // other system's replies must survive both.
  hostWrite(home_ / "WORK" / "REPLY.DAT", record(0, 0, 1999, 3, 24, 14, 5, "Sysop", "New Reader", "Mine", "x\r"));
  // The last string names a packet that is not on disk, and the script's final key Q expects no
  // delete question. The message counts 7 and 3 in the areas below are there to show that
  // restoring sets them to 0.
  const std::string header =
      headerImage(0, 0, 0, {"MYBBS", "My BBS", "Here", "555", "Sysop", "Tess", "", "", "", "C:\\GONE.QWK"});
  hostWrite(home_ / "WORK" / "SYSTEMS" / "MYBBS.DAT", header + areaImage("Main", 0, 7) + areaImage("Chat", 4, 3));
  writeRep("MYBBS.REP", "MYBBS.MSG",
           pad("MYBBS", 128) + layoutBlocks('+', 4, "01-01-24", "12:00", "JOE", "TESS", "Chat reply",
                                            "In chat\r\r" + kTear, 0) +
               layoutBlocks(' ', 0, "01-01-24", "12:00", "ANN", "TESS", "Main reply", "In main\r\r" + kTear, 1));
  // Leaving the loaded system comes first: its reply is packed into KSAMPLE.REP, then the question
  // is answered with Yes and SAMPLE.QWK goes. Only then is MYBBS restored. The menu lists ANN
  // before JOE although the packet has them the other way round, since the store is kept by
  // recipient.
  const ReaderRun r =
      run(loadScript("MYBBS.REP") + deleteQuestion() + "key Y\n" +
          "expect-title Kestrune Reader - Reply Menu\n" + "expect 80 35 Block2Inverse " +
          cells(pad("ANN", 29) + " Main reply", 60) + "\n" + "expect 80 51 Block1 " +
          cells(pad("JOE", 29) + " Chat reply", 60) + "\nkey Q\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(home_ / "SAMPLE.QWK"));
  EXPECT_FALSE(readHostFile(home_ / "KSAMPLE.REP").empty());  // the sample's own reply was sent first
  // The copy, with no messages counted.
  EXPECT_EQ(work("SYSTEM.DAT"), header + areaImage("Main", 0, 0) + areaImage("Chat", 4, 0));
  const std::vector<ParsedReply> replies = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].to, "ANN");
  EXPECT_EQ(replies[0].text, "In main\r");
  EXPECT_EQ(replies[1].to, "JOE");
  // The '+' status counts as private just as '*' does.
  EXPECT_EQ(replies[1].flags, 1);
  EXPECT_EQ(replies[1].area, 4);
  // Quit sent them again, as MYBBS's packet.
  EXPECT_EQ(unpacked("MYBBS.REP", "MYBBS.MSG").substr(0, 8), "MYBBS   ");
}

TEST_F(QwkReplyRun, AReplyPacketOfAnUnknownSystemIsRefusedAndChangesNothing) {
  loadSample();
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  // A Bluewave system of the same name is no QWK system; a hostile name
  // names no file.
  hostWrite(home_ / "WORK" / "SYSTEMS" / "NOBODY.DAT", headerImage(1, 0, 0, {"NOBODY"}));
  // The first name has a system file, but of the wrong kind; the second would lead out of the
  // systems directory if it were joined to a path unchecked. Both must end in the same refusal.
  for (const std::string id : {"NOBODY", "..\\..\\X"}) {
    SCOPED_TRACE(id);
    writeRep("OTHER.REP", "OTHER.MSG",
             pad(id, 128) + layoutBlocks(' ', 0, "01-01-24", "12:00", "A", "B", "C", "x\r\r" + kTear, 0));
    // The helper's own fatal failures would return only from the helper; the wrapper ends this
    // test as well.
    ASSERT_NO_FATAL_FAILURE(expectUnknownSystemRefused(home_, "OTHER.REP", "QWK"));
  }
}

TEST_F(QwkReplyRun, WithoutAnArchiverTheRepliesAreSaidToBeUnsentAndKept) {
  // Packers that are no programs: the search finds none.
  for (const char* name : {"PKZIP.EXE", "WINZIP.EXE", "WINZIP32.EXE"}) hostWrite(home_ / "TOOLS" / name, "no program");
  loadSample();
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  const std::string locate =
      promptExpects({"Kestrune Reader was unable to locate:", "WINZIP32.EXE", "WINZIP.EXE", "PKZIP.EXE",
                     "Do you want to locate it yourself?"}) +
      "key C\n";
  // Cancelling the search must be followed by the notice that the replies were not sent. The
  // program then ends without the delete question, as deleting the packet would take away the
  // system the unsent replies belong to.
  const ReaderRun quit = run("key Q\n" + locate + unsentOnQuit("C:\\KSAMPLE.REP"));
  ASSERT_EQ(quit.status, 0) << quit.output;
  EXPECT_FALSE(fs::exists(home_ / "KSAMPLE.REP"));
  EXPECT_TRUE(fs::exists(home_ / "SAMPLE.QWK"));  // not offered for deletion
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());

  const std::vector<std::string> unsent = {"The reply packet could not be made:", "C:\\KSAMPLE.REP", "",
                                           "Your replies are still in the loaded packet.",
                                           "Loading another packet deletes them unsent."};
  // Enter takes the cautious answer: the load is given up, the Systems Menu returns, and both the
  // replies and the loaded messages are unchanged.
  const ReaderRun load = run(kLoadSample + locate + promptExpects(unsent) +
                             "key Enter\nexpect-title Kestrune Reader - Systems Menu\n");
  ASSERT_EQ(load.status, 0) << load.output;
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_TRUE(fs::exists(home_ / "WORK" / "0.DAT"));

  // Load Anyway is the user's choice to let them go. The packet loaded
  // again is not offered for deletion.
  const ReaderRun anyway = run(kLoadSample + locate + promptExpects(unsent) + "key L\n" +
                               "expect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(anyway.status, 0) << anyway.output;
  // The load empties the work directory, so the replies go with it. This is the one path in the
  // test that loses them, and it takes an explicit key L.
  EXPECT_FALSE(fs::exists(home_ / "WORK" / "REPLY.DAT"));
}

TEST_F(QwkReplyRun, WithoutAnIdentifierQuitWritesNoPacketAndKeepsTheReplies) {
  fs::create_directories(home_ / "WORK" / "SYSTEMS");
  hostWrite(home_ / "WORK" / "SYSTEM.DAT", headerImage(0, 0, 0, {""}) + areaImage("Main", 0, 0));
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  ASSERT_EQ(run("key Q\n").status, 0);
  // The name a packet would have had is not known here, so every name in the home directory is
  // searched. The temporary directory is checked too, to find anything half made.
  for (const std::string& name : hostFileNames(home_)) EXPECT_EQ(name.find(".REP"), std::string::npos) << name;
  EXPECT_TRUE(hostFileNames(home_ / "WORK" / "TEMP").empty());
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
}

TEST_F(QwkReplyRun, AFailingArchiverIsSaidAndLeavesTheOldReplyPacket) {
  loadSample();
  failingPackers(home_);
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  hostWrite(home_ / "KSAMPLE.REP", "the packet sent last time");
  // The new archive is built under a temporary name and takes the old one's place only after
  // packing succeeds, so last time's packet must still be there byte for byte.
  const ReaderRun r = run(failedPackingOnQuit("C:\\KSAMPLE.REP"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(readHostFile(home_ / "KSAMPLE.REP"), "the packet sent last time");
  EXPECT_FALSE(fs::exists(home_ / "TEMP_REP.ZIP"));
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
}

TEST_F(QwkReplyRun, AReplyPacketPathThatLoadsEmptyIsRefusedAndTheRepliesStay) {
  // Every load empties the work directory, and every unpack the temporary
  // one: a reply packet put there would be deleted unsent.
  for (const std::string path : {"C:\\WORK\\", "C:\\WORK\\TEMP\\"}) {
    SCOPED_TRACE(path);
    loadSample();
    setOptionField(home_, 6, path);  // the reply packet path
    hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
    const std::string refused = promptExpects({"Reply packets cannot be kept in", path,
                                               "Loading a packet empties that directory.",
                                               "Choose another Reply Packet Path in the Options."}) +
                                "key Enter\n";
    // Both ways out of a system are tried in one run: first loading another packet, given up with
    // Enter, then quitting. Each shows the refusal again, followed by its own notice about the
    // unsent replies.
    const ReaderRun r = run(kLoadSample + refused +
                            promptExpects({"The reply packet could not be made:", path + "KSAMPLE.REP", "",
                                           "Your replies are still in the loaded packet.",
                                           "Loading another packet deletes them unsent."}) +
                            "key Enter\nexpect-title Kestrune Reader - Systems Menu\n" + "key Q\n" + refused +
                            unsentOnQuit(path + "KSAMPLE.REP"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(work("REPLY.DAT"), knownReplies());
    EXPECT_TRUE(fs::exists(home_ / "WORK" / "0.DAT"));
    for (const fs::path& dir : {home_ / "WORK", home_ / "WORK" / "TEMP"}) {
      for (const std::string& name : hostFileNames(dir)) {
        EXPECT_EQ(name.find(".REP"), std::string::npos) << name;
        EXPECT_NE(name, "TEMP_REP.ZIP");
      }
    }
    // The options and the loaded system live in the home directory, so the second path needs an
    // empty one; loadSample at the top of the loop fills it again.
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
}

TEST_F(QwkReplyRun, ClosingTheWindowAtAQuestionOfLeavingConfirmsNothing) {
  loadSample();
  const std::string compressionFailed = promptExpects({"Compression was unsuccessful!"});
  struct Case {
    const char* what;
    bool failingPackers;
    std::string script;  // up to the question the window closes at
  } cases[] = {
      {"quitting, at the delete question", false,
       "key Q\n" + deleteQuestion()},
      {"loading, at the failed packing", true, kLoadSample + compressionFailed},
      {"loading, at Cancel or Load Anyway", true,
       kLoadSample + compressionFailed + "key Enter\n" +
           promptExpects({"The reply packet could not be made:", "C:\\KSAMPLE.REP", "",
                          "Your replies are still in the loaded packet.",
                          "Loading another packet deletes them unsent."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The replaced packers stay in the home directory for the rest of the loop, so the case that
    // needs working ones has to come first. A new case with working packers belongs before the two
    // failing ones.
    if (c.failingPackers) failingPackers(home_);
    hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
    // Taken before the run, because a load that went ahead would write the system file anew even
    // when the same packet is loaded.
    const std::string system = work("SYSTEM.DAT");
    const ReaderRun r = run(c.script + "close\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(work("REPLY.DAT"), knownReplies());
    EXPECT_EQ(work("SYSTEM.DAT"), system);
    EXPECT_TRUE(fs::exists(home_ / "WORK" / "0.DAT"));
    EXPECT_TRUE(fs::exists(home_ / "SAMPLE.QWK"));
  }
}

TEST_F(QwkReplyRun, AnLhaPacketsRepliesArePackedWithLha) {
  // The sample packet repacked by the real jlha.
  const fs::path pack = dir_ / "lha";
  fs::create_directories(pack);
  // An empty script is enough to have SAMPLE.QWK put into the home directory; the repacking below
  // needs the file.
  run("");
  ASSERT_EQ(runCommand("cd '" + pack.string() + "' && unzip -q '" + (home_ / "SAMPLE.QWK").string() +
                       "' && jlha aq '" + (home_ / "SAMPLE.LZH").string() + "' * >/dev/null 2>&1")
                .status,
            0);
  // The reply packet follows the format of the packet that was loaded, though its name still ends
  // in .REP.
  const ReaderRun r = run(loadScript("SAMPLE.LZH") + "expect-title Kestrune Reader - Message Viewer\n" + kNewReply +
                          "key Q\n" + deleteQuestion("C:\\SAMPLE.LZH") + "key N\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string rep = readHostFile(home_ / "KSAMPLE.REP");
  ASSERT_GT(rep.size(), 7u);
  // An LHA archive has its method name, such as -lh5-, at offset 2. The size check before it keeps
  // substr from throwing on an empty file.
  EXPECT_EQ(rep.substr(2, 3), "-lh");
  const fs::path out = dir_ / "out";
  ASSERT_EQ(unpackLha(home_ / "KSAMPLE.REP", out), 0);
  std::string id;
  const std::vector<ReadReply> read = readReplyFile(readHostFile(out / "KSAMPLE.MSG"), id);
  EXPECT_EQ(id, "KSAMPLE");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].lines, (std::vector<std::string>{"Thanks for the welcome.", "", kTear.substr(0, 25)}));
}

TEST_F(QwkReplyRun, AReplyKeptByClosingTheWindowInTheEditorGoesOutWithTheNextQuit) {
  loadSample();
  // Closing the window writes no reply packet; the reply waits in REPLY.DAT.
  const ReaderRun closed = run(
      "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\nexpect-title Kestrune Reader - Reply Editor\n"
      "type Typed before the close.\nclose\n");
  ASSERT_EQ(closed.status, 0) << closed.output;
  const std::vector<ParsedReply> stored = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(stored.size(), 1u);
  // No Enter was typed, so the stored line has no CR. The packet made by the next quit must add
  // it, or the blank line and the tear line would run on from the reply's last words.
  EXPECT_EQ(stored[0].text, "Typed before the close.");
  EXPECT_FALSE(fs::exists(home_ / "KSAMPLE.REP"));

  const ReaderRun quit = run(kQuitKeeping);
  ASSERT_EQ(quit.status, 0) << quit.output;
  std::string id;
  const std::vector<ReadReply> read = readReplyFile(unpacked("KSAMPLE.REP", "KSAMPLE.MSG"), id);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].lines, (std::vector<std::string>{"Typed before the close.", "", kTear.substr(0, 25)}));
}

// ---- what a board takes back, and what loading back brings ------------------

namespace {

// The sample packet as a board of another identifier makes it.
std::string boardPacket(const std::string& id) {
  ArchiveFiles files = samplePacketFiles();
  for (auto& [name, bytes] : files) {
    // The pattern is 13 characters long, a conference count of zeros, a comma and the old
    // identifier. If the sample's CONTROL.DAT no longer held it, find would give npos and replace
    // would throw, so a change there shows at once.
    if (name == "CONTROL.DAT") bytes.replace(bytes.find("00000,KSAMPLE"), 13, "00000," + id);
  }
  return storedZipArchive(files);
}

const std::string kStatusKSample = writtenStatus("C:\\KSAMPLE.REP");

}  // namespace

TEST_F(QwkReplyRun, ABoardWhoseIdentifierIsADosNameGetsItsReplyPacketUnderThatName) {
  // Names the systems directory keeps for itself, a device name and signs
  // DOS allows: the board looks for ID.REP holding ID.MSG, while the system
  // copy takes a name of its own.
  for (const std::string id : {"FIND", "OPTIONS", "CON", "B&B!#$"}) {
    SCOPED_TRACE(id);
    hostWrite(home_ / "BOARD.QWK", boardPacket(id));
    ASSERT_EQ(run(loadScript("BOARD.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey Q\n" + deleteQuestion("C:\\BOARD.QWK") + "key N\n").status, 0);
    // Finds the system copy by its leading '~', as its exact name is not foreseen here. Eight
    // characters and ".DAT" make the 12 checked below.
    std::string copy;
    for (const std::string& name : hostFileNames(home_ / "WORK" / "SYSTEMS"))
      if (name[0] == '~' && name.ends_with(".DAT")) copy = name;
    EXPECT_EQ(copy.size(), 12u);
    // OPTIONS.DAT may exist because the program keeps its own file of that name. For this
    // identifier the later search for the board's name shows that the options were not overwritten
    // by a system copy.
    EXPECT_FALSE(fs::exists(home_ / "WORK" / "SYSTEMS" / (id + ".DAT")) && id != "OPTIONS");

    hostWrite(home_ / "WORK" / "REPLY.DAT", record(0, 1, 1999, 3, 24, 14, 5, "Ada", "Tess", "Hi", "Hi\r"));
    const ReaderRun r = run("key Q\n" + writtenStatus("C:\\" + id + ".REP") + deleteQuestion("C:\\BOARD.QWK") + "key N\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(unpacked(id + ".REP", id + ".MSG"),
              pad(id, 128) + layoutBlocks(' ', 1, "03-24-99", "14:05", "ADA", "TESS", "Hi", "Hi\r\r" + kTear, 0));
    EXPECT_EQ(readHostFile(home_ / "WORK" / "SYSTEMS" / "OPTIONS.DAT").find("Kestrune Sample BBS"), std::string::npos);
    EXPECT_EQ(workfiles::readSystemDat(readHostFile(home_ / "WORK" / "SYSTEMS" / copy)).strings[0], id);

    // Loaded back, into the same system and from another one.
    fs::remove(home_ / "WORK" / "REPLY.DAT");
    // The same system is still loaded, so no question comes before the Reply Menu. Quitting then
    // packs the replies again under the same name.
    const ReaderRun back = run(loadScript(id + ".REP") + "expect-title Kestrune Reader - Reply Menu\nkey Q\n" +
                               writtenStatus("C:\\" + id + ".REP") + kKeepingAnyPacket);
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 1u);
    fs::remove(home_ / "WORK" / "REPLY.DAT");
    // Goes to the sample system first, so that loading the reply packet has to find the board by
    // its identifier and restore it from the '~' copy.
    const ReaderRun other = run(kLoadSample + kKeepingAnyPacket + "expect-title Kestrune Reader - Message Viewer\n" +
                                "key S\n" + loadScript(id + ".REP") + kKeepingAnyPacket +
                                "expect-title Kestrune Reader - Reply Menu\n");
    ASSERT_EQ(other.status, 0) << other.output;
    EXPECT_EQ(workfiles::readSystemDat(work("SYSTEM.DAT")).strings[0], id);
    EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 1u);
    // Clears the '~' copy of this round; otherwise the search in the next one could pick up the
    // wrong file.
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
}

TEST_F(QwkReplyRun, AnIdentifierThatIsNoDosNameNamesThePacketLikeItsCopyAndSaysSo) {
  hostWrite(home_ / "BOARD.QWK", boardPacket("MY BBS"));
  ASSERT_EQ(run(loadScript("BOARD.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey Q\n" + deleteQuestion("C:\\BOARD.QWK") + "key N\n").status, 0);
  std::string copy;
  for (const std::string& name : hostFileNames(home_ / "WORK" / "SYSTEMS"))
    if (name[0] == '~') copy = name.substr(0, name.find('.'));
  ASSERT_EQ(copy.size(), 8u);
  hostWrite(home_ / "WORK" / "REPLY.DAT", record(0, 1, 1999, 3, 24, 14, 5, "Ada", "Tess", "Hi", "Hi\r"));
  // Here the user must confirm a prompt, not just see a box pass by, because the file name differs
  // from what the board would look for.
  const ReaderRun r = run("key Q\n" +
                          promptExpects({"Reply packet written to", "C:\\" + copy + ".REP", "",
                                         "The identifier MY BBS is no DOS file name:",
                                         "the packet is named like the system's copy."}) +
                          "key Enter\n" + kKeepingAnyPacket);
  ASSERT_EQ(r.status, 0) << r.output;
  // Only the file names change. The first block still carries the identifier with its blank, so
  // the packet can be matched to its system.
  EXPECT_EQ(unpacked(copy + ".REP", copy + ".MSG").substr(0, 128), pad("MY BBS", 128));
}

TEST_F(QwkReplyRun, WhereTheReplyPacketWentIsShownLongEnoughToRead) {
  loadSample();
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  // The box stands about a second and a half of the clock before the
  // delete question comes.
  const ReaderRun r = run("key Q\n" + kStatusKSample + "wait 1000\n" + kStatusKSample + kQuitKeeping.substr(6));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(home_ / "KSAMPLE.REP"));
}

TEST_F(QwkReplyRun, ARepliesConferenceOutsideTheBoardsIsLeftOutOfThePacketAndNamed) {
  loadSample();
  // Read back from a packet with a conference no board numbers so: the
  // reply keeps no area, and is never sent as conference 65535.
  writeRep("KSAMPLE.REP", "KSAMPLE.MSG",
           pad("KSAMPLE", 128) +
               layoutBlocks(' ', 1, "01-01-24", "12:00", "ANN", "TESS", "Fine", "Good\r\r" + kTear, 0) +
               layoutBlocks(' ', 0, "01-01-24", "12:00", "BOB", "TESS", "Lost", "Where\r\r" + kTear, 1)
                   .replace(1, 7, "70000  "));
  // In the packet built above, replace acts only on BOB's blocks, since the call binds before the
  // plus signs. The prompt names the reply by recipient and subject, and the rest are still sent.
  const ReaderRun r = run(loadScript("KSAMPLE.REP") + "expect-title Kestrune Reader - Reply Menu\nkey Q\n" +
                          leftOutPrompt({"BOB (Lost)"}) + kStatusKSample + kQuitKeeping.substr(6));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<ParsedReply> stored = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].area, 65535);
  // ANN alone remains, at position 0, with the date and time of the read-back and not those of the
  // packet.
  EXPECT_EQ(unpacked("KSAMPLE.REP", "KSAMPLE.MSG"),
            pad("KSAMPLE", 128) +
                layoutBlocks(' ', 1, "12-24-98", "22:05", "ANN", "TESS", "Fine", "Good\r\r" + kTear, 0));
}

TEST_F(QwkReplyRun, AReplyPacketWithAnEmptyReplyFileHoldsNoReplies) {
  loadSample();
  hostWrite(home_ / "WORK" / "REPLY.DAT", knownReplies());
  // A file of no bytes and one with just the identifier block must be told apart from damage: both
  // are reported as holding no replies, and the loaded system and its replies stay as they were.
  for (const std::string& msg : {std::string(), pad("KSAMPLE", 128)}) {
    SCOPED_TRACE(msg.size());
    fs::remove(home_ / "KSAMPLE.REP");
    writeRep("KSAMPLE.REP", "KSAMPLE.MSG", msg);
    const std::string system = work("SYSTEM.DAT");
    const ReaderRun r = run(loadScript("KSAMPLE.REP") +
                            promptExpects({"The reply packet KSAMPLE.REP", "holds no replies."}) +
                            "key Enter\nexpect-title Kestrune Reader - Systems Menu\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(work("SYSTEM.DAT"), system);
    EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  }
}

TEST_F(QwkReplyRun, RepliesReadBackThatCannotBeStoredAreSaidNeverPassedOffAsAdded) {
  loadSample();
  // A directory where REPLY.DAT belongs: the store reads empty and cannot be
  // written.
  fs::create_directories(home_ / "WORK" / "REPLY.DAT");
  const std::string two = pad("KSAMPLE", 128) +
                          layoutBlocks(' ', 1, "01-01-24", "12:00", "ALICE", "NEW READER", "One", "Hi\r\r" + kTear, 0) +
                          layoutBlocks(' ', 1, "01-01-24", "12:00", "ZED", "NEW READER", "Two", "Yo\r\r" + kTear, 1);
  writeRep("KSAMPLE.REP", "KSAMPLE.MSG", two);
  const ReaderRun r = run(loadScript("KSAMPLE.REP") +
                          promptExpects({"The replies could not be stored:", "C:\\WORK\\REPLY.DAT"}) +
                          "key Enter\nexpect-title Kestrune Reader - Systems Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  // The directory must still stand: failing to write the store is no reason to remove what is in
  // its place.
  EXPECT_TRUE(fs::is_directory(home_ / "WORK" / "REPLY.DAT"));
}

TEST_F(QwkReplyRun, LoadingAReplyPacketBackNeverStoresAReplyTwice) {
  loadSample();
  // A paragraph the editor wraps comes back with a line end at the wrap.
  std::string paragraph;
  // 24 times five characters make 120, more than the editor keeps on one line, so the text is sent
  // with a line end that the stored reply does not have.
  for (int i = 0; i < 24; ++i) paragraph += "word ";
  const std::string replies = knownReplies() + record(0, 2, 1999, 3, 24, 14, 5, "Eve", "New Reader", "Wrapped",
                                                      paragraph + "end\r");
  hostWrite(home_ / "WORK" / "REPLY.DAT", replies);
  ASSERT_EQ(run("key Q\n" + kStatusKSample + kQuitKeeping.substr(6)).status, 0);
  const std::string sent = unpacked("KSAMPLE.REP", "KSAMPLE.MSG");

  // The packet just made, loaded back over the replies it came from.
  ASSERT_EQ(run(loadScript("KSAMPLE.REP") + alreadyStoredPrompt("KSAMPLE.REP", 0, 4) +
                "expect-title Kestrune Reader - Reply Menu\n")
                .status,
            0);
  // Byte for byte the same, though the packet differs from the store in several ways: ALICE for
  // Alice, a subject cut from 33 to 25 characters and a line end at the wrap. Replies are
  // therefore recognised by the form in which they are sent.
  EXPECT_EQ(work("REPLY.DAT"), replies);

  // Into an empty store, twice: each reply once.
  fs::remove(home_ / "WORK" / "REPLY.DAT");
  ASSERT_EQ(run(loadScript("KSAMPLE.REP") + "expect-title Kestrune Reader - Reply Menu\n").status, 0);
  const std::string once = work("REPLY.DAT");
  EXPECT_EQ(parseReplies(once).size(), 4u);
  ASSERT_EQ(run(loadScript("KSAMPLE.REP") + alreadyStoredPrompt("KSAMPLE.REP", 0, 4) +
                "expect-title Kestrune Reader - Reply Menu\nkey Q\n" + kStatusKSample + kQuitKeeping.substr(6))
                .status,
            0);
  // The second load must add nothing and also leave the stored dates and order alone.
  EXPECT_EQ(work("REPLY.DAT"), once);
  // The board gets each reply once: the packet as sent, with the dates of
  // the read-back.
  std::string id;
  const std::vector<ReadReply> again = readReplyFile(unpacked("KSAMPLE.REP", "KSAMPLE.MSG"), id);
  const std::vector<ReadReply> first = readReplyFile(sent, id);
  ASSERT_EQ(again.size(), first.size());
  // Dates are left out of the comparison with the first packet and checked on their own, because
  // the read-back stamped every reply with the clock's day.
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].to, first[i].to);
    EXPECT_EQ(again[i].subject, first[i].subject);
    EXPECT_EQ(again[i].lines, first[i].lines);
    EXPECT_EQ(again[i].date, "12-24-98");
  }
  // A reply that is new joins the ones already there.
  const std::string onlyNew = pad("KSAMPLE", 128) +
                              layoutBlocks(' ', 1, "01-01-24", "12:00", "ALICE", "NEW READER",
                                           "A subject longer than twe", "Hi Alice\r\r" + kTear, 0) +
                              layoutBlocks(' ', 1, "01-01-24", "12:00", "ZED", "NEW READER", "New", "New\r\r" + kTear, 1);
  fs::remove(home_ / "OTHER.REP");
  writeRep("OTHER.REP", "KSAMPLE.MSG", onlyNew);
  // Of the two replies one is new and one known. ALICE's counts as known although its date differs
  // and its status is public here, so neither takes part in the comparison. The archive is called
  // OTHER.REP, yet the identifier inside it decides the system.
  ASSERT_EQ(run(loadScript("OTHER.REP") + alreadyStoredPrompt("OTHER.REP", 1, 1) +
                "expect-title Kestrune Reader - Reply Menu\n")
                .status,
            0);
  EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 5u);
}

TEST_F(QwkReplyRun, AReplyPacketWithABlockCountPastTheEndOrOfZeroIsSaidAndReadOnlyToIt) {
  QwkReply reply;
  reply.to = "ALICE";
  reply.from = "NEW READER";
  reply.subject = "Kept";
  reply.text = "kept\r";
  // Blocks from the program's own writer, so the only thing wrong with the file is the count
  // replaced below. The object is reused for the next replies, so these bytes are taken before its
  // fields change.
  const std::string kept = qwkReplyBlocks(reply, 0);
  reply.subject = "After";
  reply.text = "after\r";
  const std::string after = qwkReplyBlocks(reply, 2);
  struct Case {
    const char* what;
    std::string count;
  } cases[] = {{"a block count past the end", "99    "}, {"a block count of 0", "0     "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_);
    fs::create_directories(home_);
    loadSample();
    // Read through, the next reply packet would send header bytes as text.
    std::string bad = qwkReplyBlocks(reply, 1);
    // Exactly six characters replace six, so the reply keeps its size. 99 blocks would be 12672
    // bytes, while the whole file has 128 + 3 * 256 = 896.
    bad.replace(116, 6, c.count);
    writeRep("KSAMPLE.REP", "KSAMPLE.MSG", qwkReplyIdBlock("KSAMPLE") + kept + bad + after);
    const ReaderRun r = run(loadScript("KSAMPLE.REP") +
                            promptExpects({"This packet is damaged!", "Some messages were not processed."}) +
                            "key Enter\nexpect-title Kestrune Reader - Reply Menu\n" + kQuitKeeping);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<ParsedReply> back = parseReplies(work("REPLY.DAT"));
    // The intact reply behind the damaged one is given up too, and the prompt tells the user that
    // something is missing. The reply before it is stored as usual.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text, "kept\r");
  }
}
