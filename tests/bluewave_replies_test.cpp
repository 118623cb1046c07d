// The Bluewave reply packet: the .UPL and .UPI records and the n.TXT files
// byte for byte against the public layouts, the seconds of known dates,
// damaged and hostile reply indexes, and through the real program the .NEW
// a Quit writes (unpacked by the real unzip and jlha), loaded back for the
// same or another known system, refused for an unknown one, and kept when
// no archiver packs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packets/bluewave/bluewave_replies.h"
#include "tests/bluewave_packet.h"
#include "tests/reader_home.h"
#include "tests/reply_file.h"
#include "tests/work_files.h"

namespace fs = std::filesystem;
using namespace kestrune;
using namespace kestrune::test;
using kestrune::test::bluewave::put;
using kestrune::test::bluewave::putWord;

namespace {

// Checks Bluewave replies on two levels. The helpers ending in Of build expected headers and
// records byte by byte from the layouts, and the record tests hold the program's writers and
// parsers against them. The BluewaveReplyRun tests then drive the real program: SetUp loads a
// packet, a test puts replies into WORK/REPLY.DAT or a reply packet into the home directory, and
// later runs quit or load over that same directory. State passes between runs only through those
// files, so the order of runs, removals and renames within a test matters.
const std::string kTear = "___ Kestrune Reader - 1.5\r";

// Five bits hold the day and four the month, so day 0 and months 0 and 13 to 15 can be packed as
// well, which the damaged dates use. 24 March 1999 is 19 * 512 + 3 * 32 + 24 = 9848.
int packedDate(int year, int month, int day) { return (year - 1980) * 512 + month * 32 + day; }
// 14:05 is 14 * 64 + 5 = 901.
int packedTime(int hour, int minute) { return hour * 64 + minute; }

// ---- the layouts as the public structures have them -------------------------

std::string uplHeaderOf(const std::string& userName) {
  std::string h(256, '\0');
  put(h, 10, "\x3B\x38\x3F");  // "1.5", every code 10 higher
  // The version once more, as two plain numbers.
  h[30] = 1;
  h[31] = 5;
  put(h, 32, "Kestrune Reader 1.5");
  // The header states its own length and that of a record, 256 and 320. The parser steps by these
  // numbers, which the tests of damaged indexes change.
  putWord(h, 112, 256);
  putWord(h, 114, 320);
  put(h, 116, userName);
  put(h, 204, "Kst. Reader");
  return h;
}

// Here the version codes start at 9 instead of 10, and no lengths are stated: 55 bytes of header,
// then records of 184.
std::string upiHeaderOf() {
  std::string h(55, '\0');
  put(h, 9, "\x3B\x38\x3F");
  return h;
}

struct Fields {
  std::string from, to, subject;
  bool isPrivate;
  std::uint32_t seconds;
  std::string file, tag;
};

// put copies without regard to field widths, so text that is too long would spill into the next
// field. Callers pass fields already cut to 35, 35, 71 and 20 characters. The private mark is the
// value 2 in the word at 152.
std::string uplRecordOf(const Fields& f) {
  std::string r(320, '\0');
  put(r, 0, f.from);
  put(r, 36, f.to);
  put(r, 72, f.subject);
  putWord(r, 152, f.isPrivate ? 2 : 0);
  putWord(r, 156, f.seconds, 4);
  put(r, 164, f.file);
  put(r, 177, f.tag);
  return r;
}

// The same fields as in the .UPL record, but the seconds follow the subject directly and the
// private mark is 0x40 in the byte after the tag, 161 + 21 = 182.
std::string upiRecordOf(const Fields& f) {
  std::string r(184, '\0');
  put(r, 0, f.from);
  put(r, 36, f.to);
  put(r, 72, f.subject);
  putWord(r, 144, f.seconds, 4);
  put(r, 148, f.file);
  put(r, 161, f.tag);
  r[182] = f.isPrivate ? '\x40' : '\0';
  return r;
}

// Filled by position: several neighbouring members are strings, so a changed order in
// BluewaveReply would still compile and put values in the wrong fields.
BluewaveReply replyOf(const Fields& f) { return {f.isPrivate, f.from, f.to, f.subject, f.seconds, f.file, f.tag}; }

}  // namespace

// ---- the records, the text files and the seconds -------------------------------

TEST(BluewaveReplyRecords, PacketSecondsCountExactSecondsSince1970) {
  // The cases sit in pairs around the places where counting can go wrong. 29 February 2000 23:59
  // and the next minute differ by 60 seconds only if 2000 is a leap year. At 2106-02-07 06:29 the
  // true count is 4294967340, and less 2^32 = 4294967296 that leaves 44.
  struct Case {
    const char* what;
    int year, month, day, hour, minute;
    std::uint32_t seconds;
  } cases[] = {
      {"the first day a packed date holds", 1980, 1, 1, 0, 0, 315532800u},
      {"a reply of 24 March 1999 14:05", 1999, 3, 24, 14, 5, 922284300u},
      {"the leap day of 2000", 2000, 2, 29, 23, 59, 951868740u},
      {"1 March 2000 counts 29 days for February", 2000, 3, 1, 0, 0, 951868800u},
      {"the last minute a signed count holds", 2038, 1, 19, 3, 14, 2147483640u},
      {"past it the low 32 bits go on counting", 2038, 1, 19, 3, 15, 2147483700u},
      {"2040", 2040, 7, 4, 12, 30, 2225017800u},
      {"the last minute 32 bits hold", 2106, 2, 7, 6, 28, 4294967280u},
      {"then the low 32 bits start again", 2106, 2, 7, 6, 29, 44u},
      {"the last day a packed date holds", 2107, 12, 31, 23, 59, 59851844u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(packetSeconds(packedDate(c.year, c.month, c.day), packedTime(c.hour, c.minute)), c.seconds);
  }
  // The wide count is not cut to 32 bits: 4354819140 - 4294967296 gives the 59851844 of the last
  // case.
  EXPECT_EQ(secondsSince1970(packedDate(2107, 12, 31), packedTime(23, 59)), 4354819140LL);
  // Damaged dates stay inside the month table: month 0 as January, 13-15
  // as December, day 0 as the first.
  EXPECT_EQ(packetSeconds(packedDate(1999, 0, 24), 0), packetSeconds(packedDate(1999, 1, 24), 0));
  // 15 is the largest month four bits can hold.
  EXPECT_EQ(packetSeconds(packedDate(1999, 15, 1), 0), packetSeconds(packedDate(1999, 12, 1), 0));
  EXPECT_EQ(packetSeconds(packedDate(1999, 3, 0), 0), packetSeconds(packedDate(1999, 3, 1), 0));
}

TEST(BluewaveReplyRecords, HeadersAndRecordsFollowThePublicLayouts) {
  EXPECT_EQ(uplHeader("Tess Reader"), uplHeaderOf("Tess Reader"));
  // 43 letters and their NUL take 44 bytes of the header.
  EXPECT_EQ(uplHeader(std::string(50, 'U')), uplHeaderOf(std::string(43, 'U')));
  EXPECT_EQ(upiHeader(), upiHeaderOf());
  // Longer than the fields of 36 and 72 bytes, so that the cut shows.
  const std::string longFrom(40, 'F'), longSubject(80, 'S');
  struct Case {
    const char* what;
    // in goes to the program's writers, out to the builders of the expected bytes; they differ
    // only where a field has to be cut.
    Fields in, out;
  } cases[] = {
      {"a private reply", {"Tess", "Bob", "Hello", true, 922284300u, "0.TXT", "SYSOP_CHAT"},
       {"Tess", "Bob", "Hello", true, 922284300u, "0.TXT", "SYSOP_CHAT"}},
      {"a public one keeps its case", {"tess", "bOB", "re: x", false, 0x80000034u, "12.TXT", "alpha"},
       {"tess", "bOB", "re: x", false, 0x80000034u, "12.TXT", "alpha"}},
      {"fields cut so their NUL stays", {longFrom, longFrom, longSubject, false, 1, "1.TXT", std::string(25, 'T')},
       {longFrom.substr(0, 35), longFrom.substr(0, 35), longSubject.substr(0, 71), false, 1, "1.TXT",
        std::string(20, 'T')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(uplRecord(replyOf(c.in)), uplRecordOf(c.out));
    EXPECT_EQ(upiRecord(replyOf(c.in)), upiRecordOf(c.out));
  }
  // The private marks where the layouts have them.
  EXPECT_EQ(uplRecord(replyOf(cases[0].in)).substr(152, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(upiRecord(replyOf(cases[0].in))[182], '\x40');
  // 922284300 is 0x36F8F10C, stored low byte first.
  EXPECT_EQ(uplRecord(replyOf(cases[0].in)).substr(156, 4), "\x0C\xF1\xF8\x36");
}

// Each display line ends in CR LF, whether or not it came with a CR. A lone CR then sets the tear
// line apart, unless the last line is a tagline, which needs three dots and a blank: "... Sent
// offline" counts, "...not a tagline" does not. kTear brings a CR of its own, so the file ends in
// CR CR LF.
TEST(BluewaveReplyRecords, TextFilesEndWithTheTearLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string file;
  } cases[] = {
      {{"Hi\r"}, "Hi\r\n\r" + kTear + "\r\n"},
      {{"Hi"}, "Hi\r\n\r" + kTear + "\r\n"},
      // A soft-wrapped line keeps its blank; every display line is a line.
      {{"word word ", "end\r", "\r", "... Sent offline\r"},
       "word word \r\nend\r\n\r\n... Sent offline\r\n" + kTear + "\r\n"},
      {{"...not a tagline\r"}, "...not a tagline\r\n\r" + kTear + "\r\n"},
      {{""}, "\r\n\r" + kTear + "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(bluewaveReplyText(c.lines), c.file) << c.file;
}

// The reverse of the writer, for text whose CR LF has already become CR. The tear line goes only
// when it is this program's and stands at the end; one from another reader stays, wherever it
// stands. A text without our tear line loses one final CR and no more.
TEST(BluewaveReplyRecords, ReadBackDropsOnlyOurTearLineAndAFinalCr) {
  struct Case {
    std::string read, stored;
  } cases[] = {
      {"Hi\r\r" + kTear + "\r", "Hi\r"},  // a text this program wrote, CR LF already CR
      {"... Sent offline\r" + kTear + "\r", "... Sent offline\r"},
      {"Typed elsewhere", "Typed elsewhere"},  // the last byte stays: it is no CR
      {"Typed elsewhere\r", "Typed elsewhere"},
      {"Quote:\r___ Other Reader 2.0\rmine\r\r" + kTear + "\r", "Quote:\r___ Other Reader 2.0\rmine\r"},
      {"a\r\r___ Other Reader 2.0\r\r", "a\r\r___ Other Reader 2.0\r"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bluewaveStoredText(c.read), c.stored) << c.read;
  // Round trips do not pile up tear lines.
  std::string text = "Hi\rthere\r";
  // The result of each trip is the input of the next, so a tear line or blank line left behind
  // would show on the second trip at the latest.
  for (int trip = 0; trip < 3; ++trip) {
    // The text is split after "Hi" and its CR, three characters, to give the writer two display
    // lines again.
    std::string file = bluewaveReplyText({"Hi\r", text.substr(3)});
    std::string read;
    // Drops an LF only after a CR, which brings the file into the form bluewaveStoredText takes.
    for (std::size_t i = 0; i < file.size(); ++i)
      if (!(file[i] == '\n' && i > 0 && file[i - 1] == '\r')) read += file[i];
    text = bluewaveStoredText(read);
    EXPECT_EQ(text, "Hi\rthere\r") << trip;
  }
}

// An alias is the area number, a NUL and the tag. Without a NUL the whole string is the tag, and
// with nothing after the NUL the tag is empty. The length 13 is 2 + 1 + 10; a plain literal would
// stop at the NUL.
TEST(BluewaveReplyRecords, EchoTagsAreWhatFollowsTheAliasNul) {
  EXPECT_EQ(echoTagOf(std::string("12\0SYSOP_CHAT", 13)), "SYSOP_CHAT");
  EXPECT_EQ(echoTagOf("WHOLE"), "WHOLE");
  EXPECT_EQ(echoTagOf(std::string("12\0", 3)), "");
  EXPECT_EQ(echoTagOf(""), "");
}

namespace {

// Reduces each parsed reply to "tag:file", so that one list shows which records were accepted and
// in what order.
std::vector<std::string> tagsOf(const std::string& file, bool upl) {
  std::vector<BluewaveReply> replies;
  if (upl) {
    parseUplReplies(ByteView(file), replies);
  } else {
    parseUpiReplies(ByteView(file), replies);
  }
  std::vector<std::string> tags;
  for (const BluewaveReply& r : replies) tags.push_back(r.echoTag + ":" + r.fileName);
  return tags;
}

}  // namespace

// A record counts only if it is whole, has a tag and names a plain 8.3 file. A bad one is skipped
// and those after it are still read, which is why many cases end with a good record.
TEST(BluewaveReplyRecords, DamagedAndHostileIndexesGiveOnlyWholeSoundRecords) {
  const auto rec = [](const std::string& file, const std::string& tag) {
    return Fields{"A", "B", "C", false, 0, file, tag};
  };
  const std::string upl = uplHeaderOf("U"), good = uplRecordOf(rec("0.txt", "ALPHA"));
  // Three headers with wrong lengths. Stated lengths of 10 and 100 are below the layout, and the
  // parser must still step by 256 and 320. A record length of 400 means 320 bytes of record and 80
  // to skip. A header of 60000 bytes leaves no room for records.
  std::string shortLengths = upl, longRecords = upl, farHeader = upl;
  putWord(shortLengths, 112, 10);
  putWord(shortLengths, 114, 100);
  putWord(longRecords, 114, 400);
  putWord(farHeader, 112, 60000);
  // The file field becomes 0.txt followed by eight Zs, 13 characters without an end, which cannot
  // be an 8.3 name.
  std::string nulless = good;
  for (char& c : nulless)
    if (c == '\0') c = 'Z';
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> tags;
  } cases[] = {
      {"a whole record; the name upper-cased", upl + good, {"ALPHA:0.TXT"}},
      {"a last record cut short is left out", upl + good + good.substr(0, 319), {"ALPHA:0.TXT"}},
      {"only the header", upl, {}},
      {"a header cut short", upl.substr(0, 200) + good, {}},
      {"zero bytes", "", {}},
      {"stated lengths below the layout's", shortLengths + good + good, {"ALPHA:0.TXT", "ALPHA:0.TXT"}},
      {"a longer stated record length moves on further", longRecords + good + std::string(80, 'x') + good + std::string(80, 'x'),
       {"ALPHA:0.TXT", "ALPHA:0.TXT"}},
      {"a header length past the file", farHeader + good, {}},
      {"an empty tag", upl + uplRecordOf(rec("1.TXT", "")) + good, {"ALPHA:0.TXT"}},
      {"names that leave the directory or are no 8.3 names",
       upl + uplRecordOf(rec("..\\EVIL.TXT", "T")) + uplRecordOf(rec("C:EVIL.TXT", "T")) +
           uplRecordOf(rec("\\EVIL.TXT", "T")) + uplRecordOf(rec("*.TXT", "T")) + uplRecordOf(rec("..", "T")) +
           uplRecordOf(rec("", "T")) + uplRecordOf(rec("LONGNAME9.TXT", "T")) + good,
       {"ALPHA:0.TXT"}},
      // A name field without its NUL runs to its width: no 8.3 name.
      {"fields without NULs", upl + nulless, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.file, true), c.tags) << c.what;
  // File names are upper-cased in the parsers, but the tag keeps the case it has in the file.
  const std::string upi = upiHeaderOf(), goodUpi = upiRecordOf(rec("3.TXT", "beta_tag"));
  EXPECT_EQ(tagsOf(upi + goodUpi + goodUpi.substr(0, 100), false), std::vector<std::string>{"beta_tag:3.TXT"});
  // One byte less than the header of 55.
  EXPECT_EQ(tagsOf(upi.substr(0, 54), false), std::vector<std::string>{});
  EXPECT_EQ(tagsOf(upi + upiRecordOf(rec("A:B.TXT", "T")), false), std::vector<std::string>{});
  // Widths bound every field; no crash on garbage.
  std::vector<BluewaveReply> replies;
  // Nothing is expected of the garbage but that whatever is accepted keeps the limits below.
  parseUplReplies(ByteView(garbageBytes(50000)), replies);
  parseUpiReplies(ByteView(garbageBytes(50000)), replies);
  // A field without a NUL may fill its width: 36, 72 and 21. The file name stops at 12 although
  // its field has 13 bytes, because an 8.3 name is at most 8 + 1 + 3 long.
  for (const BluewaveReply& r : replies) {
    EXPECT_LE(r.from.size(), 36u);
    EXPECT_LE(r.subject.size(), 72u);
    EXPECT_LE(r.echoTag.size(), 21u);
    EXPECT_LE(r.fileName.size(), 12u);
  }
}

// ---- through the real program ---------------------------------------------------

namespace {

const std::string kLongFrom(40, 'F'), kLongSubject(80, 'S');

// Known replies in recipient order: in the area with the lower-case tag
// "alpha" (number 1), a private one with a tagline in BETA_TAG (0), one in
// an area the packet does not have, one in the bulletins (no tag), and one
// past 2038 with fields too long for the records.
std::string knownReplies() {
  // The arguments run flags, area, date and time, recipient, sender, subject, text. The place in
  // this image, 0 to 4, later names the text files, so adding or moving a reply changes the
  // expected names in the tests below.
  return datedReplyImage(0, 1, 1999, 3, 24, 14, 5, "Ada", "Tess Reader", "Re: Welcome", "Hi Ada\r") +
         datedReplyImage(1, 0, 2000, 2, 29, 23, 59, "Bob", "Tess Reader", "Private", "Thanks\r\r... Sent offline\r") +
         datedReplyImage(0, 7, 2024, 1, 1, 0, 0, "Cy", "Tess Reader", "Where", "Lost\r") +
         datedReplyImage(0, 65535, 2024, 1, 1, 0, 0, "Dee", "Tess Reader", "Bulletin note", "Nowhere\r") +
         datedReplyImage(0, 1, 2038, 1, 19, 3, 15, "Eve", kLongFrom, kLongSubject, "Line one\rLine two\r");
}

// Names the two replies that cannot be written, each as recipient and subject, in store order. A
// script has to expect it between the Q and the question about deleting the packet.
const std::string kUnwrittenPrompt = leftOutPrompt({"Cy (Where)", "Dee (Bulletin note)"});

class BluewaveReplyRun : public PacketLoadTest {
 protected:
  // Ends the first run with the packet kept, so each test starts a new run in which MYBBS is
  // already the loaded system and no reply exists yet.
  void SetUp() override {
    PacketLoadTest::SetUp();
    zip(bluewave::testPacket(), "MYBBS.ZIP");
    const ReaderRun r = run(loadScript("MYBBS.ZIP") + "expect-title Kestrune Reader - Message Viewer\n" + kQuitKeeping);
    ASSERT_EQ(r.status, 0) << r.output;
  }
  ReaderRun run(const std::string& script) { return runReader(home, "", script); }
  // The entries of a .NEW as the real unzip lists them, and one of them.
  std::string entries(const std::string& archive) { return zipEntryNames(home / archive); }
  std::string entry(const std::string& archive, const std::string& name) { return zipEntry(home / archive, name); }
  // Quits after the prompt that names the replies left out, keeping the
  // packet.
  ReaderRun quitWithKnownReplies() {
    // Written between two runs; the next run finds the replies as if they had been typed earlier.
    hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
    // substr(6) cuts off the leading "key Q" line, five characters and the newline, because here a
    // prompt comes between the key and the rest. Other scripts use the same cut when loading a
    // packet raises the question without a Q.
    return run("key Q\n" + kUnwrittenPrompt + kQuitKeeping.substr(6));
  }

  // In a home of its own, the test packet with the identifier id loaded and
  // one reply written; the base name of its hashed system copy ("" when
  // its copy has none).
  std::string loadAsOnlyPacket(const std::string& id) {
    // Clears what SetUp left, so that the only hashed copy found below belongs to id.
    fs::remove_all(home);
    fs::create_directories(home);
    bluewave::Files files = bluewave::testPacket();
    files[0].second = bluewave::infFile(id, {}, {{"1", "BETA_TAG", "beta"}, {"2", "alpha", "Alpha"}});
    zip(files, "WAVE.ZIP");
    const ReaderRun r = run(loadScript("WAVE.ZIP") + "expect-title Kestrune Reader - Message Viewer\n");
    EXPECT_EQ(r.status, 0) << r.output;
    // Its area 1 is Alpha, so the reply has a tag and will be written to the packet.
    hostWrite(home / "WORK" / "REPLY.DAT", datedReplyImage(0, 1, 1999, 3, 24, 14, 5, "Ada", "Tess", "Hi", "Hi\r"));
    std::string copy;
    // A copy whose name is not the identifier begins with a tilde; the part before the dot is also
    // what the reply packet is called when the identifier is no DOS name.
    for (const std::string& name : hostFileNames(home / "WORK" / "SYSTEMS"))
      if (name[0] == '~') copy = name.substr(0, name.find('.'));
    return copy;
  }

  // Quits and answers N to the question about deleting the packet, so the packet and the work
  // files are there for the next run.
  static inline const std::string kQuitKeeping =
      "key Q\n" + deleteQuestion() + "key N\n";
};

// body must bring the separator itself: a lone CR at its end, or none after a tagline.
std::string textFile(const std::string& body) { return body + kTear + "\r\n"; }

}  // namespace

TEST_F(BluewaveReplyRun, QuitWritesTheNewPacketAsThePublicLayoutsHaveIt) {
  const ReaderRun r = quitWithKnownReplies();
  ASSERT_EQ(r.status, 0) << r.output;
  // Files are named by store position: the two left out have none.
  EXPECT_EQ(entries("MYBBS.NEW"), "0.TXT\n1.TXT\n4.TXT\nMYBBS.UPI\nMYBBS.UPL\n");
  // Sender first here, while datedReplyImage takes the recipient first. The third row shows the
  // cut to 35 and 71 characters and a time past 2038.
  const Fields written[] = {
      {"Tess Reader", "Ada", "Re: Welcome", false, 922284300u, "0.TXT", "alpha"},
      {"Tess Reader", "Bob", "Private", true, 951868740u, "1.TXT", "BETA_TAG"},
      {kLongFrom.substr(0, 35), "Eve", kLongSubject.substr(0, 71), false, 2147483700u, "4.TXT", "alpha"},
  };
  // Both indexes list the same replies in the same order, whichever of them another program reads.
  std::string upl = uplHeaderOf("Tess Reader"), upi = upiHeaderOf();
  for (const Fields& f : written) {
    upl += uplRecordOf(f);
    upi += upiRecordOf(f);
  }
  EXPECT_EQ(entry("MYBBS.NEW", "MYBBS.UPL"), upl);
  EXPECT_EQ(entry("MYBBS.NEW", "MYBBS.UPI"), upi);
  EXPECT_EQ(entry("MYBBS.NEW", "0.TXT"), textFile("Hi Ada\r\n\r"));
  EXPECT_EQ(entry("MYBBS.NEW", "1.TXT"), textFile("Thanks\r\n\r\n... Sent offline\r\n"));
  EXPECT_EQ(entry("MYBBS.NEW", "4.TXT"), textFile("Line one\r\nLine two\r\n\r"));
  // The archive was renamed into place; every reply stays with the packet.
  EXPECT_FALSE(fs::exists(home / "TEMP_REP.ZIP"));
  // Writing the packet takes nothing out of the store, not even the replies that were written.
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_TRUE(fs::exists(home / "MYBBS.ZIP"));
}

// With no reply left to write, no archive may appear, since an empty one would look like a
// finished reply packet. The user still learns which reply was held back.
TEST_F(BluewaveReplyRun, RepliesThatAllHaveNoAreaMakeNoPacketAndAreNamed) {
  const std::string replies = datedReplyImage(0, 7, 2024, 1, 1, 0, 0, "Cy", "Tess Reader", "Where", "Lost\r");
  hostWrite(home / "WORK" / "REPLY.DAT", replies);
  const ReaderRun r = run("key Q\n" +
                          leftOutPrompt({"Cy (Where)"}) + kQuitKeeping.substr(6));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(home / "MYBBS.NEW"));
  EXPECT_EQ(work("REPLY.DAT"), replies);
}

TEST_F(BluewaveReplyRun, LoadingAnotherPacketAsksBeforeItDeletesTheRepliesLeftOut) {
  // The replies in no reply packet live only in the work directory, which
  // the load empties: Cancel keeps them with their packet, Load Anyway
  // gives them up.
  const std::string question = leftOutOnLoadQuestion();
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  // Enter takes Cancel, and the program returns to the menu with nothing changed. The second run
  // depends on that: it needs the same replies and the same loaded system to ask again.
  ReaderRun r = run(loadScript("SAMPLE.QWK") + kUnwrittenPrompt + question + "key Enter\n" +
                    "expect-title Kestrune Reader - Systems Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_EQ(workfiles::readSystemDat(work("SYSTEM.DAT")).kind, 1);
  EXPECT_TRUE(fs::exists(home / "SAMPLE.QWK"));

  // L is Load Anyway. The question about deleting the old packet follows and is answered N; only
  // the replies are given up.
  r = run(loadScript("SAMPLE.QWK") + kUnwrittenPrompt + question + "key L\n" + kQuitKeeping.substr(6) +
          "expect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(home / "WORK" / "REPLY.DAT"));
  EXPECT_EQ(workfiles::readSystemDat(work("SYSTEM.DAT")).kind, 0);
}

TEST_F(BluewaveReplyRun, ANewReplyCarriesTheTimeItWasWritten) {
  // Types a reply and clicks to leave the editor, which returns to the reply menu; the Quit after
  // it writes the packet.
  const ReaderRun r = run(
      "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\nexpect-title Kestrune Reader - Reply Editor\n"
      "type A new reply.\nclick 520 75\nexpect-title Kestrune Reader - Reply Menu\n" +
      kQuitKeeping);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string upl = entry("MYBBS.NEW", "MYBBS.UPL");
  // One header and one record, so the offsets below can be counted from 256. The four bytes of the
  // time are 0x666D6AD0 = 1718446800, low byte first.
  ASSERT_EQ(upl.size(), 256u + 320u);
  // 15 June 2024 10:20, the fixed clock; the editor's area is Alpha.
  EXPECT_EQ(upl.substr(256 + 156, 4), std::string("\xD0\x6A\x6D\x66", 4));
  // Six bytes with the NUL, which proves that the tag ends after "alpha".
  EXPECT_EQ(upl.substr(256 + 177, 6), std::string("alpha\0", 6));
  EXPECT_EQ(entry("MYBBS.NEW", "0.TXT"), textFile("A new reply.\r\n\r"));
}

// Sends the replies out and in twice. A change that a single trip hides, such as an added line
// end, would grow on the second.
TEST_F(BluewaveReplyRun, ANewPacketOfTheLoadedSystemComesBackWithTheSameTexts) {
  ASSERT_EQ(quitWithKnownReplies().status, 0);
  const std::vector<ParsedReply> before = parseReplies(knownReplies());
  for (int trip = 0; trip < 2; ++trip) {
    SCOPED_TRACE(trip);
    // With its own replies still stored the packet would add none, as a later test shows, and the
    // trip would check nothing.
    fs::remove(home / "WORK" / "REPLY.DAT");
    // The name's case does not matter; the packet Quit makes replaces the
    // file under the name it has.
    const std::string name = trip == 0 ? "mybbs.new" : "MYBBS.NEW";
    // The script goes on asking for MYBBS.NEW while the file on disk is in lower case.
    if (trip == 0) fs::rename(home / "MYBBS.NEW", home / name);
    const ReaderRun r = run(loadScript("MYBBS.NEW") + "expect-title Kestrune Reader - Reply Menu\n" +
                            "expect 80 35 Block2Inverse " + cells(std::string("Ada") + std::string(26, ' ') +
                                                                      " Re: Welcome", 60) +
                            "\n" + kQuitKeeping);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<ParsedReply> back = parseReplies(work("REPLY.DAT"));
    ASSERT_EQ(back.size(), 3u);
    // Two of the five replies never left, so the three that come back stand for positions 0, 1 and
    // 4 of the first store.
    const std::size_t from[] = {0, 1, 4};
    for (std::size_t i = 0; i < back.size(); ++i) {
      SCOPED_TRACE(back[i].to);
      const ParsedReply& was = before[from[i]];
      EXPECT_EQ(back[i].text, was.text);  // no tear line, none doubled
      EXPECT_EQ(back[i].flags, was.flags);
      EXPECT_EQ(back[i].area, was.area);
      EXPECT_EQ(back[i].to, was.to);
      EXPECT_EQ(back[i].date, packedDate(2024, 6, 15));  // stamped when stored
    }
    EXPECT_EQ(back[2].from, kLongFrom.substr(0, 35));
    EXPECT_EQ(back[2].subject, kLongSubject.substr(0, 71));
    // The packet Quit made of them again holds the same texts.
    EXPECT_EQ(entry(name, "0.TXT"), textFile("Hi Ada\r\n\r"));
    EXPECT_EQ(entry(name, "1.TXT"), textFile("Thanks\r\n\r\n... Sent offline\r\n"));
    // Eve's text was 4.TXT in the first packet and is 2.TXT now, because the files follow the
    // positions in the new store.
    EXPECT_EQ(entry(name, "2.TXT"), textFile("Line one\r\nLine two\r\n\r"));
    // The loaded messages stay.
    EXPECT_TRUE(fs::exists(home / "WORK" / "1.DAT"));
    // Gives the file its upper-case name back, which the second trip looks for.
    if (trip == 0) fs::rename(home / name, home / "MYBBS.NEW");
  }
}

// The .NEW holds replies but no area list. The system comes from its copy in WORK/SYSTEMS, found
// by the name of the packet, so the tags can be matched to areas again.
TEST_F(BluewaveReplyRun, ANewPacketOfAnotherKnownSystemRestoresItAndListsItsReplies) {
  ASSERT_EQ(quitWithKnownReplies().status, 0);
  fs::remove(home / "WORK" / "REPLY.DAT");
  // Another system is loaded now; its packet goes when the replies come.
  ASSERT_EQ(run(loadScript("SAMPLE.QWK") + kQuitKeeping.substr(6) + "expect-title Kestrune Reader - Message Viewer\n" +
                kQuitKeeping)
                .status,
            0);
  // Confirms that the QWK system has taken over before the way back is tried.
  ASSERT_EQ(workfiles::readSystemDat(work("SYSTEM.DAT")).kind, 0);
  const std::string copy = readHostFile(home / "WORK" / "SYSTEMS" / "MYBBS.DAT");
  // Y agrees to delete the packet loaded at the moment, which is why SAMPLE.QWK is gone
  // afterwards.
  const ReaderRun r = run(loadScript("MYBBS.NEW") + deleteQuestion() +
                          "key Y\nexpect-title Kestrune Reader - Reply Menu\n" + "expect 80 35 Block2Inverse " +
                          cells(std::string("Ada") + std::string(26, ' ') + " Re: Welcome", 60) + "\n" +
                          "expect 80 51 Block1 " + cells(std::string("Bob") + std::string(26, ' ') + " Private", 60) +
                          "\n" + kQuitKeeping);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(home / "SAMPLE.QWK"));
  const workfiles::SystemDat system = workfiles::readSystemDat(work("SYSTEM.DAT"));
  EXPECT_EQ(system.kind, 1);
  ASSERT_FALSE(system.strings.empty());
  EXPECT_EQ(system.strings[0], "MYBBS");
  // The copy brings back the areas but no messages, so their counts must be 0 and not those of the
  // packet once loaded.
  for (const auto& area : system.areas) EXPECT_EQ(area.count, 0) << area.name;
  EXPECT_EQ(system.areas.size(), workfiles::readSystemDat(copy).areas.size());
  const std::vector<ParsedReply> replies = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[1].flags, 1);
  EXPECT_EQ(replies[1].area, 0);
  EXPECT_EQ(replies[1].text, "Thanks\r\r... Sent offline\r");
}

TEST_F(BluewaveReplyRun, ANewPacketOfAnUnknownSystemIsRefusedAndChangesNothing) {
  ASSERT_EQ(quitWithKnownReplies().status, 0);
  // A QWK system of that name is no Bluewave system.
  for (const std::string name : {"OTHER.NEW", "KSAMPLE.NEW"}) {
    SCOPED_TRACE(name);
    // Sound contents under another name: the name of the archive decides which system it belongs
    // to, not the index inside.
    fs::copy_file(home / "MYBBS.NEW", home / name, fs::copy_options::overwrite_existing);
    // An ASSERT in the helper leaves only the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(expectUnknownSystemRefused(home, name, "Bluewave"));
  }
}

// Of eight records Ann, Nope and Pat survive. The two paths, the missing text, the empty tag and
// the cut record are dropped, while an unknown tag costs a reply only its area.
TEST_F(BluewaveReplyRun, AnIndexOfOtherReadersLoadsOnlyItsSoundRecords) {
  const auto rec = [](const std::string& to, const std::string& file, const std::string& tag, bool isPrivate) {
    return Fields{"Tess", to, "S", isPrivate, 0, file, tag};
  };
  // Tags in other cases, names that leave the directory, a missing text
  // file, an unknown tag (kept without an area), an empty one and a last
  // record cut short.
  const std::string upl = uplHeaderOf("Tess") + uplRecordOf(rec("Ann", "a.txt", "ALPHA", false)) +
                          uplRecordOf(rec("Evil", "..\\EVIL.TXT", "alpha", false)) +
                          uplRecordOf(rec("Evil", "C:\\EVIL.TXT", "alpha", false)) +
                          uplRecordOf(rec("Gone", "GONE.TXT", "alpha", false)) +
                          uplRecordOf(rec("Nope", "A.TXT", "NO_SUCH", false)) +
                          uplRecordOf(rec("Empty", "A.TXT", "", false)) +
                          uplRecordOf(rec("Pat", "B.TXT", "Beta_Tag", true)) +
                          uplRecordOf(rec("Cut", "A.TXT", "alpha", false)).substr(0, 300);
  // GONE.TXT is left out on purpose. A.TXT has no line end, B.TXT has two, so both ways of ending
  // a text are stored.
  zip({{"MYBBS.UPL", upl}, {"A.TXT", "Typed elsewhere"}, {"B.TXT", "Line\r\nend\r\n"}}, "MYBBS.NEW");
  // The record cut short is damage, and said so; the sound ones are kept.
  const ReaderRun r = run(loadScript("MYBBS.NEW") +
                          promptExpects({"This packet is damaged!", "Some messages were not processed."}) +
                          "key Enter\nexpect-title Kestrune Reader - Reply Menu\nkey Q\n" +
                          leftOutPrompt({"Nope (S)"}) + kQuitKeeping.substr(6));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<ParsedReply> replies = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].to, "Ann");
  EXPECT_EQ(replies[0].area, 1);
  // No tear line and no final CR: the text is stored as it stands.
  EXPECT_EQ(replies[0].text, "Typed elsewhere");
  EXPECT_EQ(replies[1].to, "Nope");
  // 65535 marks a reply without an area, which is also why Quit names Nope as left out.
  EXPECT_EQ(replies[1].area, 65535);
  EXPECT_EQ(replies[2].to, "Pat");
  // The tag was written Beta_Tag, the area has BETA_TAG; case is ignored in the match.
  EXPECT_EQ(replies[2].area, 0);
  EXPECT_EQ(replies[2].flags, 1);
  EXPECT_EQ(replies[2].text, "Line\rend");
  // Nothing was written outside the reader's home.
  EXPECT_FALSE(fs::exists(root / "EVIL.TXT"));
  EXPECT_FALSE(fs::exists(home / "EVIL.TXT"));

  // The older layout alone.
  fs::remove(home / "WORK" / "REPLY.DAT");
  // Without a .UPL the .UPI must be enough. Its private mark is 0x40, yet the stored flag is the
  // same 1 as from the .UPL.
  const std::string upi = upiHeaderOf() + upiRecordOf(rec("Quinn", "Q.TXT", "beta_tag", true)) +
                          upiRecordOf(rec("Rae", "R.TXT", "ALPHA", false));
  zip({{"MYBBS.UPI", upi}, {"Q.TXT", "Q text\r\n"}, {"R.TXT", "R text\r\n"}}, "MYBBS.NEW");
  ASSERT_EQ(run(loadScript("MYBBS.NEW") + "expect-title Kestrune Reader - Reply Menu\n" + kQuitKeeping).status, 0);
  const std::vector<ParsedReply> old = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].to, "Quinn");
  EXPECT_EQ(old[0].flags, 1);
  EXPECT_EQ(old[0].area, 0);
  EXPECT_EQ(old[0].text, "Q text");
  EXPECT_EQ(old[1].area, 1);
}

TEST_F(BluewaveReplyRun, AReplyToAnAreaThePacketLacksComesBackAndIsNamedWhenLeftOut) {
  // Made while another packet had an echo this one lacks: the .NEW made
  // next replaces the one loaded, so a reply skipped here would be lost.
  const std::string upl = uplHeaderOf("Tess") + uplRecordOf({"Tess", "Ann", "Here", false, 0, "A.TXT", "ALPHA"}) +
                          uplRecordOf({"Tess", "Cy", "Gone echo", false, 0, "C.TXT", "OLD_ECHO"});
  zip({{"MYBBS.UPL", upl}, {"A.TXT", "A text\r\n"}, {"C.TXT", "C text\r\n"}}, "MYBBS.NEW");
  const ReaderRun r = run(loadScript("MYBBS.NEW") + "expect-title Kestrune Reader - Reply Menu\n" + "key Q\n" +
                          leftOutPrompt({"Cy (Gone echo)"}) + kQuitKeeping.substr(6));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<ParsedReply> replies = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].area, 1);
  EXPECT_EQ(replies[1].to, "Cy");
  EXPECT_EQ(replies[1].area, 65535);  // no area: the user gives it one
  EXPECT_EQ(replies[1].text, "C text");
  // Only Ann's text is packed. Cy's stays in REPLY.DAT and can be sent once it has an area.
  EXPECT_EQ(entries("MYBBS.NEW"), "0.TXT\nMYBBS.UPI\nMYBBS.UPL\n");
}

TEST_F(BluewaveReplyRun, AFailingArchiverIsSaidAndTheRepliesStay) {
  failingPackers(home);
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  // A packet from before, to show that a failed run does not touch it: the new archive takes the
  // final name only when it is complete.
  hostWrite(home / "MYBBS.NEW", "the packet sent last time");
  const ReaderRun r = run(failedPackingOnQuit("C:\\MYBBS.NEW", kUnwrittenPrompt));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(readHostFile(home / "MYBBS.NEW"), "the packet sent last time");
  // The half-made archive must be gone as well, so the directory looks as it did before the Quit.
  EXPECT_FALSE(fs::exists(home / "TEMP_REP.ZIP"));
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_TRUE(fs::exists(home / "MYBBS.ZIP"));
}

TEST_F(BluewaveReplyRun, AnLhaPacketsRepliesArePackedWithLha) {
  // SetUp has loaded a zip packet; the archiver for replies follows the loaded packet, so that one
  // has to go first.
  fs::remove_all(home);
  fs::create_directories(home);
  packAs(bluewave::testPacket(), "jlha", "MYBBS.LZH");
  const ReaderRun r = run(loadScript("MYBBS.LZH") + "expect-title Kestrune Reader - Message Viewer\n" +
                          "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\n"
                          "expect-title Kestrune Reader - Reply Editor\ntype Packed by LHA.\nclick 520 75\n"
                          "expect-title Kestrune Reader - Reply Menu\n" +
                          kQuitKeeping);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string archive = readHostFile(home / "MYBBS.NEW");
  ASSERT_GT(archive.size(), 7u);
  // The method mark that an LHA header carries from its third byte on.
  EXPECT_EQ(archive.substr(2, 3), "-lh");
  const fs::path out = root / "out";
  ASSERT_EQ(unpackLha(home / "MYBBS.NEW", out), 0);
  EXPECT_EQ(readHostFile(out / "0.TXT"), textFile("Packed by LHA.\r\n\r"));
  // One header and one record in either index, 576 and 239 bytes.
  EXPECT_EQ(readHostFile(out / "MYBBS.UPL").size(), 256u + 320u);
  EXPECT_EQ(readHostFile(out / "MYBBS.UPI").size(), 55u + 184u);
}

// MY.BBS already has a dot, so it cannot be the base of a file name. The packet and both indexes
// take the base name of the hashed system copy instead, and that name alone must lead back to the
// system.
TEST_F(BluewaveReplyRun, AnIdentifierThatIsNoPlainNameNamesItsFilesAsItsSystemCopy) {
  const std::string copy = loadAsOnlyPacket("MY.BBS");
  ASSERT_EQ(copy.size(), 8u);
  const std::string packet = copy + ".NEW";
  // Each time the packet is made the user is told why it does not carry
  // the identifier.
  const std::string named = promptExpects({"Reply packet written to", "C:\\" + packet, "",
                                           "The identifier MY.BBS is no DOS file name:",
                                           "the packet is named like the system's copy."}) +
                            "key Enter\n";
  const ReaderRun quit = run("key Q\n" + named + kQuitKeeping.substr(6));
  ASSERT_EQ(quit.status, 0) << quit.output;
  EXPECT_EQ(entries(packet), "0.TXT\n" + copy + ".UPI\n" + copy + ".UPL\n");
  // Back into the same system, then from another one.
  fs::remove(home / "WORK" / "REPLY.DAT");
  // Quit packs the reply again on the way out, so the same notice must be expected again.
  ASSERT_EQ(run(loadScript(packet) + "expect-title Kestrune Reader - Reply Menu\nkey Q\n" + named +
                kQuitKeeping.substr(6))
                .status,
            0);
  EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 1u);
  fs::remove(home / "WORK" / "REPLY.DAT");
  // Replaces the loaded system, so that the next load has to find MY.BBS through its copy.
  ASSERT_EQ(run(loadScript("SAMPLE.QWK") + kQuitKeeping.substr(6) + "expect-title Kestrune Reader - Message Viewer\n" +
                kQuitKeeping)
                .status,
            0);
  const ReaderRun r = run(loadScript(packet) + kQuitKeeping.substr(6) + "expect-title Kestrune Reader - Reply Menu\nkey Q\n" +
                          named + kQuitKeeping.substr(6));
  ASSERT_EQ(r.status, 0) << r.output;
  const workfiles::SystemDat system = workfiles::readSystemDat(work("SYSTEM.DAT"));
  ASSERT_FALSE(system.strings.empty());
  // The identifier comes out of the copy in full, not as the file name stands.
  EXPECT_EQ(system.strings[0], "MY.BBS");
  EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 1u);
}

TEST_F(BluewaveReplyRun, AnIndexWithTextsNamedMsgIsABluewaveReplyPacket) {
  // Other readers name the texts *.MSG and the index after themselves.
  const std::string upl = uplHeaderOf("Tess") + uplRecordOf({"Tess", "Ann", "First", false, 0, "00000.MSG", "alpha"}) +
                          uplRecordOf({"Tess", "Bob", "Second", true, 0, "00001.MSG", "BETA_TAG"});
  // The index is called BWHELD, but the archive is MYBBS.NEW, and that picks the system.
  zip({{"BWHELD.UPL", upl}, {"00000.MSG", "From the other reader\r\n"}, {"00001.MSG", "Private text\r\nSecond line\r\n"}},
      "MYBBS.NEW");
  const ReaderRun r = run(loadScript("MYBBS.NEW") + "expect-title Kestrune Reader - Reply Menu\n" +
                          "expect 80 35 Block2Inverse " + cells(std::string("Ann") + std::string(26, ' ') + " First", 60) +
                          "\nkey Q\n" + writtenStatus("C:\\MYBBS.NEW") + kQuitKeeping.substr(6));
  ASSERT_EQ(r.status, 0) << r.output;
  // Stored with the time of loading, since the clock stands at 15 June 2024 10:20, and without the
  // last line end. Area 1 and area 0 come from the two tags.
  EXPECT_EQ(work("REPLY.DAT"),
            datedReplyImage(0, 1, 2024, 6, 15, 10, 20, "Ann", "Tess", "First", "From the other reader") +
                datedReplyImage(1, 0, 2024, 6, 15, 10, 20, "Bob", "Tess", "Second", "Private text\rSecond line"));
  // The packet made on leaving carries both.
  EXPECT_EQ(entries("MYBBS.NEW"), "0.TXT\n1.TXT\nMYBBS.UPI\nMYBBS.UPL\n");
  // The text was 00001.MSG and is now named by its position, with our tear line added.
  EXPECT_EQ(entry("MYBBS.NEW", "1.TXT"), textFile("Private text\r\nSecond line\r\n\r"));
}

// Quit leaves the replies in the store, so loading the packet it made would double them. The
// prompt reports 0 added and 3 already there, and REPLY.DAT keeps its bytes.
TEST_F(BluewaveReplyRun, ANewPacketLoadedOverItsOwnRepliesAddsNone) {
  ASSERT_EQ(quitWithKnownReplies().status, 0);
  const ReaderRun r = run(loadScript("MYBBS.NEW") + alreadyStoredPrompt("MYBBS.NEW", 0, 3) +
                          "expect-title Kestrune Reader - Reply Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
}

TEST_F(BluewaveReplyRun, APacketIdentifierThatIsADosNameNamesItsReplyPacket) {
  // FIND.DAT is the search results: the copy has a name of its own.
  const std::string copy = loadAsOnlyPacket("FIND");
  // Eight characters show that a hashed copy exists, though FIND alone would do as a DOS name.
  ASSERT_EQ(copy.size(), 8u);
  EXPECT_EQ(workfiles::readSystemDat(readHostFile(home / "WORK" / "SYSTEMS" / (copy + ".DAT"))).strings[0], "FIND");
  // Only the copy avoids the name. The packet and its indexes carry the identifier itself, so the
  // plain status is expected and no notice about the name.
  ASSERT_EQ(run("key Q\n" + writtenStatus("C:\\FIND.NEW") + kQuitKeeping.substr(6)).status, 0);
  EXPECT_EQ(entries("FIND.NEW"), "0.TXT\nFIND.UPI\nFIND.UPL\n");
  EXPECT_EQ(entry("FIND.NEW", "FIND.UPL"),
            uplHeaderOf("Tess Reader") + uplRecordOf({"Tess", "Ada", "Hi", false, 922284300u, "0.TXT", "alpha"}));
  // Back into the same system, then from another one.
  fs::remove(home / "WORK" / "REPLY.DAT");
  ASSERT_EQ(run(loadScript("FIND.NEW") + "expect-title Kestrune Reader - Reply Menu\n").status, 0);
  EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 1u);
  fs::remove(home / "WORK" / "REPLY.DAT");
  // One run that goes from FIND to the QWK system and back, so that FIND.NEW must find the hashed
  // copy by the identifier and not by a file called FIND.DAT.
  ASSERT_EQ(run(loadScript("SAMPLE.QWK") + kQuitKeeping.substr(6) + "expect-title Kestrune Reader - Message Viewer\n" +
                "key S\n" + loadScript("FIND.NEW") + kQuitKeeping.substr(6) +
                "expect-title Kestrune Reader - Reply Menu\n")
                .status,
            0);
  const workfiles::SystemDat system = workfiles::readSystemDat(work("SYSTEM.DAT"));
  ASSERT_FALSE(system.strings.empty());
  EXPECT_EQ(system.strings[0], "FIND");
  EXPECT_EQ(parseReplies(work("REPLY.DAT")).size(), 1u);
}
