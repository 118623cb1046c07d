// Packets of today's boards through the real program: QWKE lines and
// HEADERS.DAT (both key forms, LF and CR LF lines) give whole names and
// subjects in the area files, UTF-8 and Latin-1 text is stored in code page
// 437, kludge lines are hidden while cleaning is on and shown with it off,
// the information box names the character set, and a reply to a message
// with a long subject carries its number, its QWKE lines and its
// HEADERS.DAT section, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/work_files.h"

namespace fs = std::filesystem;
using namespace kestrune::test;
using namespace kestrune::test::workfiles;

namespace {

struct QwkMessage {
  std::string number, to, from, subject, text;  // fields as the header holds them (cut at 25 here)
};

std::string blocksOf(const QwkMessage& m) {
  return qwkBlocks({m.number, "03-15-24", "09:05", m.to, m.from, m.subject, "", 0}, m.text);
}

const char* const kControl =
    "Modern Test BBS\r\nTestville\r\n+1 555 0100\r\nJane Sysop, Sysop\r\n0,MYBBS\r\n12-01-2024,12:00:00\r\n"
    "Tess Reader\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain Board\r\nHELLO\r\nNEWS\r\nBYE\r\n";

const std::string kLongSubject = "A subject that is much longer than the header";
const std::string kLongTo = "Everybody In The Whole Wide World";

// A QWKE message, a UTF-8 one by its HEADERS.DAT section (its text holds
// "\xE3\x81\x93", whose first byte is QWK's line end), and a UTF-8 one by
// its ^ACHRS line whose From field the 25 bytes cut inside an "\xC3\xA9".
std::vector<QwkMessage> modernMessages() {
  return {
      {"101", kLongTo, "Ann Author", kLongSubject,
       "@MSGID: <101@mybbs>\xE3To: " + kLongTo + "\xE3Subject: " + kLongSubject +
           "\xE3\xE3Hello there\xE3\x01PID: Board 1\xE3" "Bye\xE3"},
      {"102", "ZOE", "BJORN", "Caf\xC3\xA9",
       "First line\nSecond \xE3\x81\x93 line na\xC3\xAFve\n\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC" "5\n"},
      {"103", "All", std::string(24, 'x') + "\xC3\xA9", "Zz third",
       "\x01" "CHRS: UTF-8 4\nBody \xC3\xA9t\xC3\xA9\n"},
  };
}

std::string messagesDat(const std::vector<QwkMessage>& messages) {
  std::string out = qwkField("Produced by the test", 128);
  for (const QwkMessage& m : messages) out += blocksOf(m);
  return out;
}

// HEADERS.DAT in one key form and line end: a section for the second
// message, the first message's section holding nothing it needs, and one
// for an offset that holds no header.
std::string headersDat(const std::string& separator, const std::string& lineEnd, bool utf8) {
  const std::vector<QwkMessage> m = modernMessages();
  char second[16];
  std::snprintf(second, sizeof second, "%zx", 128 + blocksOf(m[0]).size());
  const auto line = [&](const std::string& key, const std::string& value) { return key + separator + value + lineEnd; };
  return "[80]" + lineEnd + line("X-FTN-PID", "Board 1") + line("Utf8", "false") + "[" + second + "]" + lineEnd +
         line("utf8", utf8 ? "true" : "false") + line("Subject", "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D and a long tail") +
         line("To", "Zo\xC3\xAB Long-Name Recipient Person") + line("Sender", "Bj\xC3\xB6rn Sender") +
         line("Message-ID", "<102@mybbs>") + "[ffff0]" + lineEnd + line("Subject", "Nobody's") ;
}

class BoardExtensions : public PacketLoadTest {
 protected:
  void packModern(const std::string& headers) {
    zip({{"CONTROL.DAT", kControl},
         {"DOOR.ID", "DOOR = Synchronet\r\nVERSION = 3.19\r\nMIXEDCASE = YES\r\nCONTROLTYPE = ADD\r\nRECEIPT\r\n"
                     "Some line of no kind\r\n"},
         {"TOREADER.EXT", "AREA 0 aPpX\r\nALIAS Tess\r\nan unknown line\r\n"},
         {"MESSAGES.DAT", messagesDat(modernMessages())},
         {"HEADERS.DAT", headers}},
        "MYBBS.QWK");
  }
  std::string dump(const std::string& name) const { return hostRead(root / name); }
  std::string textTo(const std::string& name) const { return "text " + (root / name).string() + "\n"; }
};

const std::string kQuitKeeping = "key Q\n" + deleteQuestion("C:\\MYBBS.QWK") + "key N\n";

}  // namespace

TEST_F(BoardExtensions, LongFieldsAndUtf8TextLandInTheAreaFileAndKludgesHideWhileCleaning) {
  struct Case {
    const char* what;
    std::string separator, lineEnd;
  } cases[] = {{"Key: Value, LF", ": ", "\n"}, {"Key = Value, CR LF", " = ", "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    packModern(headersDat(c.separator, c.lineEnd, true));
    const std::string script = loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n" +
                               "expect 50 68 Block1 " + cells(kLongSubject, 39) + "\n" + textTo("cleaned") +
                               "key Ctrl+C\nwait 600\n" + textTo("raw") + "key Ctrl+C\nwait 600\n" +
                               "key Tab\nexpect 17 320 Shadow1 Charset:\nexpect 85 320 Block1 CP437\nkey Enter\n" +
                               "key Right\nexpect 50 28 Block1 " + cells("Bj\x94rn Sender", 39) + "\nkey Tab\n"
                               "expect 85 320 Block1 UTF-8\nkey Enter\n" + kQuitKeeping;
    const ReaderRun run = runReader(home, "", script);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readAreaFile(work("0.DAT")),
              (std::vector<Stored>{
                  {0, (2024 - 1980) * 512 + 3 * 32 + 15, 9 * 64 + 5, kLongTo, "Ann Author", kLongSubject,
                   "@MSGID: <101@mybbs>\rHello there\r\x01PID: Board 1\rBye"},
                  {0, (2024 - 1980) * 512 + 3 * 32 + 15, 9 * 64 + 5, "Zo\x89 Long-Name Recipient Person",
                   "Bj\x94rn Sender", "Caf\x82 \"quoted\" and a long tail",
                   "First line\rSecond ? line na\x8bve\r\"Quoted\" - EUR5"},
                  {0, (2024 - 1980) * 512 + 3 * 32 + 15, 9 * 64 + 5, "All", std::string(24, 'x'), "Zz third",
                   "\x01" "CHRS: UTF-8 4\rBody \x82t\x82"},
              }));
    const std::string cleaned = dump("cleaned"), raw = dump("raw");
    EXPECT_NE(cleaned.find("0, 93, Hello there\n"), std::string::npos) << cleaned;
    EXPECT_NE(cleaned.find("0, 109, Bye\n"), std::string::npos) << cleaned;
    EXPECT_EQ(cleaned.find("MSGID"), std::string::npos) << cleaned;
    EXPECT_EQ(cleaned.find("PID"), std::string::npos) << cleaned;
    EXPECT_NE(raw.find("0, 93, @MSGID: <101@mybbs>\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("PID: Board 1"), std::string::npos) << raw;
    // What the board reads: its packet was extended and takes UTF-8. DOOR.ID
    // and TOREADER.EXT lines of no known kind were passed over.
    const SystemDat system = readSystemDat(work("SYSTEM.DAT"));
    EXPECT_EQ(system.flags, 16 + 32);
    EXPECT_EQ(system.strings[6], "Synchronet - 3.19");
  }
}

TEST_F(BoardExtensions, WithTheExtensionsOffThePacketIsReadAsTheHeaderHasIt) {
  packModern(headersDat(": ", "\n", true));
  const ReaderRun run = runReader(home, "",
                                  "key O\nclick 300 278\nclick 300 278\nexpect 180 270 Block1 " + cells("Off", 52) +
                                      "\nkey S\nexpect-title Kestrune Reader - Systems Menu\n" + loadScript("MYBBS.QWK") +
                                      "expect-title Kestrune Reader - Message Viewer\n" + kQuitKeeping);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<Stored> stored = readAreaFile(work("0.DAT"));
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].to, kLongTo.substr(0, 25));
  EXPECT_EQ(stored[0].subject, kLongSubject.substr(0, 25));
  EXPECT_EQ(stored[0].text.substr(0, 20), "@MSGID: <101@mybbs>\r");
  EXPECT_EQ(readSystemDat(work("SYSTEM.DAT")).flags, 0);
}

TEST_F(BoardExtensions, AReplyToALongSubjectCarriesItsNumberItsQwkeLinesAndItsSection) {
  struct Case {
    const char* what;
    bool utf8;
    int message;  // the viewer's message answered
    std::string msgHeader, text, section;
  } cases[] = {
      {"code page 437", false, 0,
       " " + qwkField("0", 7) + "06-15-24" + "10:20" + qwkField("ANN AUTHOR", 25) + qwkField("TESS READER", 25) +
           qwkField(kLongSubject, 25) + qwkField("", 12) + qwkField("101", 8) + qwkField("2", 6),
       "Subject: " + kLongSubject + "\xE3\xE3Thanks for the welcome.\xE3\xE3___ Kestrune Reader - 1.5\xE3",
       "[80]\nUtf8: false\nWhenWritten: 20240615102000\nTo: Ann Author\nSubject: " + kLongSubject + "\n"},
      {"UTF-8", true, 1,
       " " + qwkField("0", 7) + "06-15-24" + "10:20" + qwkField("BJ\xC3\xB6RN SENDER", 25) + qwkField("TESS READER", 25) +
           qwkField("Caf\xC3\xA9 \"quoted\" and a long", 25) + qwkField("", 12) + qwkField("102", 8) + qwkField("2", 6),
       "Subject: Caf\xC3\xA9 \"quoted\" and a long tail\n\nThanks for the welcome.\n\n___ Kestrune Reader - 1.5\n",
       "[80]\nUtf8: true\nWhenWritten: 20240615102000\nTo: Bj\xC3\xB6rn Sender\nSubject: Caf\xC3\xA9 \"quoted\" and a long "
       "tail\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    packModern(headersDat(": ", "\n", c.utf8));
    const std::string step = c.message == 1 ? "key Right\n" : "";
    const ReaderRun run = runReader(
        home, "",
        loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n" + step +
            "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\nexpect-title Kestrune Reader - Reply Editor\n"
            "type Thanks for the welcome.\nclick 520 75\nexpect-title Kestrune Reader - Reply Menu\n" + kQuitKeeping);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(zipEntryNames(home / "MYBBS.REP"), "HEADERS.DAT\nMYBBS.MSG\n");
    std::string text = c.text;
    text.resize((text.size() / 128 + 1) * 128, ' ');
    const std::string header = c.msgHeader + "\xE1" + std::string(4, '\0') + " ";
    EXPECT_EQ(zipEntry(home / "MYBBS.REP", "MYBBS.MSG"), qwkField("MYBBS", 128) + header + text);
    EXPECT_EQ(zipEntry(home / "MYBBS.REP", "HEADERS.DAT"), c.section);
    // The number stays with the reply beside REPLY.DAT, known by the
    // checksum of its record, for a reply packet written in a later run.
    const std::string record = work("REPLY.DAT"), references = work("REPLY.REF");
    std::uint64_t checksum = 14695981039346656037ull;
    for (unsigned char byte : record) checksum = (checksum ^ byte) * 1099511628211ull;
    std::string entry;
    for (int i = 0; i < 8; ++i) entry += static_cast<char>((checksum >> (8 * i)) & 0xFF);
    const int number = c.message == 1 ? 102 : 101;
    entry += std::string{static_cast<char>(number), '\0', '\0', '\0'};
    EXPECT_EQ(references, entry);
  }
}

// REPLY.REF that cannot be written: the reply is stored and the loss of its
// number is said, not passed over.
TEST_F(BoardExtensions, AReplyNumberThatCannotBeSavedIsSaid) {
  packModern(headersDat(": ", "\n", false));
  fs::create_directories(home / "WORK" / "REPLY.REF");
  const std::string said = "The replies are saved, but not the numbers";
  const ReaderRun run = runReader(
      home, "",
      loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n" +
          "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\nexpect-title Kestrune Reader - Reply Editor\n"
          "type Thanks.\nclick 520 75\nexpect " + std::to_string(320 - 4 * static_cast<int>(said.size())) +
          " 170 Shadow1 " + said + "\nkey Enter\nexpect-title Kestrune Reader - Reply Menu\n" + kQuitKeeping);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(work("REPLY.DAT").find("Thanks."), std::string::npos);
}

// The board's reply packet read back: the whole subject and recipient come
// back from the QWKE lines and HEADERS.DAT, and so does the number answered.
TEST_F(BoardExtensions, AnExtendedReplyPacketReadBackKeepsItsWholeFields) {
  packModern(headersDat(": ", "\n", false));
  ReaderRun run = runReader(
      home, "",
      loadScript("MYBBS.QWK") + "expect-title Kestrune Reader - Message Viewer\n" +
          "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\nexpect-title Kestrune Reader - Reply Editor\n"
          "type Thanks.\nclick 520 75\nexpect-title Kestrune Reader - Reply Menu\n" + kQuitKeeping);
  ASSERT_EQ(run.status, 0) << run.output;
  fs::remove(home / "WORK" / "REPLY.DAT");
  fs::remove(home / "WORK" / "REPLY.REF");
  run = runReader(home, "", loadScript("MYBBS.REP") + "expect-title Kestrune Reader - Reply Menu\n" + kQuitKeeping);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string replies = work("REPLY.DAT");
  EXPECT_NE(replies.find(kLongSubject), std::string::npos);
  EXPECT_EQ(replies.find("Subject: "), std::string::npos);
  EXPECT_TRUE(fs::exists(home / "WORK" / "REPLY.REF"));
}

namespace {

// An article as a binary SOUP message file holds it: its big-endian length first.
std::string binary(const std::string& article) {
  const std::size_t n = article.size();
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} + article;
}

}  // namespace

// SOUP articles: a Latin-1 one by its Content-Type, a UTF-8 one that says
// nothing, their identifiers kept for the archive of messages.
TEST_F(BoardExtensions, LatinOneAndUtf8SoupArticlesAreStoredInCodePage437) {
  const std::string latin = "From: Andr\xE9 <andre@example.org>\nSubject: Caf\xE9 au lait \x93today\x94\n"
                            "Content-Type: text/plain; charset=\"ISO-8859-1\"\nMessage-ID: <a@x>\n"
                            "Date: Mon, 5 Jan 98 10:07:00\n\n"
                            "Un caf\xE9 \x96 s'il vous pla\xEEt \x80" "2\n";
  const std::string utf8 = "From: Zo\xC3\xAB <zoe@example.org>\nSubject: Re: Caf\xC3\xA9 au lait\n"
                           "Message-ID: <b@x>\nReferences: <z@x>\n <a@x>\nDate: Tue, 6 Jan 98 10:07:00\n\nMerci \xE2\x80\x94 \xC3\xA0 demain\n";
  zip({{"AREAS", "0000001\tfr.test\tBn\n"}, {"0000001.MSG", binary(latin) + binary(utf8)}}, "SOUP.ZIP");
  const ReaderRun run = runReader(home, "",
                                  loadScript("SOUP.ZIP") + "expect-title Kestrune Reader - Message Viewer\n" +
                                      "key Tab\nexpect 85 320 Block1 ISO-8859-1\nkey Enter\n" +
                                      "key R\nexpect-title Kestrune Reader - Reply Menu\nkey N\n"
                                      "expect-title Kestrune Reader - Reply Editor\ntype Merci\nclick 520 75\n"
                                      "expect-title Kestrune Reader - Reply Menu\nkey Q\n" +
                                      deleteQuestion() + "key N\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<Stored> stored = readAreaFile(work("0.DAT"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].from, "Andr\x82 <andre@example.org>");
  EXPECT_EQ(stored[0].subject, "Caf\x82 au lait \"today\"");
  EXPECT_NE(stored[0].text.find("\r\rUn caf\x82 - s'il vous pla\x8Ct EUR2\r"), std::string::npos) << stored[0].text;
  EXPECT_EQ(stored[1].from, "Zo\x89 <zoe@example.org>");
  EXPECT_EQ(stored[1].subject, "Caf\x82 au lait");
  EXPECT_NE(stored[1].text.find("\r\rMerci - \x85 demain\r"), std::string::npos) << stored[1].text;
  // The reply to Andr\x82 is not ASCII: it goes out as UTF-8 and says so.
  const std::string reply = zipEntry(home / "REPLIES.ZIP", "R0000001.MSG");
  const std::string article = reply.substr(4);
  EXPECT_EQ(article,
            "Newsgroups: fr.test\nTo: Andr\xC3\xA9 <andre@example.org>\nSubject: Caf\xC3\xA9 au lait \"today\"\n"
            "Date: 15 Jun 2024 10:20\nX-Newsreader: Kestrune Reader 1.5 for Windows\nMIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\nMerci\n");
}

// SOUP articles as mail programs send them today: bodies in base64 and
// quoted-printable, names and subjects in encoded words, multipart bodies
// of alternatives and attachments. Each text is read in its own charset
// after decoding; what is not text is named on a line of its own.
TEST_F(BoardExtensions, EncodedSoupBodiesAndHeaderWordsAreReadAsTheirText) {
  const std::string base64 = "From: =?UTF-8?B?Wm/Dqw==?= <zoe@example.org>\nSubject: =?utf-8?q?Caf=C3=A9_au?= "
                             "=?UTF-8?Q?_lait?=\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
                             "Content-Transfer-Encoding: base64\nDate: Tue, 6 Jan 98 10:07:00\n\n"
                             "TWVyY2kg4oCUIMOgIGRl\nbWFpbgpMaW5lIHR3bw==\n";
  const std::string quoted = "From: Andre <andre@example.org>\nSubject: =?ISO-8859-1?Q?=E9t=E9?= and more\n"
                             "Content-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: Quoted-Printable\n"
                             "Date: Mon, 5 Jan 98 10:07:00\n\nUn caf=E9 tr=E8s long qui conti=\nnue ici, 1+1=3D2 =\n"
                             "et =XY reste\n";
  const std::string multipart =
      "From: Bob <bob@example.org>\nSubject: =?x-unknown?Q?kept?=\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed;\n boundary=\"outer\"\nDate: Mon, 5 Jan 98 10:07:00\n\nThis is a MIME message.\n"
      "--outer\nContent-Type: multipart/alternative; boundary=alt\n\n"
      "--alt\nContent-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
      "Voil=E0 le rapport.\n--alt\nContent-Type: text/html\n\n<p>Voil&agrave;</p>\n--alt--\n"
      "--outer\nContent-Type: application/pdf; name=\"report.pdf\"\nContent-Disposition: attachment; "
      "filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\nJVBERi0x\n"
      "--outer\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n-- \nBob \xE2\x80\x94 sig\n"
      "--outer--\nthe epilogue\n";
  zip({{"AREAS", "0000001\tfr.test\tBn\n"}, {"0000001.MSG", binary(base64) + binary(quoted) + binary(multipart)}},
      "SOUP.ZIP");
  const ReaderRun run = runReader(home, "",
                                  loadScript("SOUP.ZIP") + "expect-title Kestrune Reader - Message Viewer\n" +
                                      "key Q\n" + deleteQuestion() + "key N\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<Stored> stored = readAreaFile(work("0.DAT"));
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].from, "Zo\x89 <zoe@example.org>");
  EXPECT_EQ(stored[0].subject, "Caf\x82 au lait");
  EXPECT_NE(stored[0].text.find("Content-Transfer-Encoding: base64\r"), std::string::npos) << stored[0].text;
  EXPECT_NE(stored[0].text.find("\r\rMerci - \x85 demain\rLine two"), std::string::npos) << stored[0].text;
  EXPECT_EQ(stored[0].text.find("TWVy"), std::string::npos) << stored[0].text;
  EXPECT_EQ(stored[1].subject, "\x82t\x82 and more");
  EXPECT_NE(stored[1].text.find("\r\rUn caf\x82 tr\x8As long qui continue ici, 1+1=2 et =XY reste\r"),
            std::string::npos)
      << stored[1].text;
  EXPECT_EQ(stored[2].subject, "=?x-unknown?Q?kept?=");
  // The plain alternative, the attachment named, the signature part.
  EXPECT_NE(stored[2].text.find("Date: Mon, 5 Jan 98 10:07:00\r\rVoil\x85 le rapport.\r"
                                "[Attachment not shown: report.pdf, APPLICATION/PDF, 6 bytes]\r\r-- \rBob - sig\r"),
            std::string::npos)
      << stored[2].text;
  for (const char* gone : {"<p>", "JVBERi0x", "epilogue", "--outer", "This is a MIME"})
    EXPECT_EQ(stored[2].text.find(gone), std::string::npos) << gone;
}
