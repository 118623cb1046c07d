// SOUP packets loaded through the real program, scripted: packets made here,
// zipped with the real zip or left as a plain directory; SYSTEM.DAT and the
// area files read back by this file's own reader of their layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/reply_file.h"
#include "tests/soup_files.h"
#include "tests/work_files.h"

namespace fs = std::filesystem;
using kestrune::test::binary;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::deleteQuestion;
using kestrune::test::promptExpects;
using kestrune::test::ReaderRun;
using kestrune::test::rnews;
using kestrune::test::runReader;
using kestrune::test::workfiles::counted;
using kestrune::test::workfiles::le;
using kestrune::test::workfiles::readAreaFile;
using kestrune::test::workfiles::Stored;

namespace {

// ---- the packet ---------------------------------------------------------

const std::string kNews1 =
    "From: \"Ann Author\" <ann@example.org>\nNewsgroups: comp.misc,comp.other\nSubject: Re: News one\n"
    "Date: Mon, 5 Jan 98 10:07:00 GMT\n\nBody line\n";
// CR LF line ends, the address before the name, a folded subject and a two-digit year, which comes
// out as 2005. The -0500 is not applied: the time is stored as 23:59. The last line only looks
// like a header; after the blank line it is text and must not replace the sender.
const std::string kNews2 =
    "From: bob@example.org (Bob Builder)\r\nSubject: Folded\r\n  subject line\r\nDate: 3 Feb 05 23:59 -0500\r\n"
    "\r\nText one\r\nFrom: not@header.org\r\n";
const std::string kMail1 =
    "From: Carol <carol@example.net>\nReply-To: carol.reply@example.net\nTo: tess@example.com\nSubject: Mail\n"
    "Date: 29 Feb 2024 08:30:00 +0000\n\nHello\xE3 there\n";
// "nobody" is no address, so this Reply-To is ignored and the sender stays "Dan"; without a Date
// line, date and time are both stored as 0.
const std::string kMail2 = "From: Dan\nReply-To: nobody\nSubject: No address\n\nNo date\n";
const std::string kCut = "From: eve@example.com\nSubject: Cut\n\nshort";

using Files = std::vector<std::pair<std::string, std::string>>;

// The nine AREAS lines give four areas: comp.misc, Email with EMAIL's message merged into it,
// summary.group, and weird.area, which stays empty because its encoding is not supported. ../EVIL
// and the empty prefix are reported to the user; the blank name and the line of two fields just do
// not appear.
Files testPacket() {
  const std::string longDescription(200, 'd');
  return {
      {"AREAS",
       "0000001\tcomp.misc\tun\n"
       "0000002\tEmail\tbn\r\n"
       // A long line is one area, whatever follows its encoding.
       "0000003\tEMAIL\tBn\t" + longDescription + "\n"
       "0000004\tsummary.group\tic\n"
       "../EVIL\tHostile\tbn\n"
       "\tNo prefix\tbn\n"
       "0000005\t \tbn\n"
       "0000006\ttwo fields\n"
       "0000007\tweird.area\tzn\n"},
      // An mbox "From " line where a message should start is passed over.
      {"0000001.MSG", rnews(kNews1) + "From someone Mon Jan  1 00:00:00 2024\n" + rnews(kNews2)},
      {"0000002.MSG", binary(kMail1) + binary(kMail2)},
      // A length past the end of the file is cut to what is there, and the
      // packet is said to be damaged.
      {"0000003.MSG", binary(kCut, 100000)},
      {"0000004.IDX",
       "1\tIndex subject\tFrank <f@x.org>\tTue, 10 Dec 2024 14:15:00\t4\t5\t6\t7\t<ref@x.org>\tmore\n"
       "too\tfew\n"
       "2\tRe: Second\tGina\t1 Jan 99\t\t\t\t\t\n"},
      {"0000005.MSG", binary("From: x@y.org\n\nnameless\n")},
  };
}

// ---- what the reader wrote ------------------------------------------------

// SYSTEM.DAT: its kind, its ten strings and (name, flags, number, count) per area.
using AreaRow = std::tuple<std::string, int, int, int>;
struct System {
  int kind = -1;
  std::vector<std::string> strings;
  std::vector<AreaRow> areas;
};

// The header starts with its own length in 4 bytes, then the kind, with the strings from byte 8.
// Area records follow the header: a length byte, a flags byte, number and count of 4 bytes each,
// and the name at 10. file.at throws past the end, so a record cut short there fails the test.
System readSystem(const std::string& file) {
  System s;
  const std::size_t headerLength = le(file, 0, 4);
  s.kind = static_cast<unsigned char>(file.at(4));
  std::size_t at = 8;
  for (int i = 0; i < 10; ++i) s.strings.push_back(counted(file, at));
  for (at = headerLength; at < file.size();) {
    const std::size_t length = static_cast<unsigned char>(file.at(at));
    std::size_t name = at + 10;
    s.areas.emplace_back(counted(file, name), static_cast<unsigned char>(file.at(at + 1)),
                         static_cast<int>(le(file, at + 2, 4)), static_cast<int>(le(file, at + 6, 4)));
    // A zero length would never move on, so such a record is taken as the last.
    if (length == 0) break;
    at += length;
  }
  return s;
}

// Message bytes as the area file keeps them: every line end one CR.
std::string stored(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is dropped and the LF then becomes the one CR, so "a\r\nb\n" turns
    // into "a\rb\r". A CR on its own stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

// The day takes the low 5 bits, the month the next 4, and the years since 1980 lie above them: 5
// January 1998 is 18 x 512 + 1 x 32 + 5 = 9253. The expected times are hours x 64 + minutes, so
// 10:07 is 647.
constexpr int packed(int year, int month, int day) { return (year - 1980) * 512 + month * 32 + day; }

class SoupLoad : public kestrune::test::PacketLoadTest {};

using kestrune::test::PacketLoadTest;
const auto& loadScript = PacketLoadTest::loadScript;

// The prompts the test packet raises, answered, and the packet left kept.
std::string testPacketScript(const std::string& name) {
  // The prompts must be met in this order, each closed with Enter before the next is expected. The
  // title at the end proves that the load went on after all three.
  return loadScript(name) +
         promptExpects({"weird.area", "", "Area encoding method not supported!", "",
                        "All messages in this area will be skipped.",
                        "Please send a copy of this packet to Kestrune Software."}) +
         "key Enter\n" +
         promptExpects({"These areas name files that cannot be read", "and were skipped:", "", "Hostile",
                        "No prefix"}) +
         "key Enter\n" + promptExpects({"This packet is damaged!", "Some messages were not processed."}) +
         "key Enter\nexpect-title Kestrune Reader - Message Viewer\n";
}

}  // namespace

TEST_F(SoupLoad, AZippedPacketLandsInTheMessageBase) {
  zip(testPacket(), "NEWS.ZIP");
  hostWrite(home / "EVIL.MSG", binary("From: evil@example.org\n\nnot from the packet\n"));
  const ReaderRun run = runReader(home, "", testPacketScript("NEWS.ZIP"));
  ASSERT_EQ(run.status, 0) << run.output;

  const System system = readSystem(work("SYSTEM.DAT"));
  EXPECT_EQ(system.kind, 3);
  EXPECT_EQ(system.strings, (std::vector<std::string>{"SOUP", "SOUP Format Message Packet", "", "", "", "", "", "",
                                                       "", "C:\\NEWS.ZIP"}));
  // In name order, case ignored; numbered in the order AREAS names them.
  EXPECT_EQ(system.areas, (std::vector<AreaRow>{{"comp.misc", 0, 0, 2},
                                                {"Email", 2, 1, 3},
                                                {"summary.group", 0, 2, 2},
                                                {"weird.area", 0, 3, 0}}));
  // Subjects lose their Re: and their fold, and the sender takes one form, the name and then
  // <address>, whichever way the header had it.
  EXPECT_EQ(readAreaFile(work("0.DAT")),
            (std::vector<Stored>{
                {0, packed(1998, 1, 5), 10 * 64 + 7, "", "Ann Author <ann@example.org>", "News one", stored(kNews1)},
                {0, packed(2005, 2, 3), 23 * 64 + 59, "", "Bob Builder <bob@example.org>", "Folded subject line",
                 stored(kNews2)}}));
  // The third message comes from 0000003.MSG: its count of 100000 is cut to the text that is
  // there, and as EMAIL is the same area in other letters, it joins the two of Email.
  EXPECT_EQ(readAreaFile(work("1.DAT")),
            (std::vector<Stored>{{0, packed(2024, 2, 29), 8 * 64 + 30, "tess@example.com",
                                  "Carol <carol.reply@example.net>", "Mail", stored(kMail1)},
                                 {0, 0, 0, "", "Dan", "No address", stored(kMail2)},
                                 {0, 0, 0, "", "eve@example.com", "Cut", stored(kCut)}}));
  EXPECT_NE(work("1.DAT").find("Hello\xE3 there\r"), std::string::npos);  // SOUP text keeps its bytes
  // The 4 goes with entries that have only an index line: in place of a text they keep what the
  // line holds from the references on. The line with too few fields is passed over, and a date
  // without a time gives time 0.
  EXPECT_EQ(readAreaFile(work("2.DAT")),
            (std::vector<Stored>{
                {4, packed(2024, 12, 10), 14 * 64 + 15, "", "Frank <f@x.org>", "Index subject", "<ref@x.org>\tmore"},
                {4, packed(1999, 1, 1), 0, "", "Gina", "Second", ""}}));
  EXPECT_FALSE(fs::exists(home / "WORK" / "3.DAT"));
  // The copy under SYSTEMS is what the next SOUP packet takes its earlier areas from.
  EXPECT_EQ(hostRead(home / "WORK" / "SYSTEMS" / "SOUP.DAT"), work("SYSTEM.DAT"));
}

TEST_F(SoupLoad, APlainDirectoryOfIndexOnlyAreasLoadsAndEarlierAreasAreRemembered) {
  zip(testPacket(), "NEWS.ZIP");
  ASSERT_EQ(runReader(home, "", testPacketScript("NEWS.ZIP")).status, 0);

  // The packet lies in the directory the file selector opens in.
  const fs::path& dir = home;
  hostWrite(dir / "AREAS", "0000009\tnews.new\tic\n");
  hostWrite(dir / "0000009.IDX", "1\tNew one\tHal\t2 Mar 24 07:00\t\t\t\t\tref\n");
  // NEWS.ZIP is still loaded from the run before, so leaving it brings the question about deleting
  // it; N keeps it.
  const ReaderRun run = runReader(home, "", "key S\n" + loadScript("AREAS") +
                                   deleteQuestion("C:\\NEWS.ZIP") + "key N\nexpect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(run.status, 0) << run.output;

  const System system = readSystem(work("SYSTEM.DAT"));
  EXPECT_EQ(system.strings.back(), "C:\\AREAS");
  // The areas of the first packet follow with new numbers and no messages.
  EXPECT_EQ(system.areas, (std::vector<AreaRow>{{"comp.misc", 0, 1, 0},
                                                {"Email", 2, 2, 0},
                                                {"news.new", 0, 0, 1},
                                                {"summary.group", 0, 3, 0},
                                                {"weird.area", 0, 4, 0}}));
  // Area 0 is now news.new, so its entry replaces what 0.DAT held for comp.misc. The older areas
  // move up by one in their old order: comp.misc from 0 to 1, Email from 1 to 2, weird.area from 3
  // to 4.
  EXPECT_EQ(readAreaFile(work("0.DAT")),
            (std::vector<Stored>{{4, packed(2024, 3, 2), 7 * 64, "", "Hal", "New one", "ref"}}));
  EXPECT_TRUE(fs::exists(dir / "AREAS"));  // the packet stays where it is
  EXPECT_TRUE(kestrune::test::hostFileNames(home / "WORK" / "TEMP").empty());  // and its copies go once stored
}

TEST_F(SoupLoad, DamagedPacketsLoadWhatIsSound) {
  // What is cut short is still loaded, with the prompt. The count of 50 finds only the 13 bytes of
  // "Subject: cut" and its line end, yet they make the second message; the huge count does not
  // even fit in 64 bits. A missing file is no damage: its area stays, with 0 messages.
  const struct {
    const char* what;
    Files files;
    std::vector<AreaRow> areas;
    bool damaged;
  } cases[] = {
      {"a length field cut short", {{"AREAS", "1\tmail\tbn\n"}, {"1.MSG", binary("From: a@b.c\n\nok\n") + std::string("\x00\x01", 2)}},
       {{"mail", 2, 0, 1}}, true},
      {"a huge rnews count", {{"AREAS", "1\tnews\tun\n"}, {"1.MSG", "#! rnews 999999999999999999999\nFrom: a@b.c\n\nx\n"}},
       {{"news", 0, 0, 1}}, true},
      {"a text cut inside", {{"AREAS", "1\tnews\tun\n"}, {"1.MSG", rnews("Subject: s\n\nt\n") + "#! rnews 50\nSubject: cut\n"}},
       {{"news", 0, 0, 2}}, true},
      {"a missing message file", {{"AREAS", "1\tmail\tbn\n2\tnews\tun\n"}, {"2.MSG", rnews("Subject: s\n\nt\n")}},
       {{"mail", 2, 0, 0}, {"news", 0, 1, 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty home: a packet still loaded would bring the delete question, and
    // its remembered areas would join the list.
    fs::remove_all(home);
    fs::create_directories(home);
    zip(c.files, "BAD.ZIP");
    const std::string said =
        c.damaged ? promptExpects({"This packet is damaged!", "Some messages were not processed."}) + "key Enter\n" : "";
    const ReaderRun run = runReader(home, "", loadScript("BAD.ZIP") + said + "expect-title Kestrune Reader - Message Viewer\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readSystem(work("SYSTEM.DAT")).areas, c.areas);
  }
}

// Replies written to a SOUP packet leave in REPLIES.ZIP whenever the packet
// is left, before the packet is offered for deletion.
TEST_F(SoupLoad, LeavingWithRepliesWritesRepliesZipFirst) {
  zip(testPacket(), "NEWS.ZIP");
  ASSERT_EQ(runReader(home, "", testPacketScript("NEWS.ZIP") + "key S\n").status, 0);
  const std::string replies = kestrune::test::replyImage("Ann", "Me", "Re: News one", "Thanks\r");
  hostWrite(home / "WORK" / "REPLY.DAT", replies);
  const std::string question = deleteQuestion("C:\\NEWS.ZIP");
  ReaderRun run = runReader(home, "", "key Q\n" + question + "key N\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // Packing the replies leaves them in place, which is why the second run below can pack them
  // again.
  EXPECT_EQ(work("REPLY.DAT"), replies);
  EXPECT_TRUE(fs::exists(home / "NEWS.ZIP"));
  const std::string listed = "unzip -p '" + (home / "REPLIES.ZIP").string() + "' REPLIES";
  EXPECT_EQ(kestrune::test::runCommand(listed).output, "R0000001\tnews\tBn\r\n");

  // With the first archive gone, the second listing can only come from one written while
  // SAMPLE.QWK was being loaded.
  fs::remove(home / "REPLIES.ZIP");
  run = runReader(home, "", loadScript("SAMPLE.QWK") + question +
                                "key N\nexpect-title Kestrune Reader - Message Viewer\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(kestrune::test::runCommand(listed).output, "R0000001\tnews\tBn\r\n");
  EXPECT_EQ(readSystem(work("SYSTEM.DAT")).kind, 0);
}

TEST_F(SoupLoad, APlainDirectoryWithoutAreasIsNoPacketWhateverTheLastOneLeft) {
  hostWrite(home / "AREAS", "0000001\tcomp.misc\tBn\n");
  hostWrite(home / "0000001.MSG", binary("From: ann@example.org\nNewsgroups: comp.misc\nSubject: Old\n\nold\n"));
  // Yes would delete the packet's files in its directory, not the directory.
  const std::string plainPacketQuestion = deleteQuestion("AREAS and its message files in C:\\");
  ASSERT_EQ(runReader(home, "", loadScript("AREAS") + "expect-title Kestrune Reader - Message Viewer\nkey Q\n" +
                                    plainPacketQuestion + "key N\n")
                .status,
            0);
  const std::string system = work("SYSTEM.DAT"), messages = work("0.DAT");

  // A .MSG of its own in another directory: the old packet's files, still
  // lying where it was unpacked, must not pass for this one.
  hostWrite(home / "OTHER" / "X.MSG", binary("From: bob@example.org\nNewsgroups: comp.misc\nSubject: New\n\nnew\n"));
  kestrune::test::setOptionField(home, 5, "C:\\OTHER\\");  // the packet directory
  // OTHER has no AREAS, so there is no packet to open. The question about the old packet still
  // comes first, and N keeps its files; only then is the load refused, ending at the Systems Menu
  // with the stored files byte for byte as before.
  const ReaderRun run = runReader(home, "", loadScript("X.MSG") + plainPacketQuestion + "key N\n" +
                                                promptExpects({"Decompression was unsuccessful!"}) +
                                                "key Enter\nexpect-title Kestrune Reader - Systems Menu\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(work("SYSTEM.DAT"), system);
  EXPECT_EQ(work("0.DAT"), messages);
}

TEST_F(SoupLoad, AnAreasFileThatNamesNoAreaIsRefusedAndTheLoadedPacketStays) {
  // None of these yields a usable area name. In the last case the 0xFF bytes count as blanks just
  // like the spaces. The garbage has its length given because it begins with a zero byte, which
  // would end a plain C string at once.
  struct Case {
    const char* what;
    std::string areas;
  } cases[] = {
      {"an empty AREAS", ""},
      {"binary garbage in AREAS", std::string("\x00\xff\t\x01\t\x02\x03\n\t\t\t", 12)},
      {"an AREAS of one byte", "\t"},
      {"names of blanks only", "1\t   \tbn\n2\t\xFF\xFF\tun\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    // 1.MSG is a sound message, so the refusal can come only from AREAS.
    zip({{"AREAS", c.areas}, {"1.MSG", binary("From: a@b.c\n\nok\n")}}, "EMPTY.ZIP");
    expectRefusedWhileLoadedStays("EMPTY.ZIP");
  }
}
