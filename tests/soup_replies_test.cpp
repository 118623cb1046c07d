// The SOUP reply packet through the real program: REPLIES, the reply message
// files and COMMANDS byte for byte (unpacked with the real unzip) when a SOUP
// packet is left, the files copied beside a plain-directory packet, a
// packing failure kept from losing the replies, and reply archives loaded
// back, damaged ones included; REPLY.DAT read back by the tests' own reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packets/soup/soup_import.h"
#include "packets/soup/soup_replies.h"
#include "platform/clock.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/reply_file.h"
#include "tests/soup_files.h"
#include "tests/work_files.h"

namespace fs = std::filesystem;
using kestrune::test::binary;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::ParsedReply;
using kestrune::test::parseReplies;
using kestrune::test::deleteQuestion;
using kestrune::test::promptExpects;
using kestrune::test::leftOutOnLoadQuestion;
using kestrune::test::unpackLha;
using kestrune::test::unsentOnQuit;
using kestrune::test::alreadyStoredPrompt;
using kestrune::test::writtenStatus;
using kestrune::test::zipEntry;
using kestrune::test::zipEntryNames;
using kestrune::test::ReaderRun;
using kestrune::test::replyImage;
using kestrune::test::rnews;
using kestrune::test::runCommand;
using kestrune::test::runReader;
using kestrune::test::workfiles::readSystemDat;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string le16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }

// A REPLY.DAT record of that area, public, with a raw date and time word.
std::string record(int area, int date, int time, const std::string& to, const std::string& from,
                   const std::string& subject, const std::string& text) {
  std::string r = replyImage(to, from, subject, text);
  return r.replace(4, 8, le16(0) + le16(area) + le16(date) + le16(time));
}

constexpr int packed(int year, int month, int day) { return (year - 1980) * 512 + month * 32 + day; }

// Areas by number: comp.misc 0 (news), Email 1 (mail), alt.summary 2
// (index only). The summary area sorts first, so the viewer opens on it.
Files testPacket() {
  return {
      {"AREAS", "0000001\tcomp.misc\tun\n0000002\tEmail\tbn\n0000003\talt.summary\tic\n"},
      {"0000001.MSG", rnews("From: Ann Author <ann@example.org>\nNewsgroups: comp.misc\nSubject: News one\n\nBody\n")},
      {"0000002.MSG", binary("From: carol@example.net\nSubject: Mail\n\nHello\n")},
      {"0000003.IDX",
       "1\tA wanted one\tFrank <f@x.org>\t10 Dec 2024 14:15\t\t\t\t\t<ref@x.org>\tpart two\n"
       "2\tB not wanted\tGina\t1 Jan 99\t\t\t\t\t<other@x.org>\n"},
  };
}

// Twenty words: the wrap ends the first display line at a blank.
const std::string kLongParagraph = [] {
  std::string text;
  for (int i = 0; i < 20; ++i) text += i == 0 ? "word" : " word";
  return text;
}();

// In recipient order: the empty to first. The third names an area the
// packet does not have.
std::string knownReplies() {
  return record(1, packed(1998, 1, 5), 9 * 64 + 7, "", "Tess Reader <tess@example.com>", "Hello",
                "Line one\r" + kLongParagraph + "\r") +
         record(0, 0, 0, "Ann Author <ann@example.org>", "Tess Reader <tess@example.com>", "Re: News one",
                "Thanks\r") +
         record(99, packed(2024, 6, 1), 0, "Zed", "Tess Reader <tess@example.com>", "Lost", "Nowhere\r");
}

const std::string kNewsreader = "X-Newsreader: Kestrune Reader 1.5 for Windows\n";

// The message files of knownReplies as the layout gives them. The reply
// dated 0 carries the clock's moment.
const std::string kMailReply = binary(
    "From: Tess Reader <tess@example.com>\nSubject: Hello\nDate: 05 Jan 1998 09:07\n" + kNewsreader +
    "\nLine one\nword word word word word word word word word word word word word word word \n"
    "word word word word word\n");
const std::string kNewsReply = binary(
    "Newsgroups: comp.misc\nTo: Ann Author <ann@example.org>\nFrom: Tess Reader <tess@example.com>\n"
    "Subject: Re: News one\nDate: 15 Jun 2024 10:20\n" + kNewsreader + "\nThanks\n");
const std::string kReplies = "R0000001\tmail\tbn\r\nR0000002\tnews\tBn\r\n";
const std::string kCommands = "sendme\talt.summary\t<ref@x.org>\tpart two\n";

const std::string kDeleteQuestion = deleteQuestion();
const std::string kUnsent = kestrune::test::leftOutPrompt({"Zed (Lost)"});

class SoupReplies : public kestrune::test::PacketLoadTest {
 protected:
  ReaderRun run(const std::string& script) { return runReader(home, "", script); }
  // The packet loaded, its first summary entry marked, left kept.
  void loadTestPacket() {
    zip(testPacket(), "NEWS.ZIP");
    const ReaderRun r = run(loadScript("NEWS.ZIP") + "expect-title Kestrune Reader - Message Viewer\nkey Space\n");
    ASSERT_EQ(r.status, 0) << r.output;
  }
  std::string entries(const std::string& archive) { return zipEntryNames(home / archive); }
  std::string unzipped(const std::string& archive, const std::string& name) { return zipEntry(home / archive, name); }
};

}  // namespace

TEST(SoupReplyFiles, DatesHaveTwoDigitDaysAndNoMonthOutsideTheList) {
  kestrune::platform::setClockOverride("06/15/2024 10:20:30");
  const struct {
    int date, time;
    const char* text;
  } cases[] = {
      {packed(1998, 1, 5), 9 * 64 + 7, "05 Jan 1998 09:07"},
      {packed(2107, 12, 31), 23 * 64 + 59, "31 Dec 2107 23:59"},
      {0, 0, "15 Jun 2024 10:20"},                       // never stamped: the clock's
      {packed(2000, 13, 1), 0, "15 Jun 2024 10:20"},     // no thirteenth month
      {packed(2000, 2, 0), 0, "15 Jun 2024 10:20"},      // no day 0
      {packed(2000, 2, 1), 24 * 64, "15 Jun 2024 10:20"},  // no hour 24
  };
  for (const auto& c : cases) EXPECT_EQ(kestrune::soupDateText(c.date, c.time), c.text) << c.date << " " << c.time;
  kestrune::platform::setClockOverride("");
  EXPECT_EQ(kestrune::soupReplyBase(0), "R0000001");
  EXPECT_EQ(kestrune::soupReplyBase(41), "R0000042");
}

// The author of a message is kept without the quotes of its display name;
// a reply to "Doe, Jane <jane@x.org>" must not leave as mail for "Doe" and
// for "Jane <jane@x.org>".
TEST(SoupReplyFiles, DisplayNamesWithAddressSeparatorsLeaveQuotedAndComeBackAsTheyWere) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"Doe, Jane <jane@x.org>", "\"Doe, Jane\" <jane@x.org>"},
      {"Re: Jane <jane@x.org>", "\"Re: Jane\" <jane@x.org>"},
      {"Doe, Jane <jane@x.org>, Roe; Bob <bob@y.org>", "\"Doe, Jane\" <jane@x.org>, \"Roe; Bob\" <bob@y.org>"},
      {"Ann Author <ann@example.org>", "Ann Author <ann@example.org>"},
      {"\"Doe, Jane\" <jane@x.org>", "\"Doe, Jane\" <jane@x.org>"},
      {"jane@x.org, bob@y.org", "jane@x.org, bob@y.org"},
      // A list typed with a bare address first is the user's own.
      {"bob@y.org, Carol <carol@z.org>", "bob@y.org, Carol <carol@z.org>"},
      {"Doe, Jane", "Doe, Jane"},
      {"All", "All"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    kestrune::SoupReply reply;
    reply.mail = true;
    reply.to = c.value;
    reply.from = c.value;
    reply.subject = "s";
    reply.date = packed(1998, 1, 5);
    const std::string file = kestrune::soupReplyFile(reply);
    const std::string article = file.substr(4);
    EXPECT_EQ(article.substr(0, article.find("\nSubject: ")),
              std::string("To: ") + c.written + "\nFrom: " + c.written);
  }
  // Read back, a quoted name loses its quotes again.
  kestrune::SoupReply reply;
  reply.to = reply.from = "Doe, Jane <jane@x.org>";
  reply.subject = "s";
  kestrune::takeSoupMessage(kestrune::soupReplyFile(reply).substr(4));
  std::string newsgroup, to, from, subject;
  kestrune::PackedDate date = 0;
  kestrune::PackedTime time = 0;
  kestrune::parseMailHeaders(newsgroup, to, from, subject, date, time);
  EXPECT_EQ(to, reply.to);
  EXPECT_EQ(from, reply.from);
}

TEST_F(SoupReplies, LeavingWritesRepliesMessageFilesAndCommandsByteForByte) {
  loadTestPacket();
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  const ReaderRun r = run("key Q\n" + kUnsent + kDeleteQuestion + "key N\n");
  ASSERT_EQ(r.status, 0) << r.output;

  EXPECT_EQ(entries("REPLIES.ZIP"), "COMMANDS\nR0000001.MSG\nR0000002.MSG\nREPLIES\n");
  EXPECT_EQ(unzipped("REPLIES.ZIP", "REPLIES"), kReplies);
  EXPECT_EQ(unzipped("REPLIES.ZIP", "R0000001.MSG"), kMailReply);
  EXPECT_EQ(unzipped("REPLIES.ZIP", "R0000002.MSG"), kNewsReply);
  EXPECT_EQ(unzipped("REPLIES.ZIP", "COMMANDS"), kCommands);
  // The archive was put in place; the replies stay, the unsent one too.
  EXPECT_FALSE(fs::exists(home / "TEMP_REP.ZIP"));
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_TRUE(fs::exists(home / "NEWS.ZIP"));

  // Marks without replies: COMMANDS alone.
  fs::remove(home / "WORK" / "REPLY.DAT");
  ASSERT_EQ(run("key Q\n" + kDeleteQuestion + "key N\n").status, 0);
  EXPECT_EQ(entries("REPLIES.ZIP"), "COMMANDS\n");
  EXPECT_EQ(unzipped("REPLIES.ZIP", "COMMANDS"), kCommands);
}

TEST_F(SoupReplies, TheReplyArchiveLoadsBackWithTheSameTexts) {
  loadTestPacket();
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  // The user is shown where the packet went.
  ASSERT_EQ(run("key Q\n" + kUnsent + writtenStatus("C:\\REPLIES.ZIP") + kDeleteQuestion + "key N\n").status, 0);
  fs::remove(home / "WORK" / "REPLY.DAT");

  const ReaderRun r = run(loadScript("REPLIES.ZIP") + "expect-title Kestrune Reader - Reply Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<ParsedReply> back = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(back.size(), 2u);
  // The mail reply goes to the mail area; its wrapped line now ends there.
  EXPECT_EQ(back[0].to, "");
  EXPECT_EQ(back[0].from, "Tess Reader <tess@example.com>");
  EXPECT_EQ(back[0].subject, "Hello");
  EXPECT_EQ(back[0].area, 1);
  EXPECT_EQ(back[0].text, "Line one\r" + kLongParagraph.substr(0, 75) + "\r" + kLongParagraph.substr(75) + "\r");
  EXPECT_EQ(back[1].to, "Ann Author <ann@example.org>");
  EXPECT_EQ(back[1].subject, "News one");  // reply prefixes go
  EXPECT_EQ(back[1].area, 0);
  EXPECT_EQ(back[1].text, "Thanks\r");
  for (const ParsedReply& reply : back) {
    EXPECT_EQ(reply.flags, 0);
    EXPECT_EQ(reply.date, packed(2024, 6, 15));  // stamped when stored
  }
  // The packet stays loaded, its system copy up to date.
  EXPECT_TRUE(fs::exists(home / "WORK" / "0.DAT"));
  EXPECT_EQ(hostRead(home / "WORK" / "SYSTEMS" / "SOUP.DAT"), work("SYSTEM.DAT"));

  // Loaded once more, no reply is stored twice, and the user is told.
  const std::string once = work("REPLY.DAT");
  ASSERT_EQ(run(loadScript("REPLIES.ZIP") + alreadyStoredPrompt("REPLIES.ZIP", 0, 2) +
                "expect-title Kestrune Reader - Reply Menu\n")
                .status,
            0);
  EXPECT_EQ(work("REPLY.DAT"), once);
}

TEST_F(SoupReplies, APlainDirectoryPacketGetsItsReplyFilesBesideIt) {
  for (const auto& [name, bytes] : testPacket()) hostWrite(home / name, bytes);
  ASSERT_EQ(run(loadScript("AREAS") + "expect-title Kestrune Reader - Message Viewer\nkey Space\n").status, 0);
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  // Yes deletes the packet's own files; the reply files stay for the
  // upload, in the directory the user is shown.
  const ReaderRun r = run("key Q\n" + kUnsent + writtenStatus("C:\\") + kDeleteQuestion + "key Y\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(hostRead(home / "REPLIES"), kReplies);
  EXPECT_EQ(hostRead(home / "R0000001.MSG"), kMailReply);
  EXPECT_EQ(hostRead(home / "R0000002.MSG"), kNewsReply);
  EXPECT_EQ(hostRead(home / "COMMANDS"), kCommands);
  for (const char* gone : {"AREAS", "0000001.MSG", "0000002.MSG", "0000003.IDX"}) EXPECT_FALSE(fs::exists(home / gone)) << gone;
  EXPECT_FALSE(fs::exists(home / "REPLIES.ZIP"));
}

TEST_F(SoupReplies, APlainDirectoryPacketThatCannotBeDeletedIsSaidAndStaysLoaded) {
  for (const auto& [name, bytes] : testPacket()) hostWrite(home / name, bytes);
  ASSERT_EQ(run(loadScript("AREAS") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  fs::permissions(home / "0000002.MSG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string system = work("SYSTEM.DAT");
  const ReaderRun r = run("key Q\n" + kUnsent + kDeleteQuestion + "key Y\n" +
                          promptExpects({"The packet could not be deleted:", "C:\\AREAS", "It is still loaded."}) +
                          "key Enter\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(home / "0000002.MSG"));
  EXPECT_TRUE(fs::exists(home / "AREAS"));  // so it can be deleted again
  EXPECT_EQ(work("SYSTEM.DAT"), system);
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_EQ(hostRead(home / "REPLIES"), kReplies);  // sent first all the same
}

TEST_F(SoupReplies, AnLhaPacketsRepliesAreAnLhaArchiveNamedRepliesZip) {
  const Files files = testPacket();
  std::string names;
  for (const auto& entry : files) names += " '" + entry.first + "'";
  packWith(files, "jlha aq out.pkt" + names, "NEWS.LZH");
  ASSERT_EQ(run(loadScript("NEWS.LZH") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  ASSERT_EQ(run("key Q\n" + kUnsent + kDeleteQuestion + "key N\n").status, 0);
  const std::string archive = hostRead(home / "REPLIES.ZIP");
  ASSERT_GT(archive.size(), 7u);
  EXPECT_EQ(archive.substr(2, 3), "-lh");
  const fs::path out = root / "out";
  ASSERT_EQ(unpackLha(home / "REPLIES.ZIP", out), 0);
  EXPECT_EQ(hostRead(out / "REPLIES"), kReplies);
  EXPECT_EQ(hostRead(out / "R0000002.MSG"), kNewsReply);
}

TEST_F(SoupReplies, AFailingArchiverIsSaidAndTheRepliesStay) {
  loadTestPacket();
  kestrune::test::failingPackers(home);
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  hostWrite(home / "REPLIES.ZIP", "the packet sent last time");
  const ReaderRun r = run(kestrune::test::failedPackingOnQuit("C:\\REPLIES.ZIP", kUnsent));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(hostRead(home / "REPLIES.ZIP"), "the packet sent last time");
  EXPECT_FALSE(fs::exists(home / "TEMP_REP.ZIP"));
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_TRUE(fs::exists(home / "NEWS.ZIP"));  // not offered for deletion
}

TEST_F(SoupReplies, AnArchiveOfAnUnknownSoupSystemStandsAloneAndIsNeverOfferedForDeletion) {
  zip({{"REPLIES",
        "R1\tnews\tBn\r\n../EVIL\tnews\tBn\r\nR2\tmail\tzn\r\nR3\tnews\tBn\r\nR4\tnews\tun\r\nno tabs here\r\n"
        "R5\tmail\tbn\r\nR1234567890\tnews\tBn\r\n"},
       {"R1.MSG", binary("Newsgroups: alt.new, alt.other\r\nTo: All\r\nFrom: Me <me@x.org>\r\nSubject: Re: Fresh\r\n"
                         "Date: 1 Jan 2024 10:00\r\n\r\nCR LF text\r\nline two\r\n")},
       {"R2.MSG", "Newsgroups: alt.new\n\nnot read\n"},
       {"R3.MSG", std::string("\x00\x01", 2)},  // less than a length field
       {"R4.MSG", rnews("Newsgroups: alt.new\nSubject: second\n\nvia rnews\n")},
       {"R5.MSG", binary("To: bob@x.org\nSubject: mail\n\nno mail area\n")}},
      "REPLIES.ZIP");
  const ReaderRun r =
      run(loadScript("REPLIES.ZIP") +
          promptExpects({"ERROR", "", "Reply belongs to unknown and undefined area.", "Unable to load reply"}) +
          "key Enter\n" +
          promptExpects({"These reply files cannot be read", "and were skipped:", "", "../EVIL", "R2",
                         "R1234567890"}) +
          "key Enter\nexpect-title Kestrune Reader - Reply Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto system = readSystemDat(work("SYSTEM.DAT"));
  EXPECT_EQ(system.kind, 3);
  EXPECT_EQ(system.strings,
            (std::vector<std::string>{"SOUP", "SOUP Format Message Packet", "", "", "", "", "", "", "", ""}));
  ASSERT_EQ(system.areas.size(), 1u);
  EXPECT_EQ(system.areas[0].name, "alt.new");
  EXPECT_EQ(hostRead(home / "WORK" / "SYSTEMS" / "SOUP.DAT"), work("SYSTEM.DAT"));
  const std::vector<ParsedReply> replies = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].subject, "second");
  EXPECT_EQ(replies[0].text, "via rnews\r");
  EXPECT_EQ(replies[1].to, "All");
  EXPECT_EQ(replies[1].from, "Me <me@x.org>");
  EXPECT_EQ(replies[1].subject, "Fresh");
  EXPECT_EQ(replies[1].text, "CR LF text\rline two\r");

  // Leaving rewrites REPLIES.ZIP with the replies and asks nothing: the
  // archive is no packet of this system to delete.
  const ReaderRun leave = run(loadScript("SAMPLE.QWK") + "expect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(leave.status, 0) << leave.output;
  EXPECT_EQ(unzipped("REPLIES.ZIP", "REPLIES"), "R0000001\tnews\tBn\r\nR0000002\tnews\tBn\r\n");
}

TEST_F(SoupReplies, AKnownSoupSystemComesBackWithItsAreasForTheReplies) {
  loadTestPacket();
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  ASSERT_EQ(run("key Q\n" + kUnsent + kDeleteQuestion + "key N\n").status, 0);
  fs::rename(home / "REPLIES.ZIP", home / "OUT.ZIP");
  // Another packet replaces the SOUP one; its areas stay known in SOUP.DAT.
  ASSERT_EQ(run(loadScript("SAMPLE.QWK") + kUnsent + leftOutOnLoadQuestion() + "key L\n" + kDeleteQuestion +
                "key N\nexpect-title Kestrune Reader - Message Viewer\n")
                .status,
            0);
  const ReaderRun r = run(loadScript("OUT.ZIP") + kDeleteQuestion + "key N\nexpect-title Kestrune Reader - Reply Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto system = readSystemDat(work("SYSTEM.DAT"));
  EXPECT_EQ(system.kind, 3);
  EXPECT_EQ(system.strings.back(), "C:\\NEWS.ZIP");  // the last SOUP packet's, as remembered
  ASSERT_EQ(system.areas.size(), 3u);
  const std::vector<ParsedReply> replies = parseReplies(work("REPLY.DAT"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].area, 1);  // Email
  EXPECT_EQ(replies[1].area, 0);  // comp.misc
}

TEST_F(SoupReplies, ACopyBesideAPlainDirectoryPacketThatFailsIsSaidAndTheRepliesStay) {
  for (const auto& [name, bytes] : testPacket()) hostWrite(home / name, bytes);
  ASSERT_EQ(run(loadScript("AREAS") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
  hostWrite(home / "WORK" / "REPLY.DAT", knownReplies());
  // A directory where REPLIES must go: no file can take its place.
  fs::create_directories(home / "REPLIES");
  const ReaderRun r = run("key Q\n" + kUnsent + unsentOnQuit("C:\\"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::is_directory(home / "REPLIES"));
  EXPECT_EQ(work("REPLY.DAT"), knownReplies());
  EXPECT_TRUE(fs::exists(home / "AREAS"));  // not offered for deletion
}
