// Decoding the message being read: its record in the loaded area, the two
// switches, and a position outside the list.
#include "reading/message_text.h"

#include <gtest/gtest.h>

#include <string>

#include "packets/systems.h"
#include "reading/message_base.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

const std::string kHeader = headerImage(0, 0, 0, {"TEST"});
// Two header lines and a blank one stand before the text, which carries both an ANSI escape and an
// @X colour code, so one message exercises both switches.
const std::string kNews = "Path: news!host\rFrom: a@b\r\r\x1b[1;31mRed@X1F text\r";

class DecodeMessageTest : public MessageBaseTest {
 protected:
  void SetUp() override {
    MessageBaseTest::SetUp();
    // Sorted by subject: "A news item" first, then "B plain".
    write(work("SYSTEM.DAT"), kHeader + areaImage("Main", 0, 2));
    // "B plain" is stored first but sorts second, so a position in the list is not the record's
    // place in the file.
    write(work("0.DAT"), messageImage("All", "Sysop", "B plain", "one\rtwo\r", StatusPrivate, 45 * 512 + 3 * 32 + 7,
                                      21 * 64 + 5) +
                             messageImage("You", "Me", "A news item", kNews));
    ASSERT_TRUE(loadSystem(AreasWithMessages));
    // The area is chosen before loadArea, which takes no argument.
    messageBase.currentArea = 0;
    loadArea();
  }
  void TearDown() override {
    // Both switches outlive a test and must be on again for the next.
    ansiOn = cleaningOn = true;
    MessageBaseTest::TearDown();
  }
  static std::vector<std::string> lines() {
    std::vector<std::string> all;
    for (std::int32_t n = 0; n < decodedText.lineCount; ++n) all.push_back(messageLine(n));
    return all;
  }
};

}  // namespace

TEST_F(DecodeMessageTest, FillsTheHeaderAndTheLines) {
  messageBase.currentMessage = 1;
  decodeMessage();
  const MessageHeader& h = messageBase.header;
  EXPECT_EQ(h.subject, "B plain");
  EXPECT_EQ(h.toName, "All");
  EXPECT_EQ(h.fromName, "Sysop");
  EXPECT_EQ(h.status, StatusPrivate);
  EXPECT_EQ(h.date, 45 * 512 + 3 * 32 + 7);
  EXPECT_EQ(h.time, 21 * 64 + 5);
  // The closing return adds no empty third line here, because cleaning is on.
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(decodedText.colourUsed);
}

TEST_F(DecodeMessageTest, TheSwitchesTakeEffectAtTheNextDecode) {
  // Without cleaning the header lines and the empty last line stay. Without ANSI the colour codes
  // stay as plain text and no colour is counted as used.
  struct Case {
    bool ansi, cleaning;
    std::vector<std::string> lines;
    bool colourUsed;
  } cases[] = {
      {true, true, {"Red text"}, true},
      {true, false, {"Path: news!host", "From: a@b", "", "Red text", ""}, true},
      {false, true, {"\x1b[1;31mRed@X1F text"}, false},
      {false, false, {"Path: news!host", "From: a@b", "", "\x1b[1;31mRed@X1F text", ""}, false},
  };
  messageBase.currentMessage = 0;
  for (const Case& c : cases) {
    ansiOn = c.ansi;
    cleaningOn = c.cleaning;
    decodeMessage();
    EXPECT_EQ(messageBase.header.subject, "A news item");
    EXPECT_EQ(lines(), c.lines) << c.ansi << c.cleaning;
    EXPECT_EQ(decodedText.colourUsed, c.colourUsed) << c.ansi << c.cleaning;
  }
  ansiOn = cleaningOn = true;
  decodeMessage();
  // An attribute is ink * 8 + paper: bright red is ink 9, so 72. In @X1F the ink is 15 and the
  // paper blue, 4 in ANSI order, so 124. Codes take no cell, so cell 4 is the "t" of "text".
  EXPECT_EQ(decodedText.attributes.get(0), 64 + 8) << "bright red";
  EXPECT_EQ(decodedText.attributes.get(4), 15 * 8 + 4) << "@X1F";
}

TEST_F(DecodeMessageTest, NoSuchMessageDecodesAsEmpty) {
  // A real message is decoded first, so that leftovers from it would be noticed below.
  messageBase.currentMessage = 0;
  decodeMessage();
  ASSERT_GT(decodedText.lineCount, 0);
  // With two messages, 2 is the first position past the end.
  for (const std::int32_t position : {-1, 2, 1000}) {
    messageBase.currentMessage = position;
    decodeMessage();
    EXPECT_EQ(messageBase.header.subject, "") << position;
    EXPECT_EQ(messageBase.header.text, "") << position;
    // An empty message still has one empty line, not zero.
    EXPECT_EQ(decodedText.lineCount, 1) << position;
    EXPECT_EQ(messageLine(0), "") << position;
  }
  // Without a loaded area even position 0 is outside the list.
  resetMessageBase();
  messageBase.currentMessage = 0;
  decodeMessage();
  EXPECT_EQ(decodedText.lineCount, 1) << "no area loaded";
}
