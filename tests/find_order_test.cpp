// A search through every area against the search as it always went: every
// message of each area's sorted list matched in turn, up to 999 results.
// Generated areas hold texts that match only once decoded (colour changes
// inside the word, tabs, cursor moves, PCBoard codes), near misses, case
// variants, summary entries and messages alike in thread, date and time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reading/find_menu.h"
#include "reading/message_text.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Joins zero to five pieces, each followed by a space about half the time, so a word can also form
// across a seam. A piece such as "n\x1b[" leaves its escape sequence open for whatever comes next,
// be it a piece, a space or the closing return.
std::string generatedText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "needle",  "NeEdLe", "nee\x1b[31mdle", "nee\x1b[1m\x1b[32mdle", "\x1b[0mneedle", "needle\x1b[0m",
      "nee\x1b[6Cdle", "   dle\x1b[6Dnee", "nee@X1Fdle", "x\tneedle", "nee\tdle", "needl", "eedle", "n\x1b[mx",
      "\x1b[1;32m", "@CLS", "@X0F", "plain words", "\r", "\r", "nee\rdle", "e\x1b[31md", "n\x1b["};
  std::string text;
  const int count = static_cast<int>(random() % 6);
  for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()] + (random() % 2 ? " " : "");
  return text + "\r";
}

std::vector<FixtureArea> generatedPacket(std::mt19937& random, int areas, int messages) {
  static const std::vector<std::string> subjects = {"Topic", "topic", "Topic 2", "Needle talk", "", "T", "needles"};
  std::vector<FixtureArea> packet;
  for (int a = 0; a < areas; ++a) {
    FixtureArea area{"Area " + std::to_string(a), a + 1, 0, {}};
    // At least one message per area, since the test later draws currentArea from the number of
    // areas in the packet.
    const int count = 1 + static_cast<int>(random() % static_cast<std::uint32_t>(messages));
    for (int m = 0; m < count; ++m) {
      // About one message in nine is a summary entry. It still gets a generated text, which must
      // not count as a match.
      const std::uint16_t status = random() % 9 == 0 ? StatusTextNotInPacket : 0;
      // Seven subjects, three and two values for the last arguments give 42 combinations, so an
      // area of 43 messages or more is certain to hold ties and the order among equals is tested
      // too.
      area.messages.push_back(messageImage("ALL", random() % 15 == 0 ? "Needle Nose" : "Bob",
                                           subjects[random() % subjects.size()], generatedText(random), status,
                                           static_cast<std::uint16_t>(random() % 3), static_cast<std::uint16_t>(random() % 2)));
    }
    packet.push_back(area);
  }
  return packet;
}

class FindOrderTest : public MessageBaseTest {};

// The search as it always went, over the loaded packet.
std::vector<FindResult> searchedInListOrder(const std::string& wanted) {
  std::vector<FindResult> found;
  const std::int32_t area = messageBase.currentArea, message = messageBase.currentMessage;
  for (std::int32_t position = 0; position < areaCount() && found.size() < 999; ++position) {
    messageBase.currentArea = position;
    loadArea();
    for (std::size_t i = 0; i < messageBase.messageList.size() && found.size() < 999; ++i) {
      // The list holds byte offsets into the area, and a record begins with its own length. The
      // offset goes into the result, while messageAt below takes the list index.
      const std::int32_t offset = messageBase.messageList[i];
      std::int32_t length = 0;
      areaView().longInt(offset, length);
      if (!messageMatches(areaView().part(offset, length), wanted)) continue;
      MessageHeader h;
      messageAt(static_cast<std::int32_t>(i), h);
      found.push_back({position, offset, h.subject.substr(0, 60)});
    }
  }
  // loadArea works on currentArea, so the area goes back first. The message follows the reload, so
  // that loading cannot change it afterwards.
  messageBase.currentArea = area;
  loadArea();
  messageBase.currentMessage = message;
  return found;
}

}  // namespace

TEST_F(FindOrderTest, TheResultsAndTheirOrderAreThoseOfMatchingEveryMessageInListOrder) {
  std::mt19937 random(99);
  const bool ansiBefore = ansiOn;
  for (int round = 0; round < 40; ++round) {
    ansiOn = round % 4 != 3;
    // Up to round 35 a packet has at most 4 * 80 = 320 messages and stays under the limit of 999.
    // The last four rounds allow 3600, enough for a common word like "E" to reach it.
    const std::vector<FixtureArea> packet = generatedPacket(random, 1 + static_cast<int>(random() % 4), round < 36 ? 80 : 900);
    std::string system = headerImage(0, 0, 0, {"DEMO", "Demo BBS"});
    for (const FixtureArea& area : packet) {
      std::string file;
      for (const std::string& m : area.messages) file += m;
      system += areaImage(area.name, area.number, static_cast<std::int32_t>(area.messages.size()));
      write(work(hexName(area.number)), file);
    }
    write(work("SYSTEM.DAT"), system);
    ASSERT_TRUE(readSystemImage());
    buildAreaList(AreasWithMessages);
    messageBase.currentArea = static_cast<std::int32_t>(random() % packet.size());
    loadArea();
    // Starting mid-list shows up a search that leaves the position at the first or last message.
    messageBase.currentMessage = static_cast<std::int32_t>(messageBase.messageList.size() / 2);
    const std::vector<std::int32_t> listBefore = messageBase.messageList;
    const std::int32_t areaBefore = messageBase.currentArea, messageBefore = messageBase.currentMessage;
    // "DLE NEE" needs two neighbouring pieces with a space between them, and "TOPIC" occurs in
    // subjects only.
    for (const std::string wanted : {"NEEDLE", "NEE", "E", "DLE NEE", "TOPIC"}) {
      const std::vector<FindResult> expected = searchedInListOrder(wanted);
      // A fresh state keeps the entries of the previous word out of this comparison.
      findState = FindState{};
      findState.results.searchString = wanted;
      runSearch();
      ASSERT_EQ(findState.results.entries, expected) << "round " << round << ", " << wanted;
      EXPECT_EQ(messageBase.currentArea, areaBefore);
      EXPECT_EQ(messageBase.currentMessage, messageBefore);
      EXPECT_EQ(messageBase.messageList, listBefore);
    }
  }
  ansiOn = ansiBefore;
  findState = FindState{};
}
