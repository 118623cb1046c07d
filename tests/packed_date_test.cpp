// Packed dates and times taken apart as every format reads them, and the
// month names the packets' date texts use.
#include <gtest/gtest.h>

#include "core/packed_date.h"

using namespace kestrune;

TEST(PackedDate, PacksAndUnpacksTheFieldsOfItsSixteenBits) {
  struct Case {
    int year, month, day;
    // The year counts from 1980 above 4 bits of month and 5 of day: 2107-12-31 is 127 * 512 + 12 *
    // 32 + 31 = 65439, in the last year that fits. A month and day of 0 pass through unchecked.
    PackedDate packed;
  } cases[] = {{1980, 0, 0, 0}, {1980, 1, 1, 33}, {2024, 12, 1, 44 * 512 + 12 * 32 + 1}, {2107, 12, 31, 65439}};
  for (const Case& c : cases) {
    EXPECT_EQ(packDate(c.year, c.month, c.day), c.packed) << c.year;
    EXPECT_EQ(packedYear(c.packed), c.year) << c.packed;
    EXPECT_EQ(packedMonth(c.packed), c.month) << c.packed;
    EXPECT_EQ(packedDay(c.packed), c.day) << c.packed;
  }
  // The minute takes the low 6 bits: 23 * 64 + 59 = 1531.
  EXPECT_EQ(packTime(23, 59), 23 * 64 + 59);
  EXPECT_EQ(packedHour(packTime(23, 59)), 23);
  EXPECT_EQ(packedMinute(packTime(23, 59)), 59);
}

TEST(MonthNames, AreNamedAndFoundByTheirThreeLetters) {
  struct Case {
    const char* letters;
    // Exactly three letters match, in either case; 0 means no month.
    int month;
  } cases[] = {{"Jan", 1}, {"jan", 1}, {"DEC", 12}, {"sEp", 9}, {"Ja", 0}, {"June", 0}, {"Xyz", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(monthOfName(c.letters), c.month) << c.letters;
  EXPECT_EQ(monthName(1), "Jan");
  EXPECT_EQ(monthName(12), "Dec");
  EXPECT_EQ(monthName(0), "");
  EXPECT_EQ(monthName(13), "");
}
