// Mail headers of SOUP messages: addresses, Date values, the header block
// with its CR LF line ends and folded lines, and the AREAS prefixes that may
// become file names.
#include <gtest/gtest.h>

#include <string>

#include "packets/soup/soup_import.h"
#include "reading/message_base.h"

using namespace kestrune;

namespace {

// The DOS date layout: the day in the low five bits, the month above it, then the years since
// 1980. 5 January 1998 gives 18 x 512 + 32 + 5 = 9253. Nothing is checked, so the arguments must
// form a real date.
constexpr int packed(int year, int month, int day) { return (year - 1980) * 512 + month * 32 + day; }

struct Headers {
  std::string newsgroup, to, from, subject;
  PackedDate date = 0;
  PackedTime time = 0;
};

// takeSoupMessage puts the message into the shared soupReader, and parseMailHeaders works on what
// lies there, so the order matters. The state stays behind, and some tests look at soupReader
// afterwards.
Headers headersOf(const std::string& message) {
  takeSoupMessage(message);
  Headers h;
  parseMailHeaders(h.newsgroup, h.to, h.from, h.subject, h.date, h.time);
  return h;
}

}  // namespace

TEST(SoupHeaders, AddressesSplitIntoNameAndAddress) {
  // A value without an @ has no address and counts as a name, brackets or not. Brackets in the
  // wrong order are plain text, and a lone quote leaves nothing.
  const struct {
    const char* value;
    const char* name;
    const char* address;
  } cases[] = {
      {"\"Ann Author\" <ann@example.org>", "Ann Author", "ann@example.org"},
      {"  ann@example.org  ", "", "ann@example.org"},
      {"bob@example.org (Bob Builder)", "Bob Builder", "bob@example.org"},
      {"Just A Name", "Just A Name", ""},
      {"<no-at-sign>", "no-at-sign", ""},
      {"\"", "", ""},
      {"> backwards <", "> backwards <", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Both start with a leftover value, so a case that expects an empty string also shows that
    // splitAddress clears what it does not find.
    std::string name = "old", address = "old";
    splitAddress(c.value, name, address);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(address, c.address);
  }
}

TEST(SoupHeaders, DateValuesWithAndWithoutWeekday) {
  // Date and time are judged apart: 25:00 loses the time and keeps the date, and a bad month does
  // the reverse. The time is hours x 64 plus minutes, so 23:59 is 1531, and the zone does not
  // shift it. The last year is 2107 because 127 is the most that seven bits hold.
  const struct {
    const char* value;
    PackedDate date;
    PackedTime time;
  } cases[] = {
      {"Mon, 5 Jan 98 10:07:00", packed(1998, 1, 5), 10 * 64 + 7},
      {"5 Jan 98 10:07:00 GMT", packed(1998, 1, 5), 10 * 64 + 7},
      // Two-digit years from 00 on are this century's.
      {"Thu, 3 Feb 05 23:59 -0500", packed(2005, 2, 3), 23 * 64 + 59},
      {"29 Feb 2024 08:30:00 +0000", packed(2024, 2, 29), 8 * 64 + 30},
      {"Tue,   10  Dec  2024   9:05", packed(2024, 12, 10), 9 * 64 + 5},
      // The whole month name is no month; the time still counts.
      {"5 January 1998 10:07", 0, 10 * 64 + 7},
      {"32 Jan 98 10:07", 0, 10 * 64 + 7},
      {"1 Jan 1979", 0, 0},
      {"1 Jan 2108", 0, 0},
      {"1 Jan 2107", packed(2107, 1, 1), 0},
      {"1 Jan 98 25:00", packed(1998, 1, 1), 0},
      {"1 Jan 98 10:75", packed(1998, 1, 1), 0},
      {":07", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A start value of -1 is never a result, so an expected 0 must have been written by
    // parseMailDate.
    PackedDate date = -1;
    PackedTime time = -1;
    parseMailDate(c.value, date, time);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
  }
}

TEST(SoupHeaders, TheHeaderBlockGivesTheMessageFields) {
  const Headers h = headersOf(
      "From: \"Ann Author\" <ann@example.org>\n"
      "Newsgroups:  comp.misc , comp.other\n"
      "To: tess@example.com\n"
      "Subject: Re: Re: Hello\n"
      "Date: Mon, 5 Jan 98 10:07:00 GMT\n"
      "\n"
      "From: body@example.org\n");
  // The first group of the list counts, without the blanks around it.
  EXPECT_EQ(h.newsgroup, "comp.misc");
  EXPECT_EQ(h.to, "tess@example.com");
  EXPECT_EQ(h.from, "Ann Author <ann@example.org>");  // the body's From is text
  // Both reply marks are gone, not just the first.
  EXPECT_EQ(h.subject, "Hello");
  EXPECT_EQ(h.date, packed(1998, 1, 5));
  EXPECT_EQ(h.time, 10 * 64 + 7);
}

TEST(SoupHeaders, CrLfEndsTheHeaderAndFoldedLinesAreOneValue) {
  const Headers h = headersOf(
      "subject: A long\r\n"
      "\tfolded\r\n"
      "   subject  \r\n"
      "FROM: carol@example.net\r\n"
      "\r\n"
      "Subject: from the body\r\n");
  // Each fold, its line end and the blanks or tab after it, shrinks to one blank. The field names
  // are found in any case.
  EXPECT_EQ(h.subject, "A long folded subject");
  EXPECT_EQ(h.from, "carol@example.net");
  // A line end is kept as one CR, so the empty line after the header makes two in a row. Turning
  // the LFs into CRs as well would give four.
  EXPECT_EQ(soupReader.text.find("\r\r\r"), std::string::npos);
  // Fifteen letters, then the CR and the tab: the message text keeps its folds, and the joining is
  // done for the header value alone.
  EXPECT_EQ(soupReader.text.substr(0, 17), "subject: A long\r\t");
}

TEST(SoupHeaders, SenderAndReplyToFillTheAuthor) {
  // A Reply-To with an address replaces the one in From, while "nobody" has no @ and changes
  // nothing. Sender fills in what From lacks, so Dan keeps his name and gets Sam's address.
  const struct {
    const char* header;
    const char* from;
  } cases[] = {
      {"From: Carol <carol@example.net>\nReply-To: carol.reply@example.net\n", "Carol <carol.reply@example.net>"},
      {"From: Carol <carol@example.net>\nReply-To: nobody\n", "Carol <carol@example.net>"},
      {"Sender: Sam <sam@example.net>\n", "Sam <sam@example.net>"},
      {"From: Dan\nSender: sam@example.net\n", "Dan <sam@example.net>"},
      {"To: someone\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // The added line end makes the empty line that closes the header block.
    EXPECT_EQ(headersOf(std::string(c.header) + "\nbody\n").from, c.from);
  }
}

TEST(SoupHeaders, AMessageWithoutLineEndsHasNoHeader) {
  const Headers h = headersOf("From: x@example.org");
  EXPECT_EQ(h.from, "");
  // Without a line end there is no complete line, so even a well-formed From is not taken as a
  // header.
  EXPECT_TRUE(soupReader.lines.empty());
}

TEST(SoupHeaders, OnlyPlainDosNamesArePrefixes) {
  // One to eight characters, with no dot, colon, slash, backslash, wildcard or blank. A file name
  // built from such a prefix cannot lead to another directory or drive or match several files.
  const struct {
    const char* prefix;
    bool usable;
  } cases[] = {
      {"0000001", true}, {"12345678", true}, {"A", true},        {"", false},         {"123456789", false},
      {"..", false},     {"../evil", false}, {"C:EVIL", false},  {"A\\B", false},     {"NAME.TXT", false},
      {"A*", false},     {"A?", false},      {"a b", false},     {"A/B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(soupPrefixUsable(c.prefix), c.usable);
  }
}
