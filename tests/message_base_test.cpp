// The message base over SYSTEM.DAT and area files: sort orders against the
// sort as the format's users have always seen it, the find operations,
// inserting areas, retrieval marks, start-up positions and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "packets/systems.h"
#include "reading/message_base.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Folds a to z and the bytes 224 to 254 by taking off 32, so 0xE0 becomes 0xC0 and "\xE0x" equals
// "\xC0X"; byte 255 stays as it is. The tests use it to predict the order and the threads without
// calling the code they check.
std::string upper(std::string s) {
  for (char& c : s) {
    // Where char is signed, bytes from 128 up are negative and would miss the second range, hence
    // the cast.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 224 && u <= 254)) c = static_cast<char>(u - 32);
  }
  return s;
}

// The sort written out step by step: gap n div 2 down to 1; for i from 1 to
// n - gap, j from i: while the entry at j - 1 is greater than the one at
// j - 1 + gap, swap them and step j back by gap, as long as j >= 1.
template <typename T, typename Greater>
std::vector<T> referenceSort(std::vector<T> v, Greater greater) {
  // Signed on purpose: j below can step past zero, as from 1 to -1 with gap 2, and the inner loop
  // ends on j >= 1.
  const int n = static_cast<int>(v.size());
  int gap = n / 2;
  while (gap > 0) {
    for (int i = 1; i <= n - gap; ++i) {
      int j = i;
      do {
        // Equal entries stop the inner loop, so they are not swapped with each other, yet the sort
        // is not stable. With {b1, b2, a, c} gap 2 swaps b1 and a, giving a, b2, b1, c, and gap 1
        // leaves that alone. A stable sort could therefore not stand in for this reference.
        if (!greater(v[j - 1], v[j - 1 + gap])) break;
        std::swap(v[j - 1], v[j - 1 + gap]);
        j -= gap;
      } while (j >= 1);
    }
    gap /= 2;
  }
  return v;
}

// Begins the SYSTEM.DAT files built here. Its first four bytes are the header's own length, which
// the damage cases replace by putting another le32 before kHeader.substr(4).
const std::string kHeader = headerImage(0, 0, 0, {"TEST"});

// Day in the low 5 bits, month in the next 4, years since 1980 above them, so comparing two values
// as numbers compares the dates. 31 Dec 1999 gives 19 * 512 + 12 * 32 + 31 = 10143, or 0x279F.
std::uint16_t packedDate(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) * 512 + month * 32 + day);
}

// The tag travels in the from-name field and tells apart messages that are alike in subject, date
// and time, so the order of ties can be checked too.
struct Message {
  std::string subject;
  std::uint16_t date, time;
  std::string tag;
};

// A message's thread worked out the long way: the shortest non-empty
// subject of the area that its subject begins with, case ignored.
std::string threadOf(const Message& m, const std::vector<Message>& all) {
  // Starting from the message's own subject makes it a thread of its own when nothing shorter
  // begins it, and also covers an empty subject.
  std::string thread = upper(m.subject);
  for (const Message& other : all) {
    const std::string o = upper(other.subject);
    // Each subject begins with the empty string, so without the first test one empty subject would
    // pull the whole area into a single thread. Taking only shorter names makes the result
    // independent of file order: "Planet" beside "Plan" and "Pla" ends as "PLA".
    if (!o.empty() && o.size() < thread.size() && upper(m.subject).starts_with(o)) thread = o;
  }
  return thread;
}

// The helpers go through real files and the global messageBase, so each call replaces the packet
// that an earlier one loaded.
class MessageBaseOps : public MessageBaseTest {
 protected:
  // Loads file as the area file of the one area, which claims count
  // messages; gives one field of each message in list order.
  std::vector<std::string> loadedField(const std::string& file, std::int32_t count,
                                       std::string MessageHeader::*field) const {
    // The area gets number 0 because its messages go into 0.DAT, the file named after the area
    // number.
    write(work("SYSTEM.DAT"), kHeader + areaImage("Main", 0, count));
    write(work("0.DAT"), file);
    loadSystem(AreasWithMessages);
    // loadArea takes no argument and reads the area at currentArea, so the system file must be
    // loaded and the position set before it.
    messageBase.currentArea = 0;
    loadArea();
    std::vector<std::string> shown;
    MessageHeader h;
    // messageAt returns false past the end of the list, so the result shows how many messages were
    // kept as well as their order.
    for (std::int32_t i = 0; messageAt(i, h); ++i) shown.push_back(h.*field);
    return shown;
  }
  // The messages as the area's file; their tags in list order.
  std::vector<std::string> sortedTags(const std::vector<Message>& messages) const {
    std::string areaFile;
    for (const Message& m : messages) areaFile += messageImage("", m.tag, m.subject, "", 0, m.date, m.time);
    return loadedField(areaFile, static_cast<std::int32_t>(messages.size()), &MessageHeader::fromName);
  }
};

}  // namespace

// Many of the names are equal once folded, and each area's number records where it started, so a
// wrong order among equal names shows up. The fixed seed makes a failing round repeatable.
TEST_F(MessageBaseOps, SortAreasGivesTheShellSortsOrderCaseIgnoredEqualNamesNeverSwapped) {
  std::mt19937 random(7);
  const std::vector<std::string> names = {"a", "A", "b", "B", "ab", "AB", "aB", "abc", "\xE0x", "\xC0X", "", "z"};
  for (int round = 0; round < 30; ++round) {
    std::vector<std::pair<std::string, std::int32_t>> areas;
    const int n = 1 + static_cast<int>(random() % 40);
    std::string file = kHeader;
    for (int i = 0; i < n; ++i) {
      areas.emplace_back(names[random() % names.size()], i);
      file += areaImage(areas.back().first, i, 0);
    }
    write(work("SYSTEM.DAT"), file);
    // These areas claim no messages but must still be listed, so AllAreas is used rather than the
    // filter of loadedField.
    loadSystem(AllAreas);
    ASSERT_TRUE(sortAreas());
    const auto expected = referenceSort(areas, [](const auto& a, const auto& b) { return upper(a.first) > upper(b.first); });
    std::string expectedFile = kHeader;
    for (const auto& [name, number] : expected) expectedFile += areaImage(name, number, 0);
    // Comparing the whole file shows that sortAreas moved complete records and left the header
    // untouched; the walk below then checks that the list in memory agrees with the disk.
    ASSERT_EQ(read(work("SYSTEM.DAT")), expectedFile) << "round " << round;
    std::vector<std::int32_t> numbers;
    AreaRecord r;
    for (std::int32_t i = 0; areaAt(i, r); ++i) numbers.push_back(r.areaNumber);
    ASSERT_EQ(numbers.size(), expected.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], expected[i].second);
  }
}

TEST_F(MessageBaseOps, SortMessagesGroupsSubjectsCaseBlindThenOrdersByDateAndTimeAsNumbers) {
  // Raw bytes, low byte first, would put 1 Jan 2000 (0x2821) before
  // 31 Dec 1999 (0x279F) only by luck; 2 Feb 1999 (0x2642) before 1 Mar 1998.
  const std::vector<Message> fixed = {
      {"Re: Plans", packedDate(2000, 1, 1), 0, "2000-01-01"},
      {"re: plans", packedDate(1999, 12, 31), 23 * 64 + 59, "1999-12-31 23:59"},
      {"RE: PLANS", packedDate(1999, 12, 31), 8 * 64, "1999-12-31 08:00"},
      {"Re: Plans", packedDate(1998, 3, 1), 0, "1998-03-01"},
      {"Re: Plans", packedDate(1999, 2, 2), 0, "1999-02-02"},
      {"Another", packedDate(2010, 1, 1), 0, "another"},
  };
  std::mt19937 random(11);
  // The last literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  const std::vector<std::string> subjects = {"x", "X", "xy", "xz", "xY", "Y", "", "\xE1", "\xC1", "\xC1" "b"};
  for (int round = 0; round < 30; ++round) {
    std::vector<Message> messages = fixed;
    if (round > 0) {
      messages.clear();
      // From 0 to 59 messages, so an area file without a single record is sorted too.
      const int n = static_cast<int>(random() % 60);
      for (int i = 0; i < n; ++i) {
        // Four dates and three times give just 12 combinations, so ties are common in the larger
        // rounds and the Shell sort's treatment of them is tested. Braced initialisers are
        // evaluated left to right, which keeps the random sequence the same everywhere.
        messages.push_back({subjects[random() % subjects.size()], static_cast<std::uint16_t>(random() % 4 * 300),
                            static_cast<std::uint16_t>(random() % 3), std::to_string(i)});
      }
    }
    const std::vector<std::string> shown = sortedTags(messages);
    // The thread decides first, then the date, then the time; messages equal in all three count as
    // not greater. Threads are looked up in the unsorted messages, since referenceSort works on
    // its own copy.
    const auto expected = referenceSort(messages, [&messages](const Message& a, const Message& b) {
      const std::string threadA = threadOf(a, messages), threadB = threadOf(b, messages);
      if (threadA != threadB) return threadA > threadB;
      if (a.date != b.date) return a.date > b.date;
      return a.time > b.time;
    });
    std::vector<std::string> wanted;
    for (const Message& m : expected) wanted.push_back(m.tag);
    ASSERT_EQ(shown, wanted) << "round " << round;
    if (round == 0) {
      // The first round is also spelled out by hand, so a mistake shared by the reference and the
      // real sort would still be seen. "Another" leads despite its date in 2010, because the
      // thread outranks the date.
      EXPECT_EQ(shown, (std::vector<std::string>{"another", "1998-03-01", "1999-02-02", "1999-12-31 08:00",
                                                 "1999-12-31 23:59", "2000-01-01"}));
    }
  }
}

TEST_F(MessageBaseOps, SortMessagesKeepsAThreadOfCutSubjectsTogetherInCalendarOrder) {
  const std::uint16_t d1 = packedDate(1998, 12, 3), d2 = packedDate(1998, 12, 4), d3 = packedDate(1999, 1, 2);
  const struct {
    const char* what;
    std::vector<Message> messages;  // in file order
    std::vector<std::string> shown;
  } cases[] = {
      {"a reply's subject cut to the beginning of the original's comes after it",
       {{"Meeting about the new", d2, 0, "reply"}, {"Zebra", d1, 0, "zebra"},
        {"meeting about the new", d3, 0, "second reply"}, {"Meeting about the new boa", d1, 0, "original"},
        {"Another", d3, 0, "another"}},
       {"another", "original", "reply", "second reply", "zebra"}},
      {"subjects that only share a beginning are threads of their own",
       {{"Plans", d1, 0, "plans"}, {"Planet", d2, 0, "planet"}}, {"planet", "plans"}},
      {"an empty subject is a thread of its own",
       {{"Topic", d1, 0, "topic"}, {"", d3, 0, "empty"}, {"Topic and more", d2, 0, "topic 2"}, {"", d1, 0, "empty 2"}},
       {"empty 2", "empty", "topic", "topic 2"}},
  };
  // In the first case both "Meeting about the new" replies and the longer original share the
  // shorter subject as their thread, so the dates d1, d2, d3 put the original first. In the
  // second, neither subject begins the other, and E sorts before S.
  for (const auto& c : cases) EXPECT_EQ(sortedTags(c.messages), c.shown) << c.what;
  // "Plan" begins "Plans" and "Planet", which differ: one thread all the
  // same, in calendar order whatever order the file holds them in.
  std::vector<Message> plans = {{"Plan", d2, 0, "plan"}, {"PLANS", d1, 0, "plans"}, {"Planet", d3, 0, "planet"},
                                {"plan", d3, 5, "plan again"}, {"Pla", d3, 9, "pla"}, {"Plastic", d1, 1, "plastic"}};
  // next_permutation reaches all 720 orders only when it starts from the lowest one. "Pla" begins
  // all six subjects, and no two share both date and time, so exactly one result is right for each
  // file order.
  std::sort(plans.begin(), plans.end(), [](const Message& a, const Message& b) { return a.tag < b.tag; });
  do {
    ASSERT_EQ(sortedTags(plans), (std::vector<std::string>{"plans", "plastic", "plan", "planet", "plan again", "pla"}));
  } while (std::next_permutation(plans.begin(), plans.end(), [](const Message& a, const Message& b) { return a.tag < b.tag; }));
}

TEST_F(MessageBaseOps, FindAreaByNumberFallsBackToAreaZero) {
  write(work("SYSTEM.DAT"), kHeader + areaImage("First", 5, 1) + areaImage("Zero", 0, 1) + areaImage("Seven", 7, 1));
  loadSystem(AllAreas);
  // Positions follow the file order, not the numbers. An exact match leaves currentAreaNumber at
  // the planted 99; the fallback for 42 sets it to 0 along with giving area zero's position and
  // name.
  struct Case {
    std::int32_t number;
    std::int32_t position;
    std::string name;
    std::int32_t currentNumber;
  } cases[] = {{7, 2, "Seven", 99}, {5, 0, "First", 99}, {0, 1, "Zero", 99}, {42, 1, "Zero", 0}};
  for (const Case& c : cases) {
    messageBase.currentAreaNumber = 99;
    std::int32_t position = -9;
    std::string name = "unchanged";
    findAreaByNumber(c.number, position, name);
    EXPECT_EQ(position, c.position) << c.number;
    EXPECT_EQ(name, c.name) << c.number;
    EXPECT_EQ(messageBase.currentAreaNumber, c.currentNumber) << c.number;
  }
  write(work("SYSTEM.DAT"), kHeader + areaImage("First", 5, 1));
  loadSystem(AllAreas);
  std::int32_t position = 3;
  std::string name = "unchanged";
  // With neither area 42 nor area 0 in the list, the position becomes -1 and the name is not
  // written.
  findAreaByNumber(42, position, name);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(name, "unchanged");
}

TEST_F(MessageBaseOps, FindAreaByAliasComparesCaseBlindOnlyWhatComesBeforeANul) {
  // The explicit length 13 keeps the NUL and the four bytes after it, which a plain literal would
  // lose.
  write(work("SYSTEM.DAT"), kHeader + areaImage("No alias", 3, 1, 0, std::nullopt) +
                                areaImage("Net", 0x12345, 1, 0, std::string("FIDO.NET\0junk", 13)) +
                                areaImage("Local", 9, 1, 0, std::string("LOCAL")));
  loadSystem(AllAreas);
  // The number comes back as its low 16 bits, so 0x12345 is found as 0x2345. A trailing space or a
  // mere beginning such as "FIDO" does not match, and an area's name does not count as its alias;
  // a miss sets both results to -1.
  struct Case {
    std::string alias;
    std::int32_t number, position;
  } cases[] = {{"fido.net", 0x2345, 1},
               {std::string("FIDO.NET\0other", 14), 0x2345, 1},
               {"local", 9, 2},
               {"LOCAL ", -1, -1},
               {"No alias", -1, -1},
               {"FIDO", -1, -1}};
  for (const Case& c : cases) {
    std::int32_t number = 0, position = 0;
    findAreaByAlias(c.alias, number, position);
    EXPECT_EQ(number, c.number) << c.alias;
    EXPECT_EQ(position, c.position) << c.alias;
  }
}

TEST_F(MessageBaseOps, InsertAreaKeepsNameOrderAndLeavesAnExistingNameAlone) {
  write(work("SYSTEM.DAT"), kHeader + areaImage("alt.b", 0, 4) + areaImage("comp.x", 1, 0));
  loadSystem(AllAreas);
  // Planted outside the list, so the next check proves that insertArea moved currentArea to the
  // new entry.
  messageBase.currentArea = 5;
  // The name is trimmed and placed case-blind: "Alt.C" falls between "alt.b" and "comp.x", at
  // position 1.
  ASSERT_TRUE(insertArea("  Alt.C  ", 2, AreaMail));
  EXPECT_EQ(messageBase.currentArea, 1);
  ASSERT_TRUE(insertArea("zz", 3, 0));
  EXPECT_EQ(messageBase.currentArea, 3);
  ASSERT_TRUE(insertArea("A", 4, 0));
  EXPECT_EQ(messageBase.currentArea, 0);
  // An existing name still counts as success, but the record keeps its number 1 instead of taking
  // 5, as the file comparison below confirms.
  ASSERT_TRUE(insertArea("comp.x", 5, 0));
  EXPECT_EQ(messageBase.currentArea, 0);  // unchanged
  const std::string expected = kHeader + areaImage("A", 4, 0, 0, std::nullopt) + areaImage("alt.b", 0, 4) +
                               areaImage("Alt.C", 2, 0, AreaMail, std::nullopt) + areaImage("comp.x", 1, 0) +
                               areaImage("zz", 3, 0, 0, std::nullopt);
  EXPECT_EQ(read(work("SYSTEM.DAT")), expected);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"A", "alt.b", "Alt.C", "comp.x", "zz"}));
}

TEST_F(MessageBaseOps, FindReplyAreaCreatesNewAreasAndTakesTheMailAreaForAnEmptyName) {
  write(work("SYSTEM.DAT"), kHeader + areaImage("mail", 0, 1, AreaMail, std::nullopt) +
                                areaImage("news.a", 1, 1, 0, std::nullopt));
  loadSystem(AllAreas);
  std::string name = "NEWS.A";
  std::int32_t position = -5;
  findReplyArea(name, 'u', position);
  EXPECT_EQ(position, 1);
  // An empty name selects the mail area, and that area's name is written back into the caller's
  // variable.
  name = "";
  findReplyArea(name, 'u', position);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(name, "mail");
  name = "me@example.org";
  // The new area sorts between "mail" and "news.a", which moves "news.a" to position 2. Numbers 0
  // and 1 are taken, so it gets 2, and the 'M' gives it the mail flag.
  findReplyArea(name, 'M', position);
  EXPECT_EQ(position, 1);
  AreaRecord r;
  ASSERT_TRUE(areaAt(1, r));
  EXPECT_EQ(r.areaName, "me@example.org");
  EXPECT_EQ(r.areaNumber, 2);
  EXPECT_EQ(r.areaFlags, AreaMail);
}

TEST_F(MessageBaseOps, RetrievalMarksFollowTheFirstMessageAndOnlyChangedRecordsAreWritten) {
  const std::uint16_t summary = StatusTextNotInPacket;
  const std::uint16_t marked = StatusTextNotInPacket | StatusMarkedForRetrieval;
  // Subjects keep the file order after sorting.
  const std::string a = messageImage("", "", "a", "", marked);
  const std::string b = messageImage("", "", "b", "text", 0);
  const std::string c = messageImage("", "", "c", "", summary);
  const std::string d = messageImage("", "", "d", "", marked);
  write(work("SYSTEM.DAT"), kHeader + areaImage("Main", 0, 4));
  write(work("0.DAT"), a + b + c + d);
  loadSystem(AreasWithMessages);
  messageBase.currentArea = 0;
  loadArea();
  auto statuses = [&] {
    std::vector<int> out;
    MessageHeader h;
    for (std::int32_t i = 0; messageAt(i, h); ++i) out.push_back(h.status);
    return out;
  };
  // The first is marked: the whole range is unmarked; b has its text and stays.
  ASSERT_TRUE(toggleRetrievalMarks(true));
  EXPECT_EQ(statuses(), (std::vector<int>{summary, 0, summary, summary}));
  EXPECT_EQ(read(work("0.DAT")), messageImage("", "", "a", "", summary) + b + c + messageImage("", "", "d", "", summary));
  // The word at offset 6 of the system header holds the flags. The flag is set even though this
  // toggle took marks away, and the next check finds it on disk with the area record unchanged.
  EXPECT_EQ(readWord(messageBase.systemImage, 6), SystemFlagsRetrievalMarks);
  EXPECT_EQ(read(work("SYSTEM.DAT")), headerImage(0, 0, SystemFlagsRetrievalMarks, {"TEST"}) + areaImage("Main", 0, 4));

  // Only records that change are written: a planted byte in c's text area
  // survives marking a alone.
  std::string planted = read(work("0.DAT"));
  // Byte 9 is the last one before a record's strings. The copy in memory still has the old value,
  // so writing c back from memory would wipe out the Z.
  planted[a.size() + b.size() + 9] = 'Z';  // c's time word on disk only
  write(work("0.DAT"), planted);
  messageBase.currentMessage = 0;
  ASSERT_TRUE(toggleRetrievalMarks(false));
  EXPECT_EQ(statuses(), (std::vector<int>{marked, 0, summary, summary}));
  std::string expected = planted;
  // The status follows the record's four-byte length, so marking a may change just this byte of
  // the file.
  expected[4] = static_cast<char>(marked);
  EXPECT_EQ(read(work("0.DAT")), expected);

  // Not marked first: everything is marked.
  messageBase.currentMessage = 2;
  // Marks c alone. The whole-range toggle after it looks at a, the first message, not at the
  // current one; a is still marked from before, so the marks are removed.
  ASSERT_TRUE(toggleRetrievalMarks(false));
  ASSERT_TRUE(toggleRetrievalMarks(true));
  EXPECT_EQ(statuses(), (std::vector<int>{summary, 0, summary, summary}));
  ASSERT_TRUE(toggleRetrievalMarks(true));
  EXPECT_EQ(statuses(), (std::vector<int>{marked, 0, marked, marked}));
}

TEST_F(MessageBaseOps, DamagedSystemFilesEndTheWalkAndKeepTheRecordsBefore) {
  const std::string good = areaImage("One", 1, 1) + areaImage("Two", 2, 1);
  // BadLength stands for a length that cannot be right, Truncated for contents that run out. A
  // length of 10 ends just before the name's length byte, the 11th, and a length of 0 would keep
  // the walk on the same spot. In the last case the name claims 240 bytes but 3 remain: the area
  // stays listed as "abc", with Truncated reported.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> names;
    ParseStatus status;
  } cases[] = {
      {"sound", kHeader + good, {"One", "Two"}, ParseStatus::Ok},
      {"recordLength 0", kHeader + good + std::string(12, '\0') + areaImage("Three", 3, 1), {"One", "Two"},
       ParseStatus::BadLength},
      {"shorter than its fixed fields", kHeader + good + std::string("\x0A\0\x03\0\0\0\x01\0\0\0\0", 11), {"One", "Two"},
       ParseStatus::BadLength},
      {"past the end", kHeader + good + areaImage("Three", 3, 1).substr(0, 14), {"One", "Two"}, ParseStatus::Truncated},
      {"header only", kHeader, {}, ParseStatus::Ok},
      {"headerLength past the end", le32(5000) + kHeader.substr(4) + good, {}, ParseStatus::BadLength},
      {"headerLength negative", le32(-1) + kHeader.substr(4) + good, {}, ParseStatus::BadLength},
      {"headerLength inside its own fields", le32(4) + kHeader.substr(4) + good, {}, ParseStatus::BadLength},
      {"too short for a header", std::string("\x12\0", 2), {}, ParseStatus::BadLength},
      {"name claims more than the record", kHeader + good + std::string("\x0E\0\x03\0\0\0\x01\0\0\0\xF0" "abc", 14),
       {"One", "Two", "abc"}, ParseStatus::Truncated},
  };
  for (const Case& c : cases) {
    write(work("SYSTEM.DAT"), c.file);
    loadSystem(AreasWithMessages);
    EXPECT_EQ(listedNames(), c.names) << c.what;
    EXPECT_EQ(messageBase.systemDamage.status, c.status) << c.what;
  }
  // Header strings that claim more than the header holds are cut at its end.
  write(work("SYSTEM.DAT"), le32(18) + std::string("\0\0\0\0", 4) + "\x02" "ID" "\xFF" "abcdef" + good);
  loadSystem(AllAreas);
  // The header is 4 + 4 + 3 + 7 = 18 bytes long. The second string claims 255 bytes and gets the
  // six that are left, so nothing remains for the location, and the area records still start at
  // byte 18.
  EXPECT_EQ(systemRecord.packetId, "ID");
  EXPECT_EQ(systemRecord.systemName, "abcdef");
  EXPECT_EQ(systemRecord.location, "");
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(MessageBaseOps, DamagedAreaFilesEndTheWalkAndKeepTheMessagesBefore) {
  const std::string one = messageImage("to", "from", "one", "text\r");
  const std::string two = messageImage("", "", "two", "");
  // Lengths here are four signed bytes. A record needs at least 13: ten before the strings and a
  // length byte for each of the three, so 12 is refused. Two leftover bytes cannot even hold a
  // length, which counts as Truncated.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> subjects;
    ParseStatus status;
  } cases[] = {
      {"sound", one + two, {"one", "two"}, ParseStatus::Ok},
      {"recordLength 0", one + le32(0) + two, {"one"}, ParseStatus::BadLength},
      {"recordLength negative", one + le32(-20) + two, {"one"}, ParseStatus::BadLength},
      {"shorter than its fixed fields", one + le32(12) + std::string(8, '\0') + two, {"one"}, ParseStatus::BadLength},
      {"past the end", one + two.substr(0, two.size() - 1), {"one"}, ParseStatus::Truncated},
      {"a cut length", one + std::string("\x20\0", 2), {"one"}, ParseStatus::Truncated},
      {"empty file", "", {}, ParseStatus::Ok},
  };
  for (const Case& c : cases) {
    // The area record claims two messages each time, yet the file alone decides how many are
    // listed: an empty file gives none and still reports Ok.
    EXPECT_EQ(loadedField(c.file, 2, &MessageHeader::subject), c.subjects) << c.what;
    EXPECT_EQ(messageBase.areaDamage.status, c.status) << c.what;
  }
  // Strings cut at the record's end; the text is then empty.
  write(work("0.DAT"), le32(16) + std::string(6, '\0') + "\x01" "a" "\x01" "b" "\xC8" "c");
  // The area is still selected from the last case, so loading it again is enough. The record's 16
  // bytes leave one for a subject that claims 200.
  loadArea();
  MessageHeader h;
  ASSERT_TRUE(messageAt(0, h));
  EXPECT_EQ(h.toName, "a");
  EXPECT_EQ(h.fromName, "b");
  EXPECT_EQ(h.subject, "c");
  EXPECT_EQ(h.text, "");
}

TEST_F(MessageBaseOps, AMissingAreaFileIsSaidAndTheAreaReadsEmpty) {
  write(work("SYSTEM.DAT"), kHeader + areaImage("Main", 0x1A, 2));
  loadSystem(AreasWithMessages);
  messageBase.currentArea = 0;
  // The box waits for its OK (the scripted start-up run shows its text).
  feed({[] {}, [] { pushKey(platform::vk::Enter, 13); }});
  // The steps must be queued first, because loadArea does not return until the box is answered.
  // Both having run shows that the box did appear.
  loadArea();
  stopFeeding();
  EXPECT_EQ(stepsRun(), 2u);
  EXPECT_EQ(closes(), 0);
  EXPECT_EQ(messageBase.messageList.size(), 0u);
  EXPECT_EQ(messageBase.currentAreaNumber, 0x1A);
}

TEST_F(MessageBaseOps, StartUpPositionsOutsideTheirListsBecomeTheFirstEntry) {
  write(work("SYSTEM.DAT"), kHeader + areaImage("A", 0, 1) + areaImage("B", 1, 2));
  write(work("0.DAT"), messageImage("", "", "a", ""));
  write(work("1.DAT"), messageImage("", "", "b", "") + messageImage("", "", "c", ""));
  // The message is judged against the list of the area finally chosen: 2 is outside B's two
  // messages, so it becomes 0 while area 1 is kept. An area outside the list falls back to 0.
  struct Case {
    std::int32_t area, message, wantArea, wantMessage;
  } cases[] = {{1, 1, 1, 1}, {1, 2, 1, 0}, {7, 0, 0, 0}, {-1, -1, 0, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    loadSystem(AreasWithMessages);
    openReadingPosition(c.area, c.message);
    EXPECT_EQ(messageBase.currentArea, c.wantArea) << c.area << "/" << c.message;
    EXPECT_EQ(messageBase.currentMessage, c.wantMessage) << c.area << "/" << c.message;
  }
  // Without a packet the kept positions stay, to be saved again.
  fs::remove(work("SYSTEM.DAT"));
  loadSystem(AreasWithMessages);
  // With no areas loaded there is nothing to check against, so 3 and 4 are stored as given instead
  // of becoming 0.
  openReadingPosition(3, 4);
  EXPECT_EQ(messageBase.currentArea, 3);
  EXPECT_EQ(messageBase.currentMessage, 4);
}
