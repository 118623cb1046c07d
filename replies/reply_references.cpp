/*
 * Keeps a table from the checksum of a stored reply's record to the number of the message it
 * answers. Loading fills the table from the file, a lookup hashes the record again to find its
 * entry, and writing rebuilds table and file together. A caller that still needs old numbers must
 * look them up before writing, because writing clears the table first.
 */
#include "replies/reply_references.h"

#include <unordered_map>

#include "config/directories.h"
#include "platform/dosfs.h"

namespace kestrune {

namespace {

std::unordered_map<std::uint64_t, std::int32_t>& references() {
  static std::unordered_map<std::uint64_t, std::int32_t> table;
  return table;
}

std::string referencePath() { return workDirectory + kReplyReferenceFileName; }

// Starts at the last byte, the most significant: 2C 01 00 00 gives 1 * 256 + 44 = 300.
std::uint64_t little(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value * 256 + bytes[i];
  return value;
}

void appendLittle(std::string& out, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::uint64_t replyRecordChecksum(const std::string& record) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : record) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

void loadReplyReferences() {
  references().clear();
  platform::FileChannel file;
  if (!file.openInput(referencePath())) return;
  unsigned char entry[kReferenceEntrySize];
  while (file.read(entry, kReferenceEntrySize) == kReferenceEntrySize) {
    const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(little(entry + 8, 4)));
    if (number > 0) references()[little(entry, 8)] = number;
  }
  file.close();
}

std::int32_t referenceOfRecord(const std::string& record) {
  const auto it = references().find(replyRecordChecksum(record));
  return it == references().end() ? 0 : it->second;
}

bool writeReplyReferences(const std::vector<std::pair<std::string, std::int32_t>>& records) {
  references().clear();
  std::string bytes;
  for (const auto& [record, number] : records) {
    // A reply that answers nothing gets no entry; its lookup then misses and yields 0.
    if (number <= 0) continue;
    const std::uint64_t checksum = replyRecordChecksum(record);
    references()[checksum] = number;
    appendLittle(bytes, checksum, 8);
    appendLittle(bytes, static_cast<std::uint32_t>(number), 4);
  }
  // With no entries the file is removed rather than left with old ones; a negative length counts
  // as no file, which is success too.
  if (bytes.empty()) return platform::fileLength(referencePath()) < 0 || platform::removeFile(referencePath());
  platform::FileChannel file;
  if (!file.openOutput(referencePath())) return false;
  const bool written = file.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // close comes first so that it runs even after a failed write.
  return file.close() && written;
}

}  // namespace kestrune
