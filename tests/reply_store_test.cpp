// REPLY.DAT byte for byte, its order, damaged files, and the wrap of the
// reply text into display lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "config/directories.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/hostcalls.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"
#include "tests/reader_home.h"
#include "tests/reply_file.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Replaces the text of the current reply and wraps it again. insertReplyText stops at the last
// display line, so a shorter result than asked for sends the text through a raw copy over the
// start of the buffer. That copy has no bound of its own: callers must pass text that fits
// editorText, and the editor blocks must already be allocated.
void setText(const std::string& text) {
  currentReply.textLength = 0;
  insertReplyText(0, text);
  if (currentReply.textLength != static_cast<std::int32_t>(text.size())) {
    // Past the last line: put it in whole, as a damaged or imported file may.
    std::copy(text.begin(), text.end(), editorBlocks.editorText.bytes.begin());
    currentReply.textLength = static_cast<std::int32_t>(text.size());
  }
  wrapReplyText();
}

// Date and time are left alone here. The tests that expect 9848 and 901 get them from the clock at
// the time of the save.
void setReply(const std::string& to, const std::string& subject, const std::string& text = "") {
  currentReply.to = to;
  currentReply.from = "Sysop";
  currentReply.subject = subject;
  currentReply.flags = 0;
  currentReply.areaNumber = 3;
  setText(text);
}

// lastLine is an index and not a count, so the loop includes it. An empty text has lastLine 0 and
// gives one empty line.
std::vector<std::string> shownLines() {
  std::vector<std::string> lines;
  for (std::int32_t n = 0; n <= currentReply.lastLine; ++n) lines.push_back(replyLine(n));
  return lines;
}

// Runs each test in its own reader home with allocated editor blocks, an empty store and a fixed
// clock. The reply state is global, so without the reset a test would start from what the one
// before it left.
class ReplyStoreTest : public ReaderHomeTest {
 protected:
  ReplyStoreTest() : ReaderHomeTest("kr-replies") {}
  void SetUp() override {
    ReaderHomeTest::SetUp();
    allocEditorBlocks();
    resetReplies();
    platform::setClockOverride("03/24/1999 14:05:00");
  }
  void TearDown() override {
    // A test that swaps fsync may stop at a failed ASSERT before putting it back, so the real
    // calls are restored here as well.
    platform::hostCalls() = platform::realHostCalls();
    platform::setClockOverride("");
    resetReplies();
    freeEditorBlocks();
    ReaderHomeTest::TearDown();
  }

  fs::path file() const { return home_ / "WORK" / "REPLY.DAT"; }
  std::string image() const { return readHostFile(file()); }
  // Changes the file alone. The store in memory knows nothing of it until loadReplyStore is
  // called.
  void writeImage(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
  // Lists the replies as "to/subject" in file order. It parses the bytes on disk, so it checks
  // what was written and not what the store holds in memory.
  std::vector<std::string> recipients() const {
    std::vector<std::string> names;
    for (const ParsedReply& r : parseReplies(image())) names.push_back(r.to + "/" + r.subject);
    return names;
  }
};

TEST_F(ReplyStoreTest, AStoredReplyHasTheLayoutsBytes) {
  setReply("Bob", "Hi", "Hello Bob\rBye\r");
  currentReply.flags = kReplyPrivate;
  currentReply.areaNumber = 0x1234;
  ASSERT_TRUE(saveReplyStore(ReplyAdd));
  // Little-endian fields: length, flags, area, date, time. The length 0x27 is 39 and counts
  // itself: 12 bytes of header, 4 + 6 + 3 for the three strings with their length bytes, and 14 of
  // text.
  const char header[] = "\x27\x00\x00\x00" "\x01\x00" "\x34\x12" "\x78\x26" "\x85\x03";
  // The header is full of zero bytes, so its size is given. The length bytes stand in literals of
  // their own because "\x03Bob" would take the B as another hex digit.
  const std::string expected = std::string(header, 12) + "\x03" "Bob" "\x05" "Sysop" "\x02" "Hi" "Hello Bob\rBye\r";
  EXPECT_EQ(image(), expected);
  const std::vector<ParsedReply> replies = parseReplies(image());
  ASSERT_EQ(replies.size(), 1u);
  // DOS date: (1999 - 1980) * 512 + 3 * 32 + 24 = 9848, the bytes 78 26 above.
  EXPECT_EQ(replies[0].date, 9848);  // 24 March 1999
  // Hour * 64 + minute: 14 * 64 + 5 = 901. Seconds are not kept.
  EXPECT_EQ(replies[0].time, 901);   // 14:05
  EXPECT_EQ(replies[0].text, "Hello Bob\rBye\r");

  // Read back into the current reply.
  resetReplies();
  loadReplyStore();
  ASSERT_EQ(replyStore.count, 1);
  ASSERT_TRUE(loadReply(0));
  EXPECT_EQ(currentReply.to, "Bob");
  EXPECT_EQ(currentReply.from, "Sysop");
  EXPECT_EQ(currentReply.subject, "Hi");
  EXPECT_EQ(currentReply.flags, kReplyPrivate);
  EXPECT_EQ(currentReply.areaNumber, 0x1234);
  EXPECT_EQ(currentReply.date, 9848);
  EXPECT_EQ(shownLines(), (std::vector<std::string>{"Hello Bob\r", "Bye\r"}));
  EXPECT_FALSE(loadReply(1));
}

TEST_F(ReplyStoreTest, RepliesAreKeptInRecipientOrderANewOneBeforeItsEquals) {
  const char* const order[][2] = {{"Bob", "1"}, {"alice", "2"}, {"Bob", "3"}, {"BOB", "4"}};
  for (const auto& [to, subject] : order) {
    setReply(to, subject);
    ASSERT_TRUE(saveReplyStore(ReplyAdd));
  }
  // Case does not count in the comparison, so BOB equals Bob and goes before both of them, while
  // alice sorts ahead of the B's.
  EXPECT_EQ(recipients(), (std::vector<std::string>{"alice/2", "BOB/4", "Bob/3", "Bob/1"}));
  EXPECT_EQ(replyStore.currentIndex, 1);  // the last one stored
  EXPECT_EQ(replyStore.count, 4);
  EXPECT_EQ(replyTo(3), "Bob");
  EXPECT_EQ(replySubject(3), "1");
  // An index one past the end or below zero gives an empty string, not an error.
  EXPECT_EQ(replyTo(4), "");
  EXPECT_EQ(replyTo(-1), "");
}

TEST_F(ReplyStoreTest, ReplaceMovesTheReplyToItsNewPlaceAndDeleteRemovesIt) {
  for (const char* to : {"Ann", "Cid", "Eve"}) {
    setReply(to, to);
    ASSERT_TRUE(saveReplyStore(ReplyAdd));
  }
  // ReplyReplace and ReplyDelete act on the record at currentIndex, so it has to be set before the
  // save.
  replyStore.currentIndex = 1;
  ASSERT_TRUE(loadReply(1));
  currentReply.to = "Zed";
  ASSERT_TRUE(saveReplyStore(ReplyReplace));
  // The subject still says Cid, which shows that the second reply itself moved to the end when its
  // recipient became Zed. currentIndex follows it to 2.
  EXPECT_EQ(recipients(), (std::vector<std::string>{"Ann/Ann", "Eve/Eve", "Zed/Cid"}));
  EXPECT_EQ(replyStore.count, 3);
  EXPECT_EQ(replyStore.currentIndex, 2);

  replyStore.currentIndex = 0;
  ASSERT_TRUE(saveReplyStore(ReplyDelete));
  EXPECT_EQ(recipients(), (std::vector<std::string>{"Eve/Eve", "Zed/Cid"}));
  // The index stays at 0 and now selects Eve, the reply that moved up into the gap.
  EXPECT_EQ(replyStore.currentIndex, 0);
}

TEST_F(ReplyStoreTest, DeletingTheOnlyReplyLeavesAnEmptyFileThatLoadsEmpty) {
  setReply("Bob", "Hi", "x");
  ASSERT_TRUE(saveReplyStore(ReplyAdd));
  replyStore.currentIndex = 0;
  ASSERT_TRUE(saveReplyStore(ReplyDelete));
  ASSERT_TRUE(fs::exists(file()));
  EXPECT_EQ(fs::file_size(file()), 0u);
  loadReplyStore();
  EXPECT_EQ(replyStore.count, 0);
  // A missing file loads like an empty one, with a count of 0.
  fs::remove(file());
  loadReplyStore();
  EXPECT_EQ(replyStore.count, 0);
}

TEST_F(ReplyStoreTest, AFailedSaveSaysSoAndLeavesTheFileAndSelection) {
  setReply("Bob", "Hi", "kept");
  ASSERT_TRUE(saveReplyStore(ReplyAdd));
  const std::string before = image();
  // Makes the flush to disk fail, a point where the new contents have already been produced. The
  // old file must survive even that.
  platform::hostCalls().fsync = [](int) {
    errno = EIO;
    return -1;
  };
  setReply("Amy", "Lost", "text");
  replyStore.currentIndex = 0;
  EXPECT_FALSE(saveReplyStore(ReplyAdd));
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_EQ(image(), before);
  EXPECT_EQ(replyStore.count, 1);
  EXPECT_EQ(replyStore.currentIndex, 0);
  EXPECT_EQ(replyTextBytes(0, currentReply.textLength), "text");  // still there to save again
}

TEST_F(ReplyStoreTest, LongNamesAndSubjectsAreCutTo255BeforeTheyAreComparedOrWritten) {
  setReply(std::string(300, 'B'), std::string(400, 's'), "t");
  // A string is stored behind a single length byte, so 255 is the most it can state. 256 is the
  // first length that would wrap, to 0.
  currentReply.from = std::string(256, 'f');
  ASSERT_TRUE(saveReplyStore(ReplyAdd));
  setReply(std::string(255, 'B') + "A", "second");
  ASSERT_TRUE(saveReplyStore(ReplyAdd));
  const std::vector<ParsedReply> replies = parseReplies(image());
  ASSERT_EQ(replies.size(), 2u);
  // Cut to 255 B's, both names are equal: the newer one comes first.
  EXPECT_EQ(replies[0].subject, "second");
  EXPECT_EQ(replies[1].to, std::string(255, 'B'));
  EXPECT_EQ(replies[1].from, std::string(255, 'f'));
  EXPECT_EQ(replies[1].subject, std::string(255, 's'));
  EXPECT_EQ(replies[1].text, "t");
}

// A sound record of 18 bytes: area 5, to "A", empty from and subject, text "xy".
std::string goodRecord() { return std::string("\x12\0\0\0" "\0\0" "\x05\0" "\0\0" "\0\0" "\x01" "A" "\0" "\0" "xy", 18); }

// Overwrites the first four bytes with the length, lowest byte first, and leaves the rest alone,
// so the stated length can disagree with the real one. 20 gives 14 00 00 00; -19 gives ED FF FF
// FF.
std::string withLength(std::string record, std::int32_t length) {
  for (int b = 0; b < 4; ++b) record[static_cast<std::size_t>(b)] = static_cast<char>((length >> (8 * b)) & 0xFF);
  return record;
}

TEST_F(ReplyStoreTest, DamagedFilesEndTheWalkAtTheDamageAndKeepTheRepliesBefore) {
  const std::string good = goodRecord();
  struct Case {
    const char* what;
    std::string tail;
  };
  // Lengths a walk must not follow: 0 would never advance, -19 would step back, 14 is less than
  // the 12 header bytes plus three string length bytes, 20 runs two bytes past the end, and
  // 0x7FFFFFFF added to the offset 36 overflows 32 bits. The string case claims 255 bytes where 3
  // are left.
  const Case cases[] = {
      {"recordLength 0", withLength(good, 0)},
      {"recordLength negative", withLength(good, -19)},
      {"recordLength below its header", withLength(good, 14)},
      {"recordLength past the end", withLength(good, 20)},
      {"recordLength huge", withLength(good, 0x7FFFFFFF)},
      {"strings longer than the record", std::string("\x10\0\0\0\0\0\0\0\0\0\0\0\xFF" "abc", 16)},
      {"a record cut short", good.substr(0, 10)},
  };
  for (const Case& c : cases) {
    // Two sound records come first, so a count of 2 means that the walk got past them and stopped
    // exactly at the damage.
    writeImage(good + good + c.tail);
    loadReplyStore();
    EXPECT_EQ(replyStore.count, 2) << c.what;
    ASSERT_TRUE(loadReply(1)) << c.what;
    EXPECT_EQ(currentReply.to, "A") << c.what;
    EXPECT_EQ(replyTextBytes(0, currentReply.textLength), "xy") << c.what;
    // The next save writes the sound records only.
    replyStore.currentIndex = 0;
    ASSERT_TRUE(saveReplyStore(ReplyDelete)) << c.what;
    EXPECT_EQ(replyStore.count, 1) << c.what;
  }
  // A file of 12 bytes or less is an empty store.
  writeImage(good.substr(0, 12));
  loadReplyStore();
  EXPECT_EQ(replyStore.count, 0);
}

TEST_F(ReplyStoreTest, ATextLongerThanTheBufferIsCutToIt) {
  // The first 16 bytes are the header, "A" with its length byte and two empty strings, so the
  // 50000 letters are all text.
  std::string record = goodRecord().substr(0, 16) + std::string(50000, 'z');
  writeImage(withLength(record, static_cast<std::int32_t>(record.size())));
  loadReplyStore();
  ASSERT_TRUE(loadReply(0));
  EXPECT_EQ(currentReply.textLength, kReplyTextSize);
  EXPECT_EQ(currentReply.lastLine, kLastReplyLine);
  ReplyRecord stored;
  ASSERT_TRUE(storedReply(0, stored));
  EXPECT_EQ(stored.text, std::string(kReplyTextSize, 'z'));
  EXPECT_EQ(stored.lines.size(), static_cast<std::size_t>(kLastReplyLine + 1));
}

TEST_F(ReplyStoreTest, AStoredReplyIsReadAsLoadReplyShowsItAndLeavesTheCurrentReply) {
  std::string paragraph;
  for (int i = 0; i < 40; ++i) paragraph += "word ";
  // The texts cover an empty one, ends with and without CR, breaks at blanks, a run with no blank
  // to break at, and 3000 paragraphs, far more than the display lines can hold.
  const std::string texts[] = {"", "Hello Bob\rBye\r", "no end", paragraph + "\r\rend", std::string(200, 'x'),
                               std::string(3000, '\r')};
  for (const std::string& text : texts) {
    // Empties the store, so the reply saved in this pass has index 0 and storedReply(1) has to
    // fail.
    resetReplies();
    setReply("Bob", "Hi", text);
    currentReply.flags = kReplyPrivate;
    ASSERT_TRUE(saveReplyStore(ReplyAdd));
    ASSERT_TRUE(loadReply(0));
    const std::vector<std::string> shown = shownLines();
    // Puts something else in the current reply, so storedReply cannot take its answer from there
    // and any change it made would show.
    setReply("Other", "Kept", "current");
    ReplyRecord stored;
    ASSERT_TRUE(storedReply(0, stored));
    EXPECT_EQ(stored.lines, shown) << text.size();
    EXPECT_EQ(stored.text, text);
    EXPECT_EQ(stored.flags, kReplyPrivate);
    EXPECT_EQ(stored.areaNumber, 3);
    EXPECT_EQ(stored.date, 9848);
    EXPECT_EQ(stored.time, 901);
    EXPECT_EQ(stored.to + "/" + stored.from + "/" + stored.subject, "Bob/Sysop/Hi");
    EXPECT_EQ(currentReply.to, "Other");
    EXPECT_EQ(replyTextBytes(0, currentReply.textLength), "current");
    EXPECT_FALSE(storedReply(1, stored));
    EXPECT_FALSE(storedReply(-1, stored));
  }
}

TEST_F(ReplyStoreTest, AddingRepliesTogetherWritesWhatAddingThemOneByOneWrites) {
  const char* const order[][2] = {{"Bob", "1"}, {"alice", "2"}, {"Bob", "3"}, {"BOB", "4"}};
  setReply("Carl", "0", "first");
  ASSERT_TRUE(saveReplyStore(ReplyAdd));
  const std::string start = image();
  std::vector<ReplyRecord> replies;
  for (const auto& [to, subject] : order) {
    setReply(to, subject, std::string("text of ") + subject + "\r");
    ASSERT_TRUE(saveReplyStore(ReplyAdd));
    // Date and time are passed as 0, yet the file must match the one saved reply by reply, so
    // addReplies has to stamp them from the clock itself.
    replies.push_back({0, 3, 0, 0, to, "Sysop", subject, std::string("text of ") + subject + "\r", {}});
  }
  const std::string oneByOne = image();

  writeImage(start);
  loadReplyStore();
  int saves = 0;
  // Counts the flushes and still performs them. The count is compared with that of a single add,
  // so the test does not depend on how many flushes one rewrite takes.
  platform::hostCalls().fsync = [&saves](int fd) {
    ++saves;
    return platform::realHostCalls().fsync(fd);
  };
  ASSERT_TRUE(addReplies(replies));
  const int together = saves;
  saves = 0;
  setReply("Dan", "5");
  ASSERT_TRUE(saveReplyStore(ReplyAdd));
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_EQ(together, saves);  // one rewrite, as one add makes
  // Dan was added for the count, so the file goes back to the common start before the two results
  // are compared.
  writeImage(start);
  loadReplyStore();
  ASSERT_TRUE(addReplies(replies));
  EXPECT_EQ(image(), oneByOne);
  EXPECT_EQ(replyStore.count, 5);

  // A failed save leaves the file as it was.
  platform::hostCalls().fsync = [](int) {
    errno = EIO;
    return -1;
  };
  EXPECT_FALSE(addReplies(replies));
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_EQ(image(), oneByOne);
  EXPECT_EQ(replyStore.count, 5);
}

// These tests have no fixture, so they allocate and free the editor blocks themselves.
TEST(ReplyWrap, DisplayLinesOfTheText) {
  allocEditorBlocks();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string eighty(80, 'x');
  const std::string longLine = std::string(70, 'a') + " " + std::string(20, 'b');
  // A line holds 79 characters, and a CR may follow as the 80th byte. In the long case, 70 a's, a
  // blank and 20 b's make 91 bytes; the break falls after the blank, which stays on the first
  // line.
  const Case cases[] = {
      {"empty", "", {""}},
      {"a short last piece is taken whole", "Hi Bob", {"Hi Bob"}},
      {"a paragraph", "abc\r", {"abc\r"}},
      {"80 letters without a blank", eighty, {std::string(79, 'x'), "x"}},
      {"CR as the 80th byte", std::string(79, 'y') + "\r", {std::string(79, 'y') + "\r"}},
      {"broken at the last blank", longLine, {std::string(70, 'a') + " ", std::string(20, 'b')}},
      {"two paragraphs", "one\rtwo", {"one\r", "two"}},
  };
  for (const Case& c : cases) {
    setText(c.text);
    EXPECT_EQ(shownLines(), c.lines) << c.what;
  }
  // "abc" CR: the cursor position after it is on line 1, which the wrap does not hold.
  setText("abc\r");
  EXPECT_EQ(currentReply.lastLine, 0);
  // The line after the last one still has a start: the 4 bytes of "abc" and its CR put it at
  // offset 4.
  EXPECT_EQ(lineStart(1), 4);
  freeEditorBlocks();
}

TEST(ReplyWrap, TextPastLine500IsKeptButNoLineReturnsIt) {
  allocEditorBlocks();
  std::string text;
  for (int i = 0; i < 510; ++i) text += "line\r";
  setText(text);
  EXPECT_EQ(currentReply.textLength, 510 * 5);
  EXPECT_EQ(currentReply.lastLine, kLastReplyLine);
  EXPECT_EQ(replyLine(500), "line\r");
  EXPECT_EQ(replyLine(501), "");
  EXPECT_FALSE(wrapReachesEnd());
  freeEditorBlocks();
}

TEST(ReplyWrap, InsertingNeverExtendsTheTextPastTheLastLine) {
  allocEditorBlocks();
  currentReply = CurrentReply{};
  std::string text;
  for (int i = 0; i < 499; ++i) text += "l\r";
  EXPECT_EQ(insertReplyText(0, text), 998);
  // Two lines are left: of "a\rb\rc\r" only "a\rb\r" fits.
  EXPECT_EQ(insertReplyText(998, "a\rb\rc\r"), 4);
  EXPECT_EQ(currentReply.lastLine, kLastReplyLine);
  EXPECT_TRUE(wrapReachesEnd());
  EXPECT_EQ(replyLine(500), "b\r");
  // Put in the middle, what would push the end past the last line is refused.
  EXPECT_EQ(insertReplyText(0, "\r"), 0);
  EXPECT_EQ(currentReply.textLength, 1002);
  // Nothing is written past the buffer either.
  currentReply = CurrentReply{};
  // With no blanks or CRs, 501 lines of 79 letters fit: 500 * 79 + 79 = 39579.
  EXPECT_EQ(insertReplyText(0, std::string(50000, 'q')), kLastReplyLine * 79 + 79);
  EXPECT_TRUE(wrapReachesEnd());
  freeEditorBlocks();
}

TEST(ReplyText, FileAndClipboardLineEndsBecomeParagraphs) {
  // CR LF counts as one end, and a lone LF or CR as one too. Two LFs in a row give two CRs, so an
  // empty line is kept.
  EXPECT_EQ(paragraphsOf("a\r\nb\nc\rd\n\ne"), "a\rb\rc\rd\r\re");
  EXPECT_EQ(paragraphsOf(""), "");
}

}  // namespace
