// The message archive through the real program: two QWK packets of one
// board loaded one after the other, the second repeating messages of the
// first; the archive keeps each once, Find in Archive finds a message only
// the first packet had and opens it in the viewer, hostile search texts find
// literally and harm nothing, and an archive that cannot be opened leaves
// loading working, said once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "platform/database.h"
#include "reading/archive.h"
#include "reading/archive_threads.h"
#include "reading/message_base.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"

namespace fs = std::filesystem;
using namespace kestrune::test;

namespace {

// Messages are written as brace lists, so the order of the fields matters: date, from, subject,
// text, conference, number, replyTo. Lists that stop after the conference get number 1 and answer
// nothing.
struct QwkMessage {
  std::string date, from, subject, text;  // text with CR line ends
  int conference = 0;
  int number = 1, replyTo = 0;  // the board's numbers
};

// Builds a MESSAGES.DAT: one 128-byte block naming the producer, then the blocks of each message
// in the order given. Each message is addressed to All at 10:20, which the mbox test relies on for
// its expected times.
std::string messagesDat(const std::vector<QwkMessage>& messages) {
  std::string out = qwkField("Produced by the test", 128);
  for (const QwkMessage& m : messages) {
    std::string text = m.text;
    // QWK ends a line with the byte 0xE3 and not with CR. The change is made on a copy, so the
    // messages shared between tests keep their CRs.
    for (char& c : text)
      if (c == '\r') c = '\xE3';
    out += qwkBlocks({std::to_string(m.number), m.date, "10:20", "All", m.from, m.subject, std::to_string(m.replyTo),
                      m.conference},
                     text);
  }
  return out;
}

// A CONTROL.DAT with two conferences, 0 "Main Board" and 1 "local talk"; the count line before
// them says 1 because QWK states one less than the number. The text ends with a line end, so
// packQwk can add NEWS as a line of its own. Tests look for the board name, the id MYBBS and the
// user Tess Reader.
const char* const kControl =
    "Kestrune Test BBS\r\nTestville\r\n+1 555 0100\r\nJane Sysop, Sysop\r\n0,MYBBS\r\n12-01-2024,12:00:00\r\n"
    "Tess Reader\r\n\r\n0\r\n0\r\n1\r\n0\r\nMain Board\r\n1\r\nlocal talk\r\n";

// The four shared messages all have board number 1, and three of them are in conference 0, so the
// number cannot be what tells them apart in the archive. Their dates run from 3/15 to 4/1, which
// the pruning and sorting tests depend on.
const QwkMessage kZebra{"03-15-24", "Ada", "Zebra crossing", "The quick zebra jumps\r", 0};
const QwkMessage kShared{"03-16-24", "Ben", "Shared news", "Both packets carry this\r", 1};
const QwkMessage kHostile{"03-17-24", "Cal", "Odd text",
                          "He said NEAR(apple pie) \"quoted words\" and '); DROP TABLE messages; -- star*\r", 0};
const QwkMessage kLater{"04-01-24", "Dee", "Later news", "Only the second packet\r", 0};

using Files = std::vector<std::pair<std::string, std::string>>;

class MessageArchive : public PacketLoadTest {
 protected:
  // With news, the packet carries the board's news, a bulletin.
  void packQwk(const std::vector<QwkMessage>& messages, const std::string& name, bool news = false) {
    // CONTROL.DAT must name the news file and the packet must also hold it, so the flag changes
    // both places.
    Files files = {{"CONTROL.DAT", std::string(kControl) + (news ? "NEWS\r\n" : "")},
                   {"MESSAGES.DAT", messagesDat(messages)}};
    if (news) files.emplace_back("NEWS", "The board's news\r\n");
    zip(files, name);
  }
  // Both packets loaded, the second over the first; the viewer shows.
  std::string loadBoth() {
    // Six messages go in, two of them twice, so the archive should end with four. Both packets
    // carry the same news file as well, which must not add to that count.
    packQwk({kZebra, kShared, kHostile}, "FIRST.QWK", true);
    packQwk({kShared, kLater, kHostile}, "SECOND.QWK", true);
    return loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey S\n" +
           loadScript("SECOND.QWK") + deleteQuestion("C:\\FIRST.QWK") + "key N\n" +
           "expect-title Kestrune Reader - Message Viewer\n";
  }
  // One value of a query run on the archive as the run left it (a run
  // killed midway may leave its log to be rolled back: then read-write).
  std::string query(const std::string& sql, int flags = SQLITE_OPEN_READONLY) {
    // The three kinds of failure look different: "(no database)" when the file cannot be opened,
    // "(failed)" when the statement is wrong or gives no row, and an empty string for NULL. A
    // statement such as DROP TABLE does its work and still returns "(failed)". Only the first
    // column of the first row is read.
    sqlite3* db = nullptr;
    std::string out = "(no database)";
    if (sqlite3_open_v2((home / "ARCHIVE.DB").c_str(), &db, flags, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      out = "(failed)";
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
      }
      // The statement has to be finalized before the close, because sqlite3_close refuses while
      // one is still open. Finalizing a null statement does nothing, so a failed prepare needs no
      // branch of its own.
      sqlite3_finalize(s);
    }
    // This runs after a failed open too, since SQLite usually hands out a handle even then and it
    // must be released.
    sqlite3_close(db);
    return out;
  }
};

// One result row as the list draws it: the board name in 16 columns, a space, the date in 10, a
// space, then the subject. The date is written as shown on screen, 3/15/2024, not as QWK has it.
std::string archiveRow(const std::string& date, const std::string& subject) {
  return qwkField("Kestrune Test BBS", 16) + " " + qwkField(date, 10) + " " + subject;
}

// Whether the process still runs: one killed is done once it is a zombie,
// whoever reaps it.
bool running(pid_t pid) {
  // The program name stands in parentheses and may itself contain one, so the search is for the
  // last. The state letter comes two places after it. A text with no parenthesis counts as a
  // process that is gone.
  const std::string stat = readHostFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// Checks the number of results in the Find panel, which must be open at that point of the script.
std::string countExpect(int count) { return expectCells(520, 370, "Block1", std::to_string(count), 5); }

// The typed text takes the rest of one script line, so it cannot hold a line break. The panel has
// to be open with the archive scope already chosen.
std::string archiveSearch(const std::string& text) { return "key n\ntype " + text + "\nkey Enter\n"; }

}  // namespace

TEST_F(MessageArchive, APacketRepeatingMessagesAddsEachOnce) {
  const ReaderRun run = runReader(home, "", loadBoth());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(query("SELECT count(*) FROM messages"), "4");
  EXPECT_EQ(query("SELECT count(*) FROM messages WHERE CAST(subject AS TEXT) = 'Shared news'"), "1");
  EXPECT_EQ(query("SELECT count(*) FROM boards"), "1");
  EXPECT_EQ(query("SELECT count(*) FROM messages WHERE areaNumber = 65535"), "0");
  // Both packets come from the board MYBBS, so they share one row in boards, and the archived
  // messages are counted under that row.
  EXPECT_EQ(query("SELECT name || '/' || packetId FROM boards"), "Kestrune Test BBS/MYBBS");
  // The text as the area file holds it, the packet it came in first.
  const std::string text = query("SELECT text FROM messages WHERE CAST(subject AS TEXT) = 'Odd text'");
  EXPECT_EQ(text.substr(0, 8), "He said ");
  // The area file keeps the subject directly in front of the text, so finding the two joined shows
  // that the archive holds the very same bytes.
  EXPECT_NE(work("0.DAT").find("Odd text" + text), std::string::npos);
  // The packet of a repeated message stays the one it first came in; here the message is in the
  // first packet alone.
  EXPECT_EQ(query("SELECT packet FROM messages WHERE CAST(subject AS TEXT) = 'Zebra crossing'"), "C:\\FIRST.QWK");
  // The casts matter because SQLite never finds a blob equal to a text, and the subject and area
  // name would otherwise not match a quoted string if stored as blobs.
  EXPECT_EQ(query("SELECT CAST(areaName AS TEXT) || ':' || areaNumber FROM messages WHERE CAST(subject AS TEXT) = 'Shared news'"),
            "local talk:1");
  // Write-ahead logging is recorded in the file itself, so this fresh connection sees the mode the
  // reader set.
  EXPECT_EQ(query("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
}

TEST_F(MessageArchive, FindInArchiveFindsAMessageOfTheFirstPacketAndOpensIt) {
  // The panel's caption says which scope is searched.
  std::string script = loadBoth() + "key f\nexpect 303 14 UpButtonText Find\nkey a\n" +
                       "expect 259 14 UpButtonText Find\\x20in\\x20Archive\n";
  script += "expect 80 35 Shadow1 Search\\x20String:\n";
  // The text is typed in capitals to show that case does not matter. Zebra crossing is in the
  // first packet only, so a hit proves the archive was searched and not the loaded packet.
  script += archiveSearch("ZEBRA") + countExpect(1) +
            expectCells(80, 60, "Block2Inverse", archiveRow("3/15/2024", "Zebra crossing"), 60);
  // Where the viewer normally shows the area name it shows "Archive" for a message opened this
  // way. The text command writes what the viewer holds to a file, which is read after the run.
  script += "key Enter\nexpect-title Kestrune Reader - Message Viewer\n" +
            expectCells(50, 8, "Block1", "Archive", 39) + expectCells(50, 68, "Block1", "Zebra crossing", 39) +
            expectCells(50, 28, "Block1", "Ada", 39) + "text " + (root / "viewer.txt").string() + "\n";
  // A step goes back to the packet's own message.
  script += "key Right\n" + expectCells(50, 8, "Block1", "Main Board", 20);
  // The scope is kept with its results; the packet's scope has its own.
  script += "key f\n" + countExpect(1) + "key a\n" + countExpect(0) + "key a\n" + countExpect(1);
  // Newest first, over both packets.
  script += archiveSearch("news") + countExpect(2) +
            expectCells(80, 60, "Block2Inverse", archiveRow("4/1/2024", "Later news"), 60) +
            expectCells(80, 76, "Block1", archiveRow("3/16/2024", "Shared news"), 60);
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  // The heading cells were checked on screen during the run; this checks the body, which must come
  // from the archive because the loaded packet does not have it.
  EXPECT_NE(readHostFile(root / "viewer.txt").find("The quick zebra jumps"), std::string::npos);
}

TEST_F(MessageArchive, HostileSearchTextsFindLiterallyAndHarmNothing) {
  // The archive is filled once and each case below then starts the reader anew on it, so damage
  // done by one search would show in the cases after it.
  ASSERT_EQ(runReader(home, "", loadBoth()).status, 0);
  struct Case {
    const char* typed;
    int found;
  };
  // Most of the words come from the message kHostile, whose text holds the same signs that are
  // typed. The counts therefore tell a literal search from an operator: "star*" finds the word
  // star, while "sta*" finds nothing because no message has the word sta.
  const Case cases[] = {
      {"NEAR(apple pie)", 1},             // no operator: the words as they stand
      {"\"apple pie\"", 1},              // a phrase
      {"\"pie apple\"", 0},              // in its order
      {"'); DROP TABLE messages; --", 1},  // words of the text, not SQL
      {"star*", 1},                      // no prefix: the word itself
      {"sta*", 0},
      {"zebra OR later", 0},             // OR is a word the messages lack
      {"( ) * \" - ^", 0},               // no word at all
      {"said \"quoted", 1},              // an open quote runs to the end
      {"QUICK Zebra", 1},                // case-blind, every word
      {"quick later", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const ReaderRun run =
        runReader(home, "", "key f\nkey a\n" + archiveSearch(c.typed) + countExpect(c.found) + "key Escape\n");
    EXPECT_EQ(run.status, 0) << run.output;
  }
  // Checked after all the searches, so a table dropped or a row lost by one of them is seen here.
  EXPECT_EQ(query("SELECT count(*) FROM messages"), "4");
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
}

TEST(MessageArchiveQuery, EachWordAndPhraseIsQuoted) {
  // Quoting turns NEAR, OR and * into plain text for SQLite's full-text search, and a space
  // between quoted parts means that all must match. NEAR(a b) is split at its space, leaving a
  // parenthesis inside each part. A quote within a word starts a new phrase, so x"y becomes two
  // parts. Parts with no letters vanish, and nothing left gives an empty expression.
  const std::pair<const char*, const char*> cases[] = {
      {"apple pie", "\"apple\" \"pie\""},
      {"\"apple pie\" tart", "\"apple pie\" \"tart\""},
      {"NEAR(a b)", "\"NEAR(a\" \"b)\""},
      {"x\"y", "\"x\" \"y\""},
      {"  * ( ) ", ""},
      {"", ""},
  };
  for (const auto& [typed, expression] : cases) EXPECT_EQ(kestrune::archiveMatchExpression(typed), expression) << typed;
}

// The hash a message without a Message-ID is kept once by, as archives
// already written hold it: it must never change.
TEST(MessageArchiveQuery, TheContentHashIsTheOneArchivesHold) {
  // The header holds a packed DOS date and time: years since 1980 times 512, month times 32 and
  // day give 22639 for 3/15/2024, and 10:20 is 21120.
  kestrune::MessageHeader h;
  h.fromName = "Ada";
  h.subject = "Zebra crossing";
  h.date = (2024 - 1980) * 512 + 3 * 32 + 15;
  h.time = 10 * 2048 + 20 * 32;
  // The last literal is split after \x81 because the letters b and e are hex digits too, and would
  // be read as part of the escape. The bytes above 127 show that the text is hashed as raw bytes
  // of the area file's character set.
  const std::string hash = kestrune::archiveContentHash(
      h, "The quick zebra jumps over the lazy modem\r\xe3 and then \x81""ber\r", 7);
  std::string hex;
  for (const char c : hash) {
    // Without the cast a byte above 127 could be negative as a char, and the shift would then give
    // an index before the start of the digits.
    hex += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
    hex += "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
  }
  // If this fails, the code has changed and not the expected value: messages already archived
  // would get a different hash and be stored a second time when a packet repeats them.
  EXPECT_EQ(hex, "ce98b0961145d4d21691bf6fb4348458");
}

TEST_F(MessageArchive, AnArchiveThatCannotBeOpenedLeavesLoadingWorkingAndIsSaidOnce) {
  // A directory where the file would be: it can never be opened.
  fs::create_directories(home / "ARCHIVE.DB");
  packQwk({kZebra, kShared}, "FIRST.QWK");
  // The prompt comes up during the load and has to be answered before the viewer appears. The
  // search at the end expects 0 results and no further prompt, which is how the script checks that
  // the trouble is said once.
  const std::string script = loadScript("FIRST.QWK") +
                             promptExpects({"The message archive cannot be opened!", "C:\\ARCHIVE.DB",
                                            "unable to open database file", "Reading goes on without it."}) +
                             "key Enter\nexpect-title Kestrune Reader - Message Viewer\n" +
                             expectCells(50, 68, "Block1", "Shared news", 39) +
                             "key f\nkey a\n" + archiveSearch("zebra") + countExpect(0);
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  // The reader must not move or delete what stands in the way of its archive.
  EXPECT_TRUE(fs::is_directory(home / "ARCHIVE.DB"));
}

TEST_F(MessageArchive, AThreadRunsAcrossPacketsAndItsListOpensAMessageOfTheFirst) {
  // The answer in the second packet names board number 10, a message that packet does not contain.
  // Only the archive can join the two.
  packQwk({{"03-15-24", "Ada", "Plans", "Shall we meet?\r", 0, 10, 0}}, "FIRST.QWK");
  packQwk({{"03-16-24", "Ben", "Re: Plans", "Yes, Friday.\r", 0, 11, 10}}, "SECOND.QWK");
  std::string script = loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey S\n" +
                       loadScript("SECOND.QWK") + deleteQuestion("C:\\FIRST.QWK") + "key N\n" +
                       "expect-title Kestrune Reader - Message Viewer\n" + expectCells(50, 28, "Block1", "Ben", 39);
  // The two counts differ on purpose: the loaded packet holds one message, while the thread in the
  // archive holds two.
  script += "key Tab\n" + expectCells(85, 240, "Block1", "#1 of 1 messages, 2 of 2 in its thread", 67) + "key Enter\n";
  // The list runs from oldest to newest and starts on the message being read, drawn inverse. Both
  // rows say "Plans", so the "Re: " is left off.
  script += "key Ctrl+T\n" +
            expectCells(40, 50, "Block1", qwkField("3/15/2024", 10) + " " + qwkField("Ada", 20) + " Plans", 70) +
            expectCells(40, 66, "Block2Inverse", qwkField("3/16/2024", 10) + " " + qwkField("Ben", 20) + " Plans", 70);
  // Going up one row opens Ada's message out of the archive, and its position in the thread is now
  // 1 of 2.
  script += "key Up\nkey Enter\n" + expectCells(50, 8, "Block1", "Archive", 39) +
            expectCells(50, 28, "Block1", "Ada", 39) + "key Tab\n" +
            expectCells(85, 240, "Block1", "Archive, 1 of 2 in its thread", 67) + "key Enter\n";
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
}

TEST_F(MessageArchive, MessagesOlderThanTheDaysKeptGoAndTheArchiveCanBeTurnedOff) {
  // Today is 6/15/2024: 90 days keep what is from 3/18 on.
  std::string script = "key O\nclick 300 340\nclick 300 340\n" +
                       expectCells(180, 332, "Block1", "On, messages kept 90 days", 52) + "key S\n" + loadBoth();
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  // Zebra, Shared and Hostile date from 3/15 to 3/17 and are dropped; only the message of 4/1 is
  // left, although both packets were loaded in the same run.
  EXPECT_EQ(query("SELECT group_concat(CAST(subject AS TEXT)) FROM messages"), "Later news");
  // A message's words must leave the index together with the message, or a later search would hit
  // a row that no longer exists. "Zebra" belonged to a dropped message and "second" to the one
  // kept.
  EXPECT_EQ(query("SELECT count(*) FROM words WHERE words MATCH 'zebra'"), "0");
  EXPECT_EQ(query("SELECT count(*) FROM words WHERE words MATCH 'second'"), "1");
  // Two more steps: 30 days, then off; a load then adds nothing.
  fs::remove(home / "ARCHIVE.DB");
  // The setting carries over from the run before, so two more clicks go on from 90 days. A search
  // with the archive off answers with a prompt and not with an empty list.
  const ReaderRun off = runReader(home, "", "key O\nclick 300 340\nclick 300 340\n" +
                                                expectCells(180, 332, "Block1", "Off", 52) + "key S\n" +
                                                loadScript("FIRST.QWK") + deleteQuestion("C:\\SECOND.QWK") +
                                                "key N\nexpect-title Kestrune Reader - Message Viewer\n" +
                                                "key f\nkey a\nkey n\ntype zebra\nkey Enter\n" +
                                                promptExpects({"The message archive is off.",
                                                               "The Options screen turns it on."}) +
                                                "key Enter\n");
  ASSERT_EQ(off.status, 0) << off.output;
  // The file was removed before this run, so its absence shows that neither the load nor the
  // search created one.
  EXPECT_FALSE(fs::exists(home / "ARCHIVE.DB"));
  // The options file was saved by both runs; a field added to it or dropped from it shows up here
  // as a different count.
  EXPECT_EQ(optionFields(readHostFile(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT")).size(), 17u);
}

TEST_F(MessageArchive, DeletingTheBoardsArchiveAsksFirst) {
  ASSERT_EQ(runReader(home, "", loadBoth()).status, 0);
  const std::string question = promptExpects({"Delete the archived messages of", "Kestrune Test BBS?"});
  // Escape answers No; Yes deletes them all, words too.
  const ReaderRun no = runReader(home, "", "key S\nkey Ctrl+D\n" + question + "key Escape\n");
  ASSERT_EQ(no.status, 0) << no.output;
  EXPECT_EQ(query("SELECT count(*) FROM messages"), "4");
  const ReaderRun yes = runReader(home, "", "key S\nkey Ctrl+D\n" + question + "key Y\n" +
                                                promptExpects({"4 archived messages of Kestrune Test BBS were deleted."}) +
                                                "key Enter\n");
  ASSERT_EQ(yes.status, 0) << yes.output;
  EXPECT_EQ(query("SELECT count(*) FROM messages"), "0");
  // The board's own row goes with its last message, so nothing of the board is left behind in the
  // tables.
  EXPECT_EQ(query("SELECT count(*) FROM boards"), "0");
  EXPECT_EQ(query("SELECT count(*) FROM words WHERE words MATCH 'news'"), "0");
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
}

TEST_F(MessageArchive, ADamagedArchiveIsSetAsideAndANewOneStarted) {
  // These bytes are no SQLite header, so the damage is noticed on opening, before anything of the
  // packet is stored.
  hostWrite(home / "ARCHIVE.DB", garbageBytes(8192));
  packQwk({kZebra, kShared}, "FIRST.QWK");
  const std::string script = loadScript("FIRST.QWK") +
                             promptExpects({"The message archive was damaged or of a newer version.",
                                            "It is kept as C:\\ARCHIVE.OLD", "and a new archive has been started."}) +
                             "key Enter\nexpect-title Kestrune Reader - Message Viewer\n" +
                             "key f\nkey a\n" + archiveSearch("zebra") + countExpect(1);
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  // The same size gives the same garbage each time, so this compares the old file byte for byte:
  // it was moved, not repaired or cut.
  EXPECT_EQ(readHostFile(home / "ARCHIVE.OLD"), garbageBytes(8192));
  // Both messages are there, so the load that met the damage already wrote into the new archive.
  EXPECT_EQ(query("SELECT count(*) FROM messages"), "2");
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
}

TEST_F(MessageArchive, AReplySentAndBackInALaterPacketIsMarkedArrived) {
  packQwk({kZebra, kShared}, "FIRST.QWK");
  // The board sends the reply back with its tagline.
  packQwk({{"03-20-24", "TESS READER", "Re: Shared news", "See you there.\r\r... a tagline\r", 1, 20, 2}},
          "SECOND.QWK");
  // The viewer starts on Shared news, so R answers that message. The script leaves by way of the
  // reply menu and keeps the packet, so the second run starts with the reply already recorded.
  const std::string reply = loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\n" +
                            expectCells(50, 68, "Block1", "Shared news", 39) +
                            "key R\nkey N\nexpect-title Kestrune Reader - Reply Editor\ntype See you there.\n" +
                            "click 520 75\nexpect-title Kestrune Reader - Reply Menu\nkey Q\n" +
                            deleteQuestion("C:\\FIRST.QWK") + "key N\n";
  const ReaderRun first = runReader(home, "", reply);
  ASSERT_EQ(first.status, 0) << first.output;
  // One reply is recorded and none has arrived: the column holds 0 until a later packet brings the
  // message back.
  EXPECT_EQ(query("SELECT count(*) || ':' || sum(arrived) FROM sent"), "1:0");
  // The recorded subject has no "Re: ", while the returned message has one. The sender's name also
  // comes back in capitals and the text with a tagline, so the match has to allow for all three.
  EXPECT_EQ(query("SELECT CAST(subject AS TEXT) FROM sent"), "Shared news");
  const ReaderRun second = runReader(home, "", "key S\n" + loadScript("SECOND.QWK") + deleteQuestion("C:\\FIRST.QWK") +
                                                   "key N\nexpect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(second.status, 0) << second.output;
  // The returned message marks the row that is there and adds no second one.
  EXPECT_EQ(query("SELECT count(*) FROM sent"), "1");
  // Once it has arrived, the column holds the id of the archived message, so the join finds the
  // copy from the second packet. Its tagline is kept, and only the final CR is missing.
  EXPECT_EQ(query("SELECT CAST(m.text AS TEXT) FROM sent s JOIN messages m ON m.id = s.arrived"),
            "See you there.\r\r... a tagline");
}

TEST_F(MessageArchive, AnAreaOfTheArchiveIsExportedAsAnMboxFile) {
  // The two lines beginning with "From " and ">From " are what an mbox file must guard. The Zebra
  // message lies in the other area and must not be exported.
  packQwk({kZebra, {"03-16-24", "Ben", "Shared news", "From the top:\r>From Ben\rok\r", 1}}, "FIRST.QWK");
  const std::string script = loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\nkey S\n" +
                             "key Ctrl+E\nkey Enter\ntype LOCAL.MBX\nkey Enter\n" +
                             promptExpects({"1 archived messages of local talk", "were written to C:\\LOCAL.MBX"}) +
                             "key Enter\n";
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
  // A line starting with "From " would begin a new message for an mbox reader, so one ">" is put
  // in front. A line that already has one gets another, which lets a reader undo the step exactly.
  // The blank line at the end separates messages.
  EXPECT_EQ(readHostFile(home / "LOCAL.MBX"),
            "From Ben Sat Mar 16 10:20:00 2024\n"
            "From: Ben\nTo: All\nSubject: Shared news\nDate: Sat, 16 Mar 2024 10:20:00 +0000\nX-Area: local talk\n"
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n"
            ">From the top:\n>>From Ben\nok\n\n");
}

TEST_F(MessageArchive, ALoadKilledAnywhereLeavesTheArchiveWholeAsBeforeOrAfterThePacket) {
  packQwk({kZebra, kShared}, "FIRST.QWK");
  std::vector<QwkMessage> many;
  // The subjects and numbers all differ, so none is taken for a repeat and the full packet brings
  // the count from 2 to exactly 4002. The size also makes the load long enough to be struck in the
  // middle.
  for (int i = 0; i < 4000; ++i) many.push_back({"05-01-24", "Writer", "Message " + std::to_string(i), "Text\r", 0, i + 1});
  packQwk(many, "BIG.QWK");
  ASSERT_EQ(runReader(home, "", loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
  // These files lie outside the reader's home, so the reader does not meet them and the clean-up
  // of a round leaves them alone.
  const fs::path script = root / "load.krs", pidFile = root / "pid";
  // The long wait at the end keeps the reader running, so it is still there to be killed if the
  // load finishes first.
  hostWrite(script, "key S\n" + loadScript("BIG.QWK") + "key N\nwait 100000\n");
  // The shell puts the reader in the background and writes down its process id. Since env replaces
  // itself with the program it starts, that id is the reader's own and the kill reaches it
  // directly.
  const std::string start = "env -u DISPLAY KESTRUNE_HOME='" + home.string() + "' KESTRUNE_DRIVES= '" +
                            KESTRUNE_READER_EXE + "' --headless --script '" + script.string() +
                            "' >/dev/null 2>&1 & echo $! > '" + pidFile.string() + "'";
  // Every round starts from the archive of the first packet alone.
  fs::copy_file(home / "ARCHIVE.DB", root / "BEFORE.DB");
  // The delay runs from 5 to 77 milliseconds in steps of 3 and starts over after 25 rounds, so 100
  // rounds try each moment four times.
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    fs::remove(home / "WORK" / "LOADING.FLG");
    // The log files of the killed round must go before the old archive is copied back. SQLite
    // could otherwise apply a log to a database it does not belong to.
    for (const char* log : {"ARCHIVE.DB-wal", "ARCHIVE.DB-shm"}) fs::remove(home / log);
    fs::copy_file(root / "BEFORE.DB", home / "ARCHIVE.DB", fs::copy_options::overwrite_existing);
    // The command returns at once because the reader runs in the background, so the status only
    // says that the shell could start it.
    ASSERT_EQ(std::system(start.c_str()), 0);
    const pid_t reader = static_cast<pid_t>(std::stol(readHostFile(pidFile)));
    // Killed at a different moment of the load each round.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round % 25 * 3));
    ::kill(reader, SIGKILL);
    // A kill signal returns before the process has ended, and until then it may still hold locks
    // on the archive. The wait lasts about five seconds at the least before giving up.
    for (int i = 0; i < 5000 && running(reader); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Opening the database after a kill may need recovery from the log, which a read-only
    // connection cannot always do. Without a whole file the count below would mean nothing, so
    // this one is fatal.
    ASSERT_EQ(query("PRAGMA integrity_check", SQLITE_OPEN_READWRITE), "ok");
    const std::string count = query("SELECT count(*) FROM messages", SQLITE_OPEN_READWRITE);
    // Any number between the two would mean that part of a packet had been kept.
    EXPECT_TRUE(count == "2" || count == "4002") << count;
  }
}

TEST_F(MessageArchive, ALoadsWordsAreIndexedByTheNextSearchInThisRunOrALaterOne) {
  packQwk({kZebra, kShared}, "FIRST.QWK");
  packQwk({kLater}, "SECOND.QWK");
  packQwk({kHostile, kShared}, "THIRD.QWK");
  // Loads a packet over the one before and stops in the Find panel with the archive scope chosen,
  // ready for archiveSearch.
  const auto next = [](const std::string& packet, const std::string& loaded) {
    return "key S\n" + loadScript(packet) + deleteQuestion(loaded) +
           "key N\nexpect-title Kestrune Reader - Message Viewer\nkey f\nkey a\n";
  };
  // The load adds the messages alone; a search of the next run finds them.
  ASSERT_EQ(runReader(home, "", loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
  // The message is stored, but its words are not indexed yet, and wordsUpTo says 0 because no id
  // has been covered.
  EXPECT_EQ(query("SELECT count(*) FROM words WHERE words MATCH 'zebra'"), "0");
  EXPECT_EQ(query("SELECT id FROM wordsUpTo"), "0");
  // The search must first index what both runs have stored, or the zebra of the earlier run would
  // not be found.
  ReaderRun run = runReader(home, "", next("SECOND.QWK", "C:\\FIRST.QWK") + archiveSearch("zebra") + countExpect(1));
  ASSERT_EQ(run.status, 0) << run.output;
  // This goes to SQLite directly, so OR is an operator here, unlike in the reader's own search
  // field. One message matches each word.
  EXPECT_EQ(query("SELECT count(*) FROM words WHERE words MATCH 'zebra OR second'"), "2");
  // The ids 1 and 2 came with the first packet and 3 with the second, so the index is now
  // complete.
  EXPECT_EQ(query("SELECT id FROM wordsUpTo"), "3");
  // An archive of before the index waited (every message indexed) is taken
  // as whole: its words are not added again.
  query("DROP TABLE wordsUpTo", SQLITE_OPEN_READWRITE);
  // The failed query proves that the table is gone; the result of the DROP itself cannot tell,
  // since it returns no row either way.
  ASSERT_EQ(query("SELECT id FROM wordsUpTo"), "(failed)");
  // The third packet brings one new message, Hostile, and a repeat of Shared news. Finding "apple"
  // shows that the new one was indexed, and the other counts that the older ones are still found
  // once each.
  run = runReader(home, "", next("THIRD.QWK", "C:\\SECOND.QWK") + archiveSearch("news") + countExpect(2) +
                                archiveSearch("zebra") + countExpect(1) + archiveSearch("apple") + countExpect(1));
  ASSERT_EQ(run.status, 0) << run.output;
  // One message for zebra, two for news and one for apple make 4, the same as the last id covered.
  EXPECT_EQ(query("SELECT count(*) FROM words WHERE words MATCH 'zebra OR news OR apple'"), "4");
  EXPECT_EQ(query("SELECT id FROM wordsUpTo"), "4");
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
}

TEST_F(MessageArchive, AReplyToAnArchivedMessageOfTheLoadedBoardGoesIntoItsOwnArea) {
  // The message answered is not in the loaded packet, only its board is. The editor must still
  // fill in the right area, Ada as the receiver and the subject.
  std::string script = loadBoth() + "key f\nkey a\n" + archiveSearch("zebra") + "key Enter\n" +
                       expectCells(50, 8, "Block1", "Archive", 39) + "key R\nkey N\n" +
                       "expect-title Kestrune Reader - Reply Editor\n" + expectCells(50, 5, "Block1", "Main Board", 39) +
                       expectCells(50, 45, "Block1", "Ada", 39) + expectCells(50, 65, "Block1", "Zebra crossing", 39);
  const ReaderRun run = runReader(home, "", script);
  ASSERT_EQ(run.status, 0) << run.output;
}

TEST_F(MessageArchive, AnArchiveDamagedPastItsFirstPageIsSetAsideWhenTheDamageIsMet) {
  packQwk({kZebra, kShared}, "FIRST.QWK");
  packQwk({kLater}, "SECOND.QWK");
  ASSERT_EQ(runReader(home, "", loadScript("FIRST.QWK") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
  // Every page but the first (the schema) overwritten.
  std::string file = readHostFile(home / "ARCHIVE.DB");
  // The file must reach past the part that is kept, or nothing would be overwritten and the
  // subtraction below would wrap round.
  ASSERT_GT(file.size(), 8192u);
  // The garbage is as long as what it replaces, so the file size stays right and only the contents
  // are wrong. The opening checks can then pass, unlike with a file that is garbage from its first
  // byte.
  file.replace(8192, file.size() - 8192, garbageBytes(file.size() - 8192));
  hostWrite(home / "ARCHIVE.DB", file);
  // The damage is met when the load adds to it: said (SQLite's words), then
  // the file is set aside; the load goes on.
  const ReaderRun run =
      runReader(home, "", "key S\n" + loadScript("SECOND.QWK") + deleteQuestion("C:\\FIRST.QWK") + "key N\n" +
                              "wait 500\nkey Enter\n" +
                              promptExpects({"The damaged archive is kept as C:\\ARCHIVE.OLD.",
                                             "The next start begins a new one."}) +
                              "key Enter\nexpect-title Kestrune Reader - Message Viewer\n" +
                              expectCells(50, 68, "Block1", "Later news", 39));
  ASSERT_EQ(run.status, 0) << run.output;
  // The damaged file is renamed and no new one is made in the same run, in contrast to damage
  // found on opening.
  EXPECT_TRUE(fs::exists(home / "ARCHIVE.OLD"));
  EXPECT_FALSE(fs::exists(home / "ARCHIVE.DB"));
  // The next load starts a new archive.
  const ReaderRun again = runReader(home, "", "key S\n" + loadScript("FIRST.QWK") + deleteQuestion("C:\\SECOND.QWK") +
                                                  "key N\nexpect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
  // Only the two messages of the packet just loaded are in the new archive; nothing is carried
  // over from the one set aside.
  EXPECT_EQ(query("SELECT count(*) FROM messages"), "2");
}

// The archive under storeMessage directly, for what the packets this file
// makes cannot carry yet: Message-IDs and In-Reply-To.
class ArchiveStore : public kestrune::test::MessageBaseTest {
 protected:
  // The order matters: the base class prepares the home directory, then SYSTEM.DAT is written
  // there, and only then can it be read and the area list built from it. The board has a single
  // area, number 0, which the test stores into.
  void SetUp() override {
    MessageBaseTest::SetUp();
    kestrune::resetDirectories();
    hostWrite(home_ / "WORK" / "SYSTEM.DAT",
              headerImage(0, 0, 0, {"MYBBS", "Kestrune Test BBS"}) + areaImage("Main Board", 0, 0));
    // A failed ASSERT in SetUp keeps the test body from running on a board that was never read.
    ASSERT_TRUE(kestrune::readSystemImage());
    kestrune::buildAreaList(kestrune::AllAreas);
    kestrune::messageBase.currentArea = 0;
  }
  // Undoes SetUp in reverse: the archive is closed before the base class clears up, so no open
  // connection is carried into the next test.
  void TearDown() override {
    kestrune::closeArchive();
    MessageBaseTest::TearDown();
  }
  // Sender, receiver and date are the same for each message, so two of them differ only in what
  // the caller passes. This lets the test show whether the id or the content decides.
  static kestrune::MessageHeader message(const std::string& subject, const std::string& text, const std::string& id,
                                         const std::string& inReplyTo = "") {
    kestrune::MessageHeader h;
    h.fromName = "Ada";
    h.toName = "All";
    h.subject = subject;
    h.text = text;
    h.date = (2024 - 1980) * 512 + 3 * 32 + 15;
    h.messageId = id;
    h.inReplyTo = inReplyTo;
    return h;
  }
  // Asks through the reader's own database handle and does not open the file a second time as
  // query does. A failure gives -1, which no real count can equal.
  std::int64_t count() {
    kestrune::platform::Statement s;
    kestrune::platform::Database* db = kestrune::archiveDatabase();
    return db && db->prepare("SELECT count(*) FROM messages", s) && s.step() == kestrune::platform::StepResult::Row
               ? s.columnInt(0)
               : -1;
  }
};

TEST_F(ArchiveStore, AMessageIdIsKeptOnceAndAnInReplyToThreadsAcrossPackets) {
  using kestrune::storeMessage;
  // One packet: a message and, again under its Message-ID, an edited copy;
  // two messages without one, the same but for their text, and one alike.
  ASSERT_TRUE(storeMessage(message("Plans", "Shall we meet?\r", "<1@bbs>"), 0, kestrune::appendTextAsGiven));
  // The text differs but the Message-ID is the same, so the edited copy is taken for a repeat and
  // the first one stays.
  ASSERT_TRUE(storeMessage(message("Plans", "Shall we meet, then?\r", "<1@bbs>"), 0, kestrune::appendTextAsGiven));
  // An empty Message-ID must not count as an id, or the three Notes would be one message. They are
  // told apart by content, so "one" and "two" are kept and the second "one" is not.
  ASSERT_TRUE(storeMessage(message("Note", "one\r", ""), 0, kestrune::appendTextAsGiven));
  ASSERT_TRUE(storeMessage(message("Note", "two\r", ""), 0, kestrune::appendTextAsGiven));
  ASSERT_TRUE(storeMessage(message("Note", "one\r", ""), 0, kestrune::appendTextAsGiven));
  // Closing the area files ends the packet, and its messages are then in the archive for good.
  // Five were stored and three remain: Plans and two Notes.
  ASSERT_TRUE(kestrune::closeAreaFiles());
  EXPECT_EQ(count(), 3);
  // The next packet: an answer to the first by its Message-ID.
  ASSERT_TRUE(storeMessage(message("Re: Plans", "Friday.\r", "<2@bbs>", "<1@bbs>"), 0, kestrune::appendTextAsGiven));
  ASSERT_TRUE(kestrune::closeAreaFiles());
  EXPECT_EQ(count(), 4);
  std::vector<kestrune::ArchiveHit> hits;
  ASSERT_TRUE(kestrune::searchArchive("friday", hits));
  // Fatal, because the id of the first hit is used below.
  ASSERT_EQ(hits.size(), 1u);
  std::vector<kestrune::ThreadEntry> thread;
  // Starts at a value that is no position, so a call that leaves it unset is noticed.
  std::int32_t position = -1;
  ASSERT_TRUE(kestrune::archiveThread(hits[0].id, thread, position));
  // The thread holds Plans and its answer, though they came in different packets. Positions count
  // from 0, so 1 is the second entry.
  EXPECT_EQ(thread.size(), 2u);
  EXPECT_EQ(position, 1);
  // A load that fails leaves nothing of its messages.
  ASSERT_TRUE(storeMessage(message("Lost", "never kept\r", "<3@bbs>"), 0, kestrune::appendTextAsGiven));
  // Passing false gives up the batch in place of closeAreaFiles, so the message stored just before
  // must be gone and the count stays at 4.
  kestrune::endArchiveBatch(false);
  EXPECT_EQ(count(), 4);
}
