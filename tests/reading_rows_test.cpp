// The texts the reading screens build: list rows of areas and messages, the
// viewer's date and time, and the block move the lists and the viewer
// scroll with.
#include <gtest/gtest.h>

#include <string>

#include "reading/area_index.h"
#include "reading/area_file.h"
#include "reading/message_index.h"
#include "reading/message_viewer.h"
#include "screen/textscreen.h"
#include "tests/ui_harness.h"

using namespace kestrune;

TEST(ReadingRows, AnAreaRowHasItsCountItsUnreadCountAndTheName) {
  const struct {
    std::string name;
    std::int32_t count, unread;
    std::string row;
  } cases[] = {
      {"General Chat", 12, 0, "   12        General Chat"},
      {"General Chat", 12, 7, "   12      7 General Chat"},
      {std::string("\0BULLETINS", 10), 3, 3, "    3      3 BULLETINS"},
      {"Empty", 0, 0, "             Empty"},
      {"Big", 99999, 99999, "99999  99999 Big"},
      {std::string(80, 'x'), 1, 1, "    1      1 " + std::string(57, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(areaRowText(c.name, c.count, c.unread), c.row) << c.name;
}

TEST(ReadingRows, AMessageRowHasItsMarkItsPositionAndTheSubject) {
  const struct {
    std::int32_t position;
    std::uint16_t status;
    std::string row;
  } cases[] = {
      {2, StatusTextNotInPacket, "-   3  Meeting"},
      {0, StatusTextNotInPacket | StatusMarkedForRetrieval, "\x08   1  Meeting"},
      {0, StatusPrivate, "    1  Meeting"},
      {9998, StatusTextNotInPacket, "-9999  Meeting"},
      // From the ten-thousandth message on the number covers the mark.
      {9999, StatusTextNotInPacket, "10000  Meeting"},
  };
  for (const auto& c : cases) EXPECT_EQ(messageRowText(c.position, c.status, "Meeting"), c.row) << c.position;
  // An unread message: a bullet just before its subject.
  EXPECT_EQ(messageRowText(2, StatusTextNotInPacket, "Meeting", true), "-   3 \x07Meeting");
}

TEST(ReadingRows, DatesHaveNoLeadingZerosAndTimesTwelveHours) {
  const struct {
    std::uint16_t date;
    std::string shown;
  } dates[] = {{0, "0/0/1980"}, {(1998 - 1980) * 512 + 12 * 32 + 3, "12/3/1998"}, {(2004 - 1980) * 512 + 1 * 32 + 31, "1/31/2004"}};
  for (const auto& d : dates) EXPECT_EQ(shownDate(d.date), d.shown);
  const struct {
    int hour, minute;
    std::string shown;
  } times[] = {{0, 0, "12:00 am"}, {21, 5, "09:05 pm"}, {12, 30, "12:30 pm"}, {11, 59, "11:59 am"}, {1, 7, "01:07 am"}};
  for (const auto& t : times) EXPECT_EQ(shownTime(static_cast<std::uint16_t>(t.hour * 64 + t.minute)), t.shown);
}

class BlockMoveTest : public test::UiTest {};

TEST_F(BlockMoveTest, RowsMoveByWholeRowsAndStayOnThePage) {
  setDrawPage(1);
  for (int y = 0; y < kPageHeight; ++y) fillRect(0, y, kPageWidth - 1, y, y % 200);
  moveRect(rectAt(10, 100, 20, 50), 16);  // rows 100-149 to 116-165
  EXPECT_EQ(pageRow(1, 116)[10], 100);
  EXPECT_EQ(pageRow(1, 165)[29], 149);
  EXPECT_EQ(pageRow(1, 100)[10], 100);  // left as it was
  EXPECT_EQ(pageRow(1, 116)[30], 116);  // outside the area
  moveRect(rectAt(10, 116, 20, 50), -16);
  EXPECT_EQ(pageRow(1, 100)[10], 100);
  EXPECT_EQ(pageRow(1, 149)[10], 149);
  // Off either edge of the page nothing is read or written outside it.
  moveRect(rectAt(0, 470, 640, 50), 20);
  moveRect(rectAt(0, -30, 640, 40), -20);
  EXPECT_EQ(pageRow(1, 0)[0], 0);
}
