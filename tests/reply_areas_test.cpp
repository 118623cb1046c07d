// The area a new reply goes to, and the tagline that ends it.
#include <gtest/gtest.h>

#include "replies/reply_areas.h"
#include "replies/reply_editor.h"
#include "replies/reply_menu.h"
#include "replies/reply_store.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

class ReplyAreaTest : public MessageBaseTest {
 protected:
  // Writes SYSTEM.DAT as a header followed by the given area records, then loads it with the list
  // narrowed to areas that hold messages. An area image whose last argument is 0 is therefore in
  // the packet but not in the reading list.
  void writePacket(const std::string& areas) {
    write(work("SYSTEM.DAT"), headerImage(0, 0, 0, {"ID"}) + areas);
    loadSystem(AreasWithMessages);
  }
};

TEST_F(ReplyAreaTest, ANewReplyGoesToTheCurrentAreaOrTheFirstRealOne) {
  writePacket(areaImage(kBulletinAreaName, kBulletinAreaNumber, 2) + areaImage("General", 3, 1) +
              areaImage("Local", 9, 1));
  // currentArea is a position in the list, number the area's own number. The list here is
  // bulletins at 0, General (3) at 1 and Local (9) at 2, so position 2 gives 9, and position 0
  // passes over the bulletins to 3.
  struct Case {
    const char* what;
    std::int32_t currentArea;
    std::int32_t number;
  };
  const Case cases[] = {
      {"the current area", 2, 9},
      {"the bulletins give the first real area", 0, 3},
      {"a position outside the list is the first area", 7, 3},
      {"a negative position too", -1, 3},
  };
  for (const Case& c : cases) {
    buildAreaList(AreasWithMessages);
    messageBase.currentArea = c.currentArea;
    // No area here has the number -1, so a call that returned true without setting the number
    // would still fail the comparison.
    std::int32_t number = -1;
    ASSERT_TRUE(newReplyArea(number)) << c.what;
    EXPECT_EQ(number, c.number) << c.what;
    EXPECT_EQ(messageBase.currentArea, c.currentArea) << c.what << ": the reading position stays";
  }
}

TEST_F(ReplyAreaTest, WithoutAreasThereIsNone) {
  // The first call runs before a packet is loaded, the second with the bulletins as the sole area,
  // which takes no replies.
  std::int32_t number = 0;
  EXPECT_FALSE(newReplyArea(number));
  writePacket(areaImage(kBulletinAreaName, kBulletinAreaNumber, 2));
  EXPECT_FALSE(newReplyArea(number));
}

TEST_F(ReplyAreaTest, TheEditorNamesTheAreaOfTheReply) {
  writePacket(areaImage("General", 3, 0) + areaImage("Local", 9, 1));
  // Starts as "old" so that the lookup of area 4, which the packet lacks, is seen to clear the
  // name.
  std::string name = "old";
  enterReplyAreas(9, name);
  EXPECT_EQ(name, "Local");
  enterReplyAreas(4, name);
  EXPECT_EQ(name, "");
  leaveReplyAreas();
  EXPECT_EQ(areaCount(), 1);  // the reading list again: areas with messages
}

TEST(Tagline, EndsTheReplyWholeOrNotAtAll) {
  allocEditorBlocks();
  struct Case {
    const char* what;
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"an empty text", "", "\r... Keep it short\r"},
      {"a text ending in CR", "Hi\r", "Hi\r\r... Keep it short\r"},
      {"a text ending without CR gets one more", "Hi", "Hi\r\r... Keep it short\r"},
  };
  for (const Case& c : cases) {
    currentReply = CurrentReply{};
    insertReplyText(0, c.text);
    EXPECT_TRUE(appendTagline("Keep it short")) << c.what;
    EXPECT_EQ(replyTextBytes(0, currentReply.textLength), c.result) << c.what;
  }
  // Near the 40000 bytes of generated text, or the last line, nothing is added.
  currentReply = CurrentReply{};
  // Each word is 71 bytes with its blank: 563 of them make 39973, so the loop adds one more and
  // ends at 40044.
  std::string full;
  while (full.size() < 39990) full += std::string(70, 'w') + " ";
  insertReplyText(0, full);
  const std::int32_t before = currentReply.textLength;
  EXPECT_FALSE(appendTagline("Keep it short"));
  EXPECT_EQ(currentReply.textLength, before);
  std::string lines;
  for (int i = 0; i < 500; ++i) lines += "l\r";
  currentReply = CurrentReply{};
  insertReplyText(0, lines);
  EXPECT_FALSE(appendTagline("Keep it short"));
  EXPECT_EQ(currentReply.textLength, 1000);
  freeEditorBlocks();
}

}  // namespace
