// MESSAGES.DAT header blocks, block counts, conference bytes and text ends,
// and the names from CONTROL.DAT that may stand for files of the packet.
#include "packets/qwk/messages_dat.h"

#include <gtest/gtest.h>

#include <string>

#include "packets/qwk/qwk_import.h"
#include "platform/clock.h"

using namespace kestrune;

namespace {

// Builds a well-formed message first and keeps only its first block, then overwrites the block
// count and the two conference bytes, so a test can place values there that the writer would not
// choose. The count is filled with blanks and cut to the field's width, which leaves the offsets
// after it unmoved.
std::string headerBlock(char status, const std::string& count, int low, int high) {
  QwkMessageFields m;
  m.status = status;
  m.date = "03-15-24";
  m.time = "21:07";
  m.toName = "Tess Reader";
  m.fromName = std::string("Ben") + '\0';
  m.subject = "Re: RE:Hello";
  std::string block = qwkMessageBlocks(m).substr(0, kQwkBlockSize);
  block.replace(kQwkBlockCount, kQwkBlockCountSize, (count + "      ").substr(0, kQwkBlockCountSize));
  block[kQwkConference] = static_cast<char>(low);
  block[kQwkConference + 1] = static_cast<char>(high);
  return block;
}

QwkHeader parsed(const std::string& block) {
  QwkHeader h;
  EXPECT_TRUE(parseQwkHeader(ByteView(block), h).ok());
  return h;
}

}  // namespace

TEST(QwkMessages, AHeaderBlockGivesItsFields) {
  const QwkHeader h = parsed(headerBlock('*', "3", 5, 0));
  EXPECT_TRUE(h.isPrivate);
  EXPECT_EQ(h.toName, "Tess Reader");
  EXPECT_EQ(h.fromName, "Ben");  // one trailing NUL goes
  EXPECT_EQ(h.subject, "Hello");
  // The date packs years since 1980, month and day: 44 * 512 + 3 * 32 + 15 = 22639. The time packs
  // hours above six bits of minutes: 21 * 64 + 7 = 1351.
  EXPECT_EQ(h.date, (2024 - 1980) * 512 + 3 * 32 + 15);  // a two-digit year of this century
  EXPECT_EQ(h.time, 21 * 64 + 7);
  EXPECT_EQ(h.blockCount, 3);
}

// Doors pad with NULs as well as blanks: none of either stays.
TEST(QwkMessages, NamesAndSubjectsLoseAllTheirPadding) {
  std::string block = headerBlock(' ', "3", 5, 0);
  block.replace(kQwkTo, kQwkNameSize, std::string("Bob") + std::string(22, '\0'));
  // The explicit length 6 keeps the NUL inside the literal: three letters, blank, NUL, blank. With
  // 19 blanks more the field is exactly 25 bytes, so the replacement shifts nothing behind it.
  block.replace(kQwkFrom, kQwkNameSize, std::string("Ann \0 ", 6) + std::string(19, ' '));
  block.replace(kQwkSubject, kQwkNameSize, std::string("\0Hi", 3) + std::string(22, '\0'));
  const QwkHeader h = parsed(block);
  EXPECT_EQ(h.toName, "Bob");
  EXPECT_EQ(h.fromName, "Ann");
  EXPECT_EQ(h.subject, "Hi");
}

TEST(QwkMessages, AShortBlockIsTruncatedAtItsFirstMissingField) {
  const std::string block = headerBlock('*', "3", 5, 0);
  QwkHeader h;
  const ParseResult cut = parseQwkHeader(ByteView(std::string_view(block).substr(0, 100)), h);
  EXPECT_EQ(cut.status, ParseStatus::Truncated);
  EXPECT_EQ(cut.offset, kQwkReference);  // read before the block count
  EXPECT_EQ(h.subject, "Hello");  // what the block holds is still read
  EXPECT_EQ(h.blockCount, 0);
}

TEST(QwkMessages, OnlyStarAndPlusArePrivate) {
  for (int c = 0; c < 256; ++c) {
    // A char may be signed, so the loop counts in an int and casts; all 256 status bytes are
    // covered.
    EXPECT_EQ(parsed(headerBlock(static_cast<char>(c), "2", 0, 0)).isPrivate, c == '*' || c == '+') << c;
  }
}

TEST(QwkMessages, BlockCountsAreReadAsTheyStand) {
  struct Case {
    std::string field;
    std::int64_t count;
  } cases[] = {
      {"2", 2},       {"    12", 12}, {"0", 0},   {"", 0},           {"abc", 0},
      {"-3", -3},     {"7x", 7},      {"+4", 4},  {"999999", 999999}, {"1 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(headerBlock(' ', c.field, 0, 0)).blockCount, c.count) << c.field;
  // A number too long for 64 bits must stop at 2^40 and not wrap round to a small or negative
  // count.
  EXPECT_EQ(fieldValue("99999999999999999999999"), std::int64_t{1} << 40);
}

TEST(QwkMessages, TheConferenceIsOneByteWhenBothPassTheHighestArea) {
  struct Case {
    int low, high, highest, conference;
  } cases[] = {
      {5, 3, 10, 5}, {5, 3, 65535, 773}, {5, 3, 773, 773}, {255, 255, 10, 255}, {0, 1, 300, 256}, {7, 0, 3, 7},
  };
  // Both bytes of {5, 3} give 5 + 3 * 256 = 773. That stands while the highest area is at least
  // 773; with a highest of 10 the low byte 5 is taken alone. {255, 255} with 10 gives 255, so the
  // low byte is not checked against the highest area again.
  for (const Case& c : cases) {
    EXPECT_EQ(qwkConference(parsed(headerBlock(' ', "2", c.low, c.high)), c.highest), c.conference)
        << c.low << " " << c.high << " " << c.highest;
  }
}

TEST(QwkMessages, TextLosesItsPaddingButNeverItsFirstByte) {
  struct Case {
    std::string text;
    std::size_t kept;
  } cases[] = {
      {"Hello\xE3  ", 5}, {"      ", 1}, {std::string("a\0\0", 3), 1}, {"\xE3\xE3", 1},
      {"Hi\xE3there", 8}, {"", 0},
  };
  // Blanks, NULs and 0xE3 line ends go from the end only, so the 0xE3 inside the eight-byte text
  // stays. A text of nothing but padding keeps one byte, and only an empty one gives 0.
  for (const Case& c : cases) {
    EXPECT_EQ(trimmedTextLength(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()), c.kept)
        << c.text;
  }
}

TEST(QwkMessages, NamesFromThePacketStayInItsDirectory) {
  struct Case {
    std::string name, pattern;
  } cases[] = {
      {"HELLO", "HELLO"},     {"  NEWS  ", "NEWS"},   {"BLT-*.*", "BLT-*.*"}, {"", ""},
      {"..", ""},             {".", ""},              {"..\\OPTIONS.DAT", ""}, {"C:OPTIONS.DAT", ""},
      {"C:\\WORK\\X", ""},    {"SYSTEMS\\X.DAT", ""}, {"../x", ""},            {"A..B", ""},
  };
  // Outer blanks are dropped and wildcards kept. A separator, a colon, a lone dot or two dots in a
  // row make the whole name empty; no part of it is salvaged.
  for (const Case& c : cases) EXPECT_EQ(packetFilePattern(c.name), c.pattern) << c.name;
}
