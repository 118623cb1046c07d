// Replies written through the real program: a reply to a loaded message,
// edited with the keys, the mouse and the clipboard, its header answered and
// sent; the Reply menu's list, opening, copying and deleting; and what each
// leaves in REPLY.DAT, byte for byte.
#include <gtest/gtest.h>

#include "tests/reader_home.h"
#include "tests/reply_file.h"

using namespace kestrune::test;

namespace {

// A packet of one area, "General" (0), holding one message from Bob Smith,
// and an empty second area; the user is Joe User.
void writePacket(const fs::path& home) {
  fs::create_directories(home / "WORK" / "SYSTEMS");
  std::ofstream(home / "WORK" / "SYSTEM.DAT", std::ios::binary)
      << headerImage(0, 0, 0, {"KEST", "Test BBS", "Here", "555", "Sysop", "Joe User"}) + areaImage("General", 0, 1) +
             areaImage("Chatter", 5, 0);
  std::ofstream(home / "WORK" / "0.DAT", std::ios::binary)
      << messageImage("Joe User", "Bob Smith", "Meeting", "See you there?\r");
}

std::string expectValue(int y, const std::string& value, std::size_t width = 43) {
  return "expect 50 " + std::to_string(y) + " Block1 " + cells(value, width) + "\n";
}

std::string expectPosition(int column, int row) {
  return "expect 440 5 Block1 " + cells(std::to_string(column), 4) + "\nexpect 440 25 Block1 " +
         cells(std::to_string(row), 4) + "\n";
}

std::string expectRow(int r, const std::string& to, const std::string& subject, bool selected) {
  std::string row = to;
  row.resize(29, ' ');
  return "expect 80 " + std::to_string(35 + 16 * r) + (selected ? " Block2Inverse " : " Block1 ") +
         cells(row + " " + subject, 60) + "\n";
}

// Abort's question about a changed reply; Enter answers No.
const std::string kAbandonQuestion = promptExpects({"Abandon this reply?"});

const std::string kParagraph =
    "The quick brown fox jumps over the lazy dog and keeps running far beyond the end of this line.";

class ReplyMenuRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("kr-replymenu");
    home_ = dir_ / "home";
    writePacket(home_);
    environment_.set("KESTRUNE_CLOCK", "03/24/1999 14:05:00");
  }
  void TearDown() override { fs::remove_all(dir_); }

  ReaderRun run(const std::string& script) { return runReader(home_, "", script); }
  std::vector<ParsedReply> replies() const { return parseReplies(readHostFile(home_ / "WORK" / "REPLY.DAT")); }
  // Replies to R00, R01, ... with the subjects SR00, SR01, ...
  void storeNumberedReplies(int count) {
    std::string file;
    for (int i = 0; i < count; ++i) {
      const std::string name = std::string("R") + static_cast<char>('0' + i / 10) + static_cast<char>('0' + i % 10);
      file += replyImage(name, "Joe User", "S" + name, "text");
    }
    std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary) << file;
  }
  static std::string downs(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += "key Down\n";
    return keys;
  }

  fs::path dir_, home_;
  EnvironmentOverride environment_;
};

TEST_F(ReplyMenuRun, AReplyToTheLoadedMessageIsWrittenEditedAndSent) {
  const std::string script =
      "key r\n"
      "expect-title Kestrune Reader - Reply Menu\n"
      "key n\n"
      "expect-title Kestrune Reader - Reply Editor\n" +
      expectValue(5, "General") + expectValue(25, "Joe User") + expectValue(45, "Bob Smith") +
      expectValue(65, "Meeting") +
      "expect 400 45 Block1 Public\\x20\\x20\\x20\n"
      // Paragraphs; the position shown counts from 1.
      "type one\nkey Enter\ntype two\nkey Enter\nkey Enter\ntype three\n" +
      expectPosition(6, 4) +
      // Ctrl+Enter joins "one" and "two"; the cursor goes to the start.
      "key Ctrl+Enter\n" + expectPosition(1, 1) +
      // A word to the right, three bytes marked with Shift, copied.
      "key Ctrl+Right\nkey Shift+Right\nkey Shift+Right\nkey Shift+Right\nkey Ctrl+C\n"
      "expect-clipboard \\x20two\n"
      // Pasted on the line's CR, a tab stop at the start, the line centred.
      "key End\nkey Ctrl+V\nkey Home\nkey Tab\n" + expectPosition(6, 1) +
      "key Ctrl+Space\n" + expectPosition(1, 2) +
      // A paragraph that wraps, at the end.
      "key Ctrl+End\nkey Enter\ntype " + kParagraph + "\n" +
      "expect 0 139 Block1 " + cells(kParagraph.substr(0, 77), 80) + "\n" +
      "expect 0 155 Block1 end\\x20of\\x20this\\x20line.\n" + expectPosition(18, 5) +
      // "three" marked with the mouse and copied; Up and Down move by line.
      "press 0 125\nmove 32 125\nrelease\nkey Ctrl+C\nexpect-clipboard three\n"
      "key Down\n" + expectPosition(5, 4) + "key Up\n" + expectPosition(5, 3) +
      // The header: To All, Subject Misc, From typed, private.
      "click 100 50\nexpect 228 180 Shadow1 Who is this message to?\nclick 420 260\n" +
      expectValue(45, "All") +
      "click 100 70\nclick 420 260\n" + expectValue(65, "Miscellaneous") +
      "click 100 30\ntype \\x20Jr\nkey Enter\n" + expectValue(25, "Joe User Jr") +
      "click 420 50\nexpect 400 45 Highlight Private\\x20\\x20\n"
      // The area from the area index, which lists every area but the bulletins.
      "click 100 10\nexpect-title Kestrune Reader - Area Index\nkey Down\nkey Enter\n"
      "expect-title Kestrune Reader - Reply Editor\n" +
      expectValue(5, "Chatter") +
      // Send: the Reply menu lists it.
      "click 520 75\n"
      "expect-title Kestrune Reader - Reply Menu\n" +
      expectRow(0, "All", "Miscellaneous", true) + "key q\n";
  const ReaderRun result = run(script);
  ASSERT_EQ(result.status, 0) << result.output;

  const std::string centred = std::string(33, ' ') + "one two two\r";
  const std::vector<ParsedReply> stored = replies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].to, "All");
  EXPECT_EQ(stored[0].from, "Joe User Jr");
  EXPECT_EQ(stored[0].subject, "Miscellaneous");
  EXPECT_EQ(stored[0].flags, 1);
  EXPECT_EQ(stored[0].area, 5);
  EXPECT_EQ(stored[0].date, 9848);
  EXPECT_EQ(stored[0].time, 901);
  EXPECT_EQ(stored[0].text, centred + "\rthree\r" + kParagraph);
}

TEST_F(ReplyMenuRun, RepliesAreOpenedAgainEditedCopiedAndDeleted) {
  std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary)
      << replyImage("Amy", "Joe User", "First", "First text") + replyImage("Bob", "Joe User", "Second", "Second text");
  const std::string script =
      "key r\n"
      "expect-title Kestrune Reader - Reply Menu\n" +
      expectRow(0, "Amy", "First", true) + expectRow(1, "Bob", "Second", false) +
      // Down and Enter open Bob's reply; more text; Send.
      "key Down\n" + expectRow(1, "Bob", "Second", true) +
      "key Enter\nexpect-title Kestrune Reader - Reply Editor\n" + expectValue(45, "Bob") +
      "key Ctrl+End\ntype \\x20more\nclick 520 75\n"
      "expect-title Kestrune Reader - Reply Menu\n" +
      expectRow(1, "Bob", "Second", true) +
      // A click selects Amy, a second opens her reply; Abort, once its
      // question is answered Yes, stores nothing.
      "click 100 40\n" + expectRow(0, "Amy", "First", true) +
      "click 100 40\nexpect-title Kestrune Reader - Reply Editor\ntype lost\nclick 600 75\n" + kAbandonQuestion +
      "key y\nexpect-title Kestrune Reader - Reply Menu\n"
      // A copy of Bob's reply to Carl.
      "rclick 100 56\nexpect 192 180 Shadow1 Do you want to delete this reply\nclick 320 260\n"
      "type Carl\nkey Enter\n" +
      expectRow(2, "Carl", "Second", true) +
      // Delete asks first; Amy goes through the right button's Delete.
      "key Delete\nexpect 148 190 Shadow1 Are you sure you want to delete this reply?\nkey Enter\n" +
      expectRow(0, "Amy", "First", true) + expectRow(2, "", "", false) +
      "rclick 100 40\nclick 220 260\n" + expectRow(0, "Bob", "Second", true) + "key q\n";
  const ReaderRun result = run(script);
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<ParsedReply> stored = replies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].to, "Bob");
  EXPECT_EQ(stored[0].text, "Second text more");
  EXPECT_EQ(stored[0].date, 9848);  // stamped by the save
}

TEST_F(ReplyMenuRun, ExportWritesDisplayLinesOnlyOnOkAndMergeTakesLfLines) {
  std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary)
      << replyImage("Amy", "Joe User", "First", kParagraph + "\rBye");
  std::ofstream(home_ / "IN.TXT", std::ios::binary) << "alpha\nbeta\r\ngamma\n";
  const std::string script =
      "key r\nkey Enter\nexpect-title Kestrune Reader - Reply Editor\n"
      // Cancel with a name in the field writes nothing.
      "click 520 45\ntype OUT.TXT\nclick 410 362\n"
      "click 520 45\ntype OUT.TXT\nclick 410 327\n"
      // Again: the file exists; Append.
      "click 520 45\ntype OUT.TXT\nclick 410 327\nexpect 240 190 Shadow1 File Already Exists!\nclick 320 250\n"
      // Merge at the cursor: LF alone ends a line too.
      "click 520 15\ntype IN.TXT\nclick 410 327\n"
      "expect 8 91 Block1 lpha\n"
      "click 520 75\nexpect-title Kestrune Reader - Reply Menu\nkey q\n";
  const ReaderRun result = run(script);
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string lines = kParagraph.substr(0, 77) + "\r\n" + kParagraph.substr(77) + "\r\nBye\r\n";
  EXPECT_EQ(readHostFile(home_ / "OUT.TXT"), lines + lines);
  const std::vector<ParsedReply> stored = replies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text, "alpha\rbeta\rgamma\r" + kParagraph + "\rBye");
}

TEST_F(ReplyMenuRun, TheListScrollsWithTheSelectionAndKeepsItInViewAfterAStore) {
  storeNumberedReplies(25);
  const std::string script = "key r\nexpect-title Kestrune Reader - Reply Menu\n" + downs(24) +
                             expectRow(19, "R24", "SR24", true) + expectRow(0, "R05", "SR05", false) +
                             // At the end of the list Down beeps and stays.
                             "key Down\n" + expectRow(19, "R24", "SR24", true) +
                             // A copy sorted to the top is selected and shown there.
                             "rclick 100 340\nclick 320 260\ntype AAA\nkey Enter\n" +
                             expectRow(0, "AAA", "SR24", true) + expectRow(1, "R00", "SR00", false) + "key q\n";
  const ReaderRun result = run(script);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replies().size(), 26u);
}

TEST_F(ReplyMenuRun, DeletingTheLastReplySelectsTheFirstAtTheTop) {
  storeNumberedReplies(25);
  const std::string script = "key r\nexpect-title Kestrune Reader - Reply Menu\n" + downs(24) +
                             expectRow(0, "R05", "SR05", false) + "key Delete\nkey Enter\n" +
                             // The first reply is selected and the list goes back to the top.
                             expectRow(0, "R00", "SR00", true) + expectRow(19, "R19", "SR19", false) + "key q\n";
  const ReaderRun result = run(script);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replies().size(), 24u);
}

TEST_F(ReplyMenuRun, EndAndHomeGoToTheLastAndFirstReplyAsOnTheOtherLists) {
  storeNumberedReplies(25);
  const ReaderRun result = run("key r\nexpect-title Kestrune Reader - Reply Menu\nkey End\n" +
                               expectRow(19, "R24", "SR24", true) + expectRow(0, "R05", "SR05", false) + "key Home\n" +
                               expectRow(0, "R00", "SR00", true) + expectRow(19, "R19", "SR19", false) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
}

TEST_F(ReplyMenuRun, AMergedFileIsCutAt40000BytesWithTheMessage) {
  std::string file;
  for (int i = 0; i < 625; ++i) file += std::string(79, 'x') + "\r\n";
  std::ofstream(home_ / "BIG.TXT", std::ios::binary) << file;
  const ReaderRun result =
      run("key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\n"
          "click 520 15\ntype BIG.TXT\nclick 410 327\n"
          "expect 188 190 Shadow1 You have reached the maximum line\nkey Enter\n"
          "click 520 75\nexpect-title Kestrune Reader - Reply Menu\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<ParsedReply> stored = replies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text.size(), 40000u);
}

// Merge reads a file, so a name that finds none is said and the selector
// stays; Export writes one, so a new name is taken.
TEST_F(ReplyMenuRun, MergeWantsAFileThatIsThereWhileExportTakesANewName) {
  const ReaderRun result =
      run("key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\ntype Hello\n"
          "click 520 15\nexpect 255 54 UpButtonText Locate Text File\ntype NOSUCH.TXT\nkey Enter\n" +
          promptExpects({"File not found:", "NOSUCH.TXT"}) +
          "key Enter\nexpect 255 54 UpButtonText Locate Text File\nkey Escape\nexpect 357 108 Block2Inverse \\x20\n"
          "click 410 362\nexpect-title Kestrune Reader - Reply Editor\n"
          "click 520 45\nexpect 263 54 UpButtonText Save Text File\ntype NEW.TXT\nkey Enter\n"
          "expect-title Kestrune Reader - Reply Editor\nclick 600 75\n" + kAbandonQuestion +
          "key y\nexpect-title Kestrune Reader - Reply Menu\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "NEW.TXT").substr(0, 7), "Hello\r\n");
  EXPECT_FALSE(fs::exists(home_ / "NOSUCH.TXT"));
}

TEST_F(ReplyMenuRun, AFailedSaveIsSaidAndTheReplyGoesBackToTheEditor) {
  // A directory where REPLY.DAT would go: the save cannot put the file in place.
  fs::create_directories(home_ / "WORK" / "REPLY.DAT");
  const ReaderRun result =
      run("key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\ntype kept\nclick 520 75\n"
          "expect 204 180 Shadow1 The reply could not be saved!\nkey Enter\n"
          "expect-title Kestrune Reader - Reply Editor\nexpect 8 91 Block1 ept\n"
          // Still unsaved: Abort asks.
          "click 600 75\n" + kAbandonQuestion + "key y\nexpect-title Kestrune Reader - Reply Menu\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(fs::is_directory(home_ / "WORK" / "REPLY.DAT"));
}

TEST_F(ReplyMenuRun, WhatIsNotThereYetOrHasNothingToWorkOnSaysSo) {
  auto said = [](const std::string& text) {
    return "expect " + std::to_string(320 - 4 * static_cast<int>(text.size())) + " 190 Shadow1 " + text +
           "\nkey Enter\n";
  };
  // Print with text opens the print dialog, here without a printer to offer.
  const ReaderRun result = runReader(
      home_, "",
      "key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\n"
          "click 520 45\n" + said("No Text to Save?") + "click 600 45\n" + said("No Text to Print?") +
          "key Ctrl+V\n" + said("No text on the clipboard!") + "key Ctrl+C\n" + said("No text selected") +
          "click 600 15\nexpect-title Kestrune Reader - Quote Menu\nkey c\n"
          "expect-title Kestrune Reader - Reply Editor\ntype x\nclick 600 45\n" +
          promptExpects({"Print Kestrune Reader - Reply Text", "To: a PDF file in C:\\"}) + "key Escape\n" +
          "click 600 75\n" + kAbandonQuestion + "key y\nexpect-title Kestrune Reader - Reply Menu\nkey q\n",
      "PATH=/nonexistent");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(home_ / "WORK" / "REPLY.DAT"));  // Abort stores nothing
}

TEST_F(ReplyMenuRun, WithoutAPacketANewReplyIsRefused) {
  fs::remove(home_ / "WORK" / "SYSTEM.DAT");
  const ReaderRun result = run(
      "key r\nkey n\nexpect 212 180 Shadow1 No available message areas?\n"
      "expect 240 198 Shadow1 Load a packet first!\nkey Enter\n"
      "expect-title Kestrune Reader - Reply Menu\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(home_ / "WORK" / "REPLY.DAT"));
}

TEST_F(ReplyMenuRun, WordMovesGoOnPastCarriageReturnsAndBlankLines) {
  std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary)
      << replyImage("Amy", "Joe User", "First", "one\r\r\rtwo three\rfour");
  const ReaderRun result =
      run("key r\nkey Enter\nexpect-title Kestrune Reader - Reply Editor\n"
          // Right: to the end of "one", on its CR; from there over the blank
          // lines to the end of "two".
          "key Ctrl+Right\n" + expectPosition(4, 1) + "key Ctrl+Right\n" + expectPosition(4, 4) + "type X\n" +
          // Left from the first letter of a paragraph: the start of the
          // word before its CR, and over the blank lines to "one".
          "key Ctrl+End\nkey Home\nkey Ctrl+Left\n" + expectPosition(6, 4) + "type Y\n" +
          "key Home\nkey Ctrl+Left\n" + expectPosition(1, 1) + "type Z\n" +
          "click 520 75\nexpect-title Kestrune Reader - Reply Menu\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<ParsedReply> stored = replies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text, "Zone\r\r\rtwoX Ythree\rfour");
}

TEST_F(ReplyMenuRun, EscapeAndCtrlZTypedIntoAReplyInsertNothing) {
  // Escape would start a colour sequence on the board, 0x1A end the message
  // there; other control characters are typed as they come.
  const ReaderRun result =
      run("key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\n"
          "type a\nkey Escape\nkey Ctrl+Z\n" + expectPosition(2, 1) + "type b\nkey Ctrl+A\n" +
          "click 520 75\nexpect-title Kestrune Reader - Reply Menu\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "WORK" / "REPLY.DAT"), replyImage("Bob Smith", "Joe User", "Meeting", "ab\x01"));
}


TEST_F(ReplyMenuRun, AbortOnAChangedReplyAsksAndOnlyYesLeavesWithoutStoring) {
  const std::string stored = replyImage("Amy", "Joe User", "First", "First text") +
                             replyImage("Bob", "Joe User", "Second", "Second text");
  struct Case {
    const char* what;
    std::string change;
  };
  const Case cases[] = {
      {"text typed", "type more\n"},
      {"To", "click 100 50\nclick 420 260\n"},
      {"From", "click 100 30\ntype \\x20Jr\nkey Enter\n"},
      {"Subject", "click 100 70\nclick 420 260\n"},
      {"area", "click 100 10\nexpect-title Kestrune Reader - Area Index\nkey Down\nkey Enter\n"},
      {"private", "click 420 50\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary | std::ios::trunc) << stored;
    // Enter gives No: the editor goes on, the change still there; Y then
    // leaves it.
    const ReaderRun result =
        run("key r\nkey Enter\nexpect-title Kestrune Reader - Reply Editor\n" + c.change + "click 600 75\n" +
            kAbandonQuestion + "key Enter\nexpect-title Kestrune Reader - Reply Editor\n" + "click 600 75\n" +
            kAbandonQuestion + "key y\nexpect-title Kestrune Reader - Reply Menu\n" +
            expectRow(0, "Amy", "First", true) + "key q\n");
    ASSERT_EQ(result.status, 0) << c.what << "\n" << result.output;
    EXPECT_EQ(readHostFile(home_ / "WORK" / "REPLY.DAT"), stored) << c.what;
  }
}

TEST_F(ReplyMenuRun, NoAtTheAbandonQuestionKeepsEditingTheSameText) {
  const ReaderRun result =
      run("key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\ntype kept\nclick 600 75\n" + kAbandonQuestion +
          "key n\nexpect-title Kestrune Reader - Reply Editor\n" + expectPosition(5, 1) +
          "type \\x20too\nclick 520 75\nexpect-title Kestrune Reader - Reply Menu\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "WORK" / "REPLY.DAT"), replyImage("Bob Smith", "Joe User", "Meeting", "kept too"));
}

TEST_F(ReplyMenuRun, AbortOnAnUnchangedReplyLeavesAtOnce) {
  std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary)
      << replyImage("Amy", "Joe User", "First", "First text") + replyImage("Bob", "Joe User", "Second", "Second text");
  // Moving the cursor, marking a block, a letter typed and rubbed out and a
  // private flag set and unset change nothing. Back in the menu, Down moves its selection: no question
  // is up.
  const ReaderRun result =
      run("key r\nkey Enter\nexpect-title Kestrune Reader - Reply Editor\n"
          "type m\nkey Backspace\nkey Ctrl+End\nkey Shift+Left\nclick 420 50\nclick 420 50\nclick 600 75\n"
          "expect-title Kestrune Reader - Reply Menu\nkey Down\n" +
          expectRow(1, "Bob", "Second", true) +
          // A new reply left as it opened.
          "key n\nexpect-title Kestrune Reader - Reply Editor\nclick 600 75\n"
          "expect-title Kestrune Reader - Reply Menu\nkey Up\n" +
          expectRow(0, "Amy", "First", true) + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(replies().size(), 2u);
}

TEST_F(ReplyMenuRun, ClosingTheWindowAtTheAbandonQuestionStoresTheReplyAsItStands) {
  const std::string amy = replyImage("Amy", "Joe User", "First", "First text");
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::pair<std::string, std::string>> stored;  // to and text of each reply
  };
  const Case cases[] = {
      {"an opened reply, changed", "key Enter\nkey Ctrl+End\ntype \\x20more\n",
       {{"Amy", "First text more"}}},
      // Its tagline is added by Send only.
      {"a new reply", "key n\ntype draft\n", {{"Amy", "First text"}, {"Bob Smith", "draft"}}},
  };
  for (const Case& c : cases) {
    std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary | std::ios::trunc) << amy;
    const ReaderRun result = run("key r\n" + c.script + "expect-title Kestrune Reader - Reply Editor\nclick 600 75\n" +
                                 kAbandonQuestion + "close\n");
    ASSERT_EQ(result.status, 0) << c.what << "\n" << result.output;
    const std::vector<ParsedReply> stored = replies();
    ASSERT_EQ(stored.size(), c.stored.size()) << c.what;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i].to, c.stored[i].first) << c.what;
      EXPECT_EQ(stored[i].text, c.stored[i].second) << c.what;
    }
  }
}

TEST_F(ReplyMenuRun, ClosingTheWindowInTheEditorStoresAChangedReplyAsItStands) {
  const std::string amy = replyImage("Amy", "Joe User", "First", "First text");
  const std::string draft = amy + replyImage("Bob Smith", "Joe User", "Meeting", "draft");
  struct Case {
    const char* what;
    std::string script;  // from the Reply menu to what is open when the window closes
    std::string stored;  // REPLY.DAT afterwards
  };
  const std::string newDraft = "key n\nexpect-title Kestrune Reader - Reply Editor\ntype draft\n";
  const Case cases[] = {
      {"a new reply, text typed", newDraft, draft},
      {"an opened reply, changed", "key Enter\nexpect-title Kestrune Reader - Reply Editor\nkey Ctrl+End\ntype \\x20more\n",
       replyImage("Amy", "Joe User", "First", "First text more")},
      {"a new reply, made private",
       "key n\nexpect-title Kestrune Reader - Reply Editor\nclick 420 50\nexpect 400 45 Highlight Private\\x20\\x20\n",
       amy + datedReplyImage(1, 0, 1999, 3, 24, 14, 5, "Bob Smith", "Joe User", "Meeting", "")},
      // What a prompt open at the close holds is not taken: nothing was confirmed.
      {"at the To prompt", newDraft + "click 100 50\nexpect 228 180 Shadow1 Who is this message to?\ntype Zed\n", draft},
      {"at the From prompt", newDraft + "click 100 30\nexpect 220 180 Shadow1 Who is this message from?\n", draft},
      {"in the area index",
       newDraft + "click 100 10\nexpect-title Kestrune Reader - Area Index\nkey Down\n", draft},
      {"in Merge's file selector", newDraft + "click 520 15\nexpect 312 108 Shadow1 File:\n", draft},
      {"in Export's file selector", newDraft + "click 520 45\nexpect 312 108 Shadow1 File:\n", draft},
      {"at the edit operations", newDraft + "rclick 100 200\nexpect 260 190 Shadow1 Edit Operations\n", draft},
      // Unchanged: nothing to keep.
      {"an opened reply, only the cursor moved",
       "key Enter\nexpect-title Kestrune Reader - Reply Editor\nkey Ctrl+End\ntype x\nkey Backspace\n", amy},
      {"a new reply as it opened", "key n\nexpect-title Kestrune Reader - Reply Editor\n", amy},
      {"a new reply at the area index, nothing chosen",
       "key n\nexpect-title Kestrune Reader - Reply Editor\nclick 100 10\nexpect-title Kestrune Reader - Area Index\n",
       amy},
  };
  for (const Case& c : cases) {
    std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary | std::ios::trunc) << amy;
    const ReaderRun result = run("key r\nexpect-title Kestrune Reader - Reply Menu\n" + c.script + "close\n");
    ASSERT_EQ(result.status, 0) << c.what << "\n" << result.output;
    EXPECT_EQ(readHostFile(home_ / "WORK" / "REPLY.DAT"), c.stored) << c.what;
  }
}

TEST_F(ReplyMenuRun, AWindowClosedInTheAreaIndexLeavesAReplyInAnAreaThePacketLacksWhereItWas) {
  // Area 9 is not in this packet; the index opens on its first area.
  const auto inArea9 = [](const std::string& text) {
    return datedReplyImage(0, 9, 1999, 3, 24, 14, 5, "Amy", "Joe User", "First", text);
  };
  std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary) << inArea9("First text");
  const ReaderRun result =
      run("key r\nkey Enter\nexpect-title Kestrune Reader - Reply Editor\nkey Ctrl+End\ntype \\x20more\n"
          "click 100 10\nexpect-title Kestrune Reader - Area Index\nclose\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "WORK" / "REPLY.DAT"), inArea9("First text more"));
}

}  // namespace
