#include "reading/message_order.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "reading/area_file.h"
#include "reading/shell_sort.h"

namespace kestrune {

namespace {

struct MessageKey {
  std::int32_t record = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::string_view subject;  // folded, in the area's subject bytes
};

// Each record's subject, date and time, its subject folded once into
// subjects (which must not grow after).
std::vector<MessageKey> keysOf(ByteView image, const std::vector<std::int32_t>& records, std::string& subjects) {
  const auto& fold = foldTable();
  std::vector<MessageKey> keys(records.size());
  std::vector<std::pair<std::size_t, std::size_t>> spans(records.size());
  subjects.clear();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int32_t record = records[i];
    MessageKey& key = keys[i];
    key.record = record;
    image.word(record + kMessageDateOffset, key.date);
    image.word(record + kMessageTimeOffset, key.time);
    std::int32_t length = 0;
    image.longInt(record, length);
    const ByteView view = image.part(record, length);
    std::int64_t at = kMessageStringsOffset;
    std::uint8_t n = 0;
    for (int skip = 0; skip < 2 && view.byte(at, n); ++skip) at += 1 + n;
    std::size_t taken = 0;
    if (view.byte(at, n)) taken = static_cast<std::size_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(view.size) - at - 1, 0, n));
    spans[i] = {subjects.size(), taken};
    for (std::size_t c = 0; c < taken; ++c) subjects += static_cast<char>(fold[view.data[at + 1 + static_cast<std::int64_t>(c)]]);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i].subject = std::string_view(subjects).substr(spans[i].first, spans[i].second);
  return keys;
}

// Packets cut subjects (QWK at 25 characters), so a reply's subject, its
// "Re: " gone, is often the beginning of the original's. Subjects where one
// begins the other are one thread, named by the shortest of them: one name
// for each subject, since the subjects that begin it begin each other, and
// found in one pass in name order. Comparing only the common beginning
// instead would make "Plan" equal to "Plans" and to "Planet", which differ,
// and leave the order to the file's. An empty subject would begin every
// subject; it is a thread of its own.
//
// Each key's thread as its number in name order: the different subjects
// sorted once, each message then numbered by its own.
std::vector<std::uint32_t> threadNumbers(const std::vector<MessageKey>& keys) {
  std::unordered_map<std::string_view, std::uint32_t> idOf;
  idOf.reserve(keys.size());
  std::vector<std::string_view> names;
  std::vector<std::uint32_t> ids(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto [at, fresh] = idOf.try_emplace(keys[i].subject, static_cast<std::uint32_t>(names.size()));
    if (fresh) names.push_back(keys[i].subject);
    ids[i] = at->second;
  }
  std::vector<std::uint32_t> byName(names.size());
  std::iota(byName.begin(), byName.end(), 0u);
  std::sort(byName.begin(), byName.end(), [&names](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
  std::vector<std::uint32_t> threadOf(names.size());
  std::string_view thread;
  std::uint32_t number = 0;
  for (std::size_t k = 0; k < byName.size(); ++k) {
    const std::string_view own = names[byName[k]];
    if (k == 0 || thread.empty() || !own.starts_with(thread)) {
      if (k > 0) ++number;
      thread = own;
    }
    threadOf[byName[k]] = number;
  }
  std::vector<std::uint32_t> numbers(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) numbers[i] = threadOf[ids[i]];
  return numbers;
}

// The thread of a subject among the area's subjects: the shortest of them
// that begins it.
std::string_view threadOf(std::string_view subject, const std::unordered_set<std::string_view>& subjects) {
  for (std::size_t n = 1; n < subject.size(); ++n) {
    if (subjects.count(subject.substr(0, n))) return subject.substr(0, n);
  }
  return subject;
}

}  // namespace

void orderMessages(ByteView image, std::vector<std::int32_t>& records) {
  std::string subjects;
  const std::vector<MessageKey> keys = keysOf(image, records, subjects);
  const std::vector<std::uint32_t> threads = threadNumbers(keys);
  // Thread, date and time in one number compare as the three in turn.
  struct Entry {
    std::uint64_t key;
    std::int32_t record;
  };
  std::vector<Entry> entries(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    entries[i] = {static_cast<std::uint64_t>(threads[i]) << 32 | static_cast<std::uint64_t>(keys[i].date) << 16 | keys[i].time,
                  keys[i].record};
  }
  // A thread in calendar order: the original before its replies.
  shellSort(entries, [](const Entry& a, const Entry& b) { return a.key > b.key; });
  for (std::size_t i = 0; i < entries.size(); ++i) records[i] = entries[i].record;
}

namespace {

// some, taken from the whole list in its order.
void inWholeOrder(ByteView image, const std::vector<std::int32_t>& records, std::vector<std::int32_t>& some) {
  std::vector<std::int32_t> all = records;
  orderMessages(image, all);
  const std::unordered_set<std::int32_t> wanted(some.begin(), some.end());
  some.clear();
  for (std::int32_t record : all) {
    if (wanted.count(record)) some.push_back(record);
  }
}

}  // namespace

void orderSomeMessages(ByteView image, const std::vector<std::int32_t>& records, std::vector<std::int32_t>& some) {
  if (some.size() < 2) return;
  // Many of them: the whole order costs little more than theirs.
  if (some.size() * 8 > records.size()) {
    inWholeOrder(image, records, some);
    return;
  }
  std::string subjects, ownSubjects;
  const std::vector<MessageKey> all = keysOf(image, records, subjects);
  const std::unordered_set<std::string_view> names = [&all] {
    std::unordered_set<std::string_view> set;
    set.reserve(all.size());
    for (const MessageKey& key : all) set.insert(key.subject);
    return set;
  }();
  std::vector<MessageKey> keys = keysOf(image, some, ownSubjects);
  for (MessageKey& key : keys) key.subject = threadOf(key.subject, names);
  const auto before = [](const MessageKey& a, const MessageKey& b) {
    if (a.subject != b.subject) return a.subject < b.subject;
    if (a.date != b.date) return a.date < b.date;
    return a.time < b.time;
  };
  std::sort(keys.begin(), keys.end(), before);
  // Messages alike in thread, date and time stand where the whole sort
  // leaves them.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (!before(keys[i - 1], keys[i])) {
      inWholeOrder(image, records, some);
      return;
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) some[i] = keys[i].record;
}

}  // namespace kestrune
