// The bounded view over file images: a field comes back only when it lies
// wholly inside, and the cursor reports the first damage it met.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "config/directories.h"
#include "config/options.h"
#include "core/byteview.h"

using namespace kestrune;

namespace {

// The literal is split so that the hex escape ends before the letters, since a, b and c are hex
// digits too. Bytes 0-3 are a counted string, 4-5 a word with its low byte first, 6-9 a long of
// four 0xFF bytes.
const std::string kImage("\x03" "abc" "\x34\x12" "\xFF\xFF\xFF\xFF", 10);

}  // namespace

TEST(ByteView, FieldsInsideAreReadAndFieldsReachingPastTheEndAreNot) {
  const ByteView view(kImage);
  struct Case {
    const char* what;
    std::int64_t offset, count;
    bool inside;
  } cases[] = {{"whole image", 0, 10, true},      {"empty at the end", 10, 0, true},
               {"one past the end", 10, 1, false}, {"last byte", 9, 1, true},
               {"straddling the end", 8, 4, false}, {"negative offset", -1, 1, false},
               {"negative count", 2, -1, false},    {"huge count", 1, std::numeric_limits<std::int64_t>::max(), false},
               {"huge offset", std::numeric_limits<std::int64_t>::max(), 1, false}};
  for (const Case& c : cases) {
    // Adding offset and count would overflow for the huge count at offset 1, so that row needs a
    // check that does not form the sum.
    EXPECT_EQ(view.holds(c.offset, c.count), c.inside) << c.what;
    std::string out = "untouched";
    EXPECT_EQ(view.bytes(c.offset, c.count, out), c.inside) << c.what;
    if (!c.inside) {
      EXPECT_EQ(out, "untouched") << c.what;
    }
  }
  std::uint16_t w = 0;
  std::int32_t l = 0;
  std::uint8_t b = 0;
  ASSERT_TRUE(view.word(4, w));
  EXPECT_EQ(w, 0x1234);
  ASSERT_TRUE(view.longInt(6, l));
  EXPECT_EQ(l, -1);
  // 7 + 4 and 9 + 2 both come to 11, one more than the image holds.
  EXPECT_FALSE(view.longInt(7, l));
  EXPECT_FALSE(view.word(9, w));
  EXPECT_FALSE(view.byte(10, b));
  EXPECT_EQ(view.part(4, 2).size, 2u);
  // One byte is left at 9, but a part that does not fit comes back empty, not shortened.
  EXPECT_EQ(view.part(9, 2).size, 0u);
}

TEST(ByteView, ACountedStringWhoseLengthRunsPastTheEndIsNotThere) {
  std::string out;
  EXPECT_TRUE(ByteView(kImage).counted(0, out));
  EXPECT_EQ(out, "abc");
  EXPECT_FALSE(ByteView(std::string_view(kImage).substr(0, 3)).counted(0, out));
  // The explicit size keeps the zero byte. A count of 0 is a present, empty string and must
  // replace the "abc" left in out.
  EXPECT_TRUE(ByteView(std::string_view("\0", 1)).counted(0, out));
  EXPECT_EQ(out, "");
}

TEST(ByteView, TheCursorStopsAtTheFirstDamageAndSaysWhere) {
  ByteCursor cursor{ByteView(kImage)};
  std::string s;
  std::uint16_t w = 0;
  std::int32_t l = 0;
  EXPECT_TRUE(cursor.counted(s, "name"));
  EXPECT_TRUE(cursor.word(w, "flags"));
  EXPECT_FALSE(cursor.counted(s, "alias"));  // 0xFF bytes claimed, 3 left
  // Damage puts the cursor at its end, although the bytes from 6 on were not taken.
  EXPECT_TRUE(cursor.atEnd());
  EXPECT_FALSE(cursor.longInt(l, "count"));  // nothing after damage is read
  EXPECT_EQ(cursor.result.status, ParseStatus::Truncated);
  EXPECT_EQ(cursor.result.offset, 6);
  EXPECT_EQ(describe(cursor.result), "truncated at byte 6 (alias)");
  EXPECT_EQ(describe(ParseResult{}), "ok");
}

TEST(OptionsImage, AShortenedImageSaysWhichFieldItLacks) {
  struct Case {
    std::string image;
    ParseStatus status;
    std::int64_t offset;
    std::string field;
  } cases[] = {
      {"", ParseStatus::Truncated, 0, "work directory"},
      {std::string("\x02" "C:", 3), ParseStatus::Truncated, 3, "ZIP decompressor"},
      {std::string("\x09" "C:", 3), ParseStatus::Truncated, 1, "work directory"},
  };
  for (const Case& c : cases) {
    // In the last row a count of 9 has two bytes behind it, and the offset expected is 1, just
    // past the count byte.
    const ParseResult result = parseOptions(ByteView(c.image));
    EXPECT_EQ(result.status, c.status) << c.field;
    EXPECT_EQ(result.offset, c.offset) << c.field;
    EXPECT_EQ(std::string(result.field), c.field);
  }
  std::string whole;
  // Each field is one counted "x", except the palette, which is given as empty with a count of 0.
  for (int f = 1; f <= kOptionFieldCount; ++f) whole += f == kPaletteField ? std::string(1, '\0') : "\x01x";
  EXPECT_TRUE(parseOptions(ByteView(whole)).ok());
  // Later tests must not start from the values parsed here.
  resetOptions();
  resetDirectories();
}
