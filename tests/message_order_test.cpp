// The message list's order as it has always been: the sort as it was first
// written (each comparison upper-casing both subjects, the threads named by
// a sort of every subject, the Shell sort over those keys) against the
// order of loadArea and of Find's few results, over many generated areas:
// subjects in case variants, cut to each other's beginnings, empty, with the
// upper half of code page 437, and messages alike in thread, date and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string_view>

#include "packets/systems.h"
#include "reading/message_base.h"
#include "reading/message_order.h"
#include "reading/shell_sort.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// ---- The sort as it was ------------------------------------------------------

struct FirstKey {
  std::int32_t record = 0;
  std::int32_t subject = 0;
  std::uint8_t subjectLength = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

FirstKey firstKeyOf(const ByteView& image, std::int32_t record) {
  FirstKey key;
  key.record = record;
  image.word(record + kMessageDateOffset, key.date);
  image.word(record + kMessageTimeOffset, key.time);
  std::int32_t length = 0;
  image.longInt(record, length);
  const ByteView view = image.part(record, length);
  std::int64_t at = kMessageStringsOffset;
  std::uint8_t n = 0;
  for (int skip = 0; skip < 2 && view.byte(at, n); ++skip) at += 1 + n;
  if (view.byte(at, n)) {
    key.subject = static_cast<std::int32_t>(record + at + 1);
    key.subjectLength = static_cast<std::uint8_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(view.size) - at - 1, 0, n));
  }
  return key;
}

bool beginsWithFolded(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && compareFolded(text.substr(0, start.size()), start) == 0;
}

std::vector<std::int32_t> firstSort(ByteView image, const std::vector<std::int32_t>& records) {
  std::vector<FirstKey> keys;
  for (std::int32_t record : records) keys.push_back(firstKeyOf(image, record));
  const auto subject = [&image](const FirstKey& k) {
    return std::string_view(reinterpret_cast<const char*>(image.data) + k.subject, k.subjectLength);
  };
  std::vector<FirstKey*> byName;
  for (FirstKey& key : keys) byName.push_back(&key);
  std::sort(byName.begin(), byName.end(),
            [&](const FirstKey* a, const FirstKey* b) { return compareFolded(subject(*a), subject(*b)) < 0; });
  std::string_view thread;
  std::int32_t threadAt = 0;
  for (FirstKey* key : byName) {
    const std::string_view own = subject(*key);
    if (thread.empty() || !beginsWithFolded(own, thread)) {
      thread = own;
      threadAt = key->subject;
    }
    key->subject = threadAt;
    key->subjectLength = static_cast<std::uint8_t>(thread.size());
  }
  shellSort(keys, [&subject](const FirstKey& a, const FirstKey& b) {
    const int byThread = compareFolded(subject(a), subject(b));
    if (byThread != 0) return byThread > 0;
    if (a.date != b.date) return a.date > b.date;
    return a.time > b.time;
  });
  std::vector<std::int32_t> order;
  for (const FirstKey& key : keys) order.push_back(key.record);
  return order;
}

// ---- Generated areas -----------------------------------------------------------

struct Area {
  std::string image;
  std::vector<std::int32_t> records;  // in file order
};

// count messages; subjects from a few stems in case variants, some cut to
// the beginning of others, some empty, some with bytes 192-254; few dates
// and times, so many messages are alike in all three.
Area generatedArea(std::mt19937& random, int count) {
  static const std::vector<std::string> stems = {
      "Plan", "Plans", "Planet", "pla", "Meeting about the new board", "Meeting about the new",
      "Re: Modem", "RE: MODEM", "re: modem settings", "", "\xE1rger", "\xC1RGER", "\xC1rger und mehr", "x", "X", "xy",
      "Zebra", "zebra crossing", "\xFF", "\xFE", "\xDE"};
  Area area;
  for (int i = 0; i < count; ++i) {
    std::string subject = stems[random() % stems.size()];
    if (random() % 4 == 0) subject += " " + std::to_string(random() % 7);
    if (random() % 3 == 0) {
      for (char& c : subject) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const auto date = static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : random() % 5 * 512 + random() % 2 * 32 + 1);
    const auto time = static_cast<std::uint16_t>(random() % 2 ? 0 : random() % 3);
    area.records.push_back(static_cast<std::int32_t>(area.image.size()));
    area.image += messageImage("All", "Writer " + std::to_string(i), subject, "text " + std::to_string(i) + "\r", 0, date, time);
  }
  return area;
}

std::vector<std::int32_t> ordered(const Area& area) {
  std::vector<std::int32_t> records = area.records;
  orderMessages(ByteView(area.image), records);
  return records;
}

}  // namespace

TEST(MessageOrder, TheListsOrderIsTheFirstSortsOverManyGeneratedAreas) {
  std::mt19937 random(27);
  for (int round = 0; round < 300; ++round) {
    const int count = round < 200 ? static_cast<int>(random() % 80) : static_cast<int>(random() % 3000);
    const Area area = generatedArea(random, count);
    ASSERT_EQ(ordered(area), firstSort(ByteView(area.image), area.records)) << "round " << round << ", " << count;
  }
}

TEST(MessageOrder, SomeMessagesStandAsTheyStandInTheWholeList) {
  std::mt19937 random(2027);
  for (int round = 0; round < 300; ++round) {
    const int count = 1 + static_cast<int>(random() % 600);
    Area area = generatedArea(random, count);
    // Most rounds with dates and times of their own, so the few messages
    // are ordered by their keys alone; the others with ties.
    if (round % 3 != 0) {
      std::string image;
      std::vector<std::int32_t> records;
      for (int i = 0; i < count; ++i) {
        MessageHeader h;
        readMessageRecord(ByteView(area.image), area.records[static_cast<std::size_t>(i)], h);
        records.push_back(static_cast<std::int32_t>(image.size()));
        image += messageImage(h.toName, h.fromName, h.subject, h.text, 0, static_cast<std::uint16_t>(i / 60 + 1),
                              static_cast<std::uint16_t>(i % 60));
      }
      area = {image, records};
    }
    const std::vector<std::int32_t> whole = firstSort(ByteView(area.image), area.records);
    // A share of the messages: one in a hundred up to all of them.
    const std::uint32_t share = 1 + random() % (round % 2 ? 10 : 100);
    std::vector<std::int32_t> some;
    for (std::int32_t record : area.records) {
      if (random() % share == 0) some.push_back(record);
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t record : whole) {
      if (std::find(some.begin(), some.end(), record) != some.end()) expected.push_back(record);
    }
    orderSomeMessages(ByteView(area.image), area.records, some);
    ASSERT_EQ(some, expected) << "round " << round << ", " << count << " messages";
  }
}

class MessageOrderLoaded : public MessageBaseTest {};

TEST_F(MessageOrderLoaded, LoadAreaListsTheMessagesInTheFirstSortsOrder) {
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    const int count = 1 + static_cast<int>(random() % 2000);
    const Area area = generatedArea(random, count);
    write(work("SYSTEM.DAT"), headerImage(0, 0, 0, {"TEST"}) + areaImage("Main", 0, count));
    write(work("0.DAT"), area.image);
    loadSystem(AreasWithMessages);
    messageBase.currentArea = 0;
    loadArea();
    ASSERT_EQ(messageBase.messageList, firstSort(ByteView(area.image), area.records)) << "round " << round;
  }
}
