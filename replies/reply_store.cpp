/*
 * Holds the stored replies as one image of the reply file with the offset of each sound record,
 * and beside it the reply being worked on, whose text and line index lie in the editor's blocks.
 * Loading a reply copies its fields and text out of the image; the text functions then change the
 * bytes, and wrapReplyText rebuilds the index, which has to happen before lines are read again.
 * Saving does not patch the image: the records are gathered in recipient order, the whole file is
 * written and the image is read back from disk.
 */
#include "replies/reply_store.h"

#include <algorithm>
#include <limits>

#include "config/directories.h"
#include "core/memblock_file.h"
#include "packets/textutil.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "replies/reply_editor.h"
#include "replies/reply_references.h"
#include "screen/promptbox.h"
#include "screen/text.h"

namespace kestrune {

ReplyStore replyStore;
CurrentReply currentReply;

namespace {

// The editor's blocks must be allocated before the current reply's text or lines are touched.
MemBlock& text() { return editorBlocks.editorText; }
MemBlock& lines() { return editorBlocks.editorLines; }

void setLineStart(std::int32_t n, std::int32_t offset) { writeLong(lines(), n * 4, offset); }

// The header length of the record at offset (strings included) when the
// record is whole inside the image; 0 when it is damaged.
std::int32_t soundHeaderLength(std::int32_t offset, std::int32_t size) {
  // Compares what is left of the image instead of adding to offset, so a large offset cannot
  // overflow.
  if (offset < 0 || size - offset < kMinReplyRecordLength) return 0;
  const std::int32_t length = readLong(replyStore.data, offset + kReplyLengthOffset);
  if (length < kMinReplyRecordLength || length > size - offset) return 0;
  std::int32_t header = kReplyStringsOffset;
  for (int i = 0; i < 3; ++i) {
    // Each string is a count byte and that many characters, so "Bob" moves header on by 4. A count
    // that leads past the record's own length marks it as damaged.
    header += 1 + replyStore.data.get(offset + header);
    if (header > length) return 0;
  }
  return header;
}

// Offset of string field (0 to, 1 from, 2 subject) of record i.
std::int32_t stringOffset(std::int32_t i, int field) {
  // Relies on a record that soundHeaderLength accepted, since the counts are followed without
  // checks.
  std::int32_t at = replyStore.offsets[static_cast<std::size_t>(i)] + kReplyStringsOffset;
  for (int f = 0; f < field; ++f) at += 1 + replyStore.data.get(at);
  return at;
}

// Upper-cased comparison, a prefix being the smaller.
bool sortsAtOrAfter(const std::string& a, const std::string& b) { return upperText(a) >= upperText(b); }

// The count is a single byte, so the string must be cut to at most 255 characters beforehand.
void appendString(std::string& out, const std::string& s) {
  out += static_cast<char>(s.size());
  out += s;
}

// Keeps the low 16 bits, low byte first: 300 becomes 2C 01.
void appendWord(std::string& out, std::int32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The raw bytes, length field included, because the reference checksum covers the whole record and
// a rewrite must reproduce it exactly.
std::string storedRecord(std::int32_t i) {
  const std::int32_t at = replyStore.offsets[static_cast<std::size_t>(i)];
  const std::int32_t length = readLong(replyStore.data, at);
  const std::uint8_t* bytes = replyStore.data.span(at, length);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)) : std::string();
}

// Done before a save compares recipients, so that the name used for sorting is the one that gets
// stored.
void cutStrings() {
  for (std::string* s : {&currentReply.to, &currentReply.from, &currentReply.subject}) {
    if (s->size() > kMaxReplyString) s->resize(kMaxReplyString);
  }
}

// Where a line of the wrap ends: k bytes from p of a text of length bytes,
// byteAt(i) its byte i.
template <typename ByteAt>
std::int32_t lineTake(ByteAt byteAt, std::int32_t length, std::int32_t p) {
  const std::int32_t n = std::min(length - p, kReplyLineWidth);
  std::int32_t lastSpace = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t c = byteAt(p + i);
    // The CR belongs to the line it ends, and is accepted even as the last byte of the full width.
    if (c == '\r') return i + 1;
    // A space in the last column is not a break point, so a line without a CR stays at least one
    // byte short of the width. Were the width 10, "one two three" would break after "one two ",
    // taking 8 bytes.
    if (c == ' ' && i < kReplyLineWidth - 1) lastSpace = i + 1;
  }
  // The end of the text taken whole when it fits, so "Hi Bob" stays one line.
  if (p + n == length && n < kReplyLineWidth) return n;
  // A word too long for a line is cut at width - 1. The result is above 0 while text remains,
  // which keeps the wrap loops moving.
  return lastSpace > 0 ? lastSpace : kReplyLineWidth - 1;
}

std::int32_t lineTake(std::int32_t p) {
  return lineTake([](std::int32_t i) { return text().get(i); }, currentReply.textLength, p);
}

// The record of a reply: its fields, strings cut to their counts, and text.
std::string recordOf(const ReplyRecord& r) {
  // The first four bytes are held for the record's length, which is known only once the text has
  // been added; the loop at the end fills them in, low byte first. With the four words that
  // follow, the first string starts at byte 12.
  std::string record(4, '\0');
  appendWord(record, r.flags);
  appendWord(record, r.areaNumber);
  appendWord(record, r.date);
  appendWord(record, r.time);
  appendString(record, r.to.substr(0, kMaxReplyString));
  appendString(record, r.from.substr(0, kMaxReplyString));
  appendString(record, r.subject.substr(0, kMaxReplyString));
  record += r.text;
  const auto length = static_cast<std::uint32_t>(record.size());
  for (int b = 0; b < 4; ++b) record[static_cast<std::size_t>(b)] = static_cast<char>((length >> (8 * b)) & 0xFF);
  return record;
}

// The current reply as a record, stamped with the clock.
std::string currentRecord() {
  CurrentReply& r = currentReply;
  // The stamp goes into the current reply itself, not just into the record.
  stampNow(r.date, r.time);
  return recordOf({r.flags, r.areaNumber, r.date, r.time, r.to, r.from, r.subject, replyTextBytes(0, r.textLength), {}});
}

// Each record of the new REPLY.DAT with the number its reply answers.
using ReferencedRecords = std::vector<std::pair<std::string, std::int32_t>>;

// Rewrites REPLY.DAT of the records, in order, and REPLY.REF beside it;
// false when REPLY.DAT could not be written. REPLY.REF failing costs the
// replies only the numbers of the messages they answer once the reader
// restarts: they are stored, and the loss is said.
bool writeReplyFile(const ReferencedRecords& records) {
  std::string image;
  for (const auto& r : records) image += r.first;
  platform::FileChannel file;
  const bool written = file.openOutput(replyFilePath()) &&
                       file.write(image.data(), static_cast<std::int32_t>(image.size())) && file.close();
  // The references follow only after the reply file is written, so they do not name records that
  // never reached it.
  if (written && !writeReplyReferences(records)) {
    promptOk("The replies are saved, but not the numbers|of the messages they answer:|" + workDirectory +
             kReplyReferenceFileName);
  }
  return written;
}

// Reply n's fields and text, without its lines.
bool storedFields(std::int32_t n, ReplyRecord& out) {
  if (n < 0 || n >= replyStore.count) return false;
  const std::int32_t at = replyStore.offsets[static_cast<std::size_t>(n)];
  // Not 0 here: loadReplyStore lists only the offsets of records that passed this same check.
  const std::int32_t header = soundHeaderLength(at, replyStore.data.size());
  out.flags = readWord(replyStore.data, at + kReplyFlagsOffset);
  out.areaNumber = readWord(replyStore.data, at + kReplyAreaOffset);
  out.date = readWord(replyStore.data, at + kReplyDateOffset);
  out.time = readWord(replyStore.data, at + kReplyTimeOffset);
  out.to = getString(replyStore.data, stringOffset(n, 0));
  out.from = getString(replyStore.data, stringOffset(n, 1));
  out.subject = getString(replyStore.data, stringOffset(n, 2));
  // Whatever follows the header is text. A 300-byte record with a 40-byte header has 260 bytes of
  // it, and anything above kReplyTextSize is cut off.
  const std::int32_t length = std::clamp(readLong(replyStore.data, at) - header, 0, kReplyTextSize);
  const std::uint8_t* bytes = replyStore.data.span(at + header, length);
  out.text = bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)) : std::string();
  out.reference = referenceOfRecord(storedRecord(n));
  return true;
}

}  // namespace

void stampNow(std::int32_t& date, std::int32_t& time) {
  parseDateTime(platform::todayDate() + " " + platform::todayTime(), date, time);
}

void resetReplies() {
  freeBlock(replyStore.data);
  replyStore = ReplyStore{};
  currentReply = CurrentReply{};
}

std::string replyFilePath() { return workDirectory + kReplyFileName; }

// Empties the store first, so a file that is missing or too short leaves no replies. currentIndex
// is not touched here.
void loadReplyStore() {
  replyStore.count = 0;
  replyStore.offsets.clear();
  freeBlock(replyStore.data);
  platform::FileChannel file;
  if (!file.openInput(replyFilePath())) return;
  const std::int64_t length = file.length();
  // A file no longer than the fixed fields cannot hold a record, and offsets are 32-bit, which
  // sets the upper limit.
  if (length <= kReplyStringsOffset || length > std::numeric_limits<std::int32_t>::max()) return;
  const auto size = static_cast<std::int32_t>(length);
  allocBlock(replyStore.data, size);
  const std::int32_t read = readFileIntoBlock(file, replyStore.data, 0, size);
  loadReplyReferences();
  // Each record's length leads to the next: records of 60 and 45 bytes give offsets 0 and 60, and
  // the walk ends at 105. It stops at the first damaged record, since without a sound length the
  // start of the next is unknown.
  for (std::int32_t p = 0; p < read;) {
    if (soundHeaderLength(p, read) == 0) break;
    replyStore.offsets.push_back(p);
    p += readLong(replyStore.data, p);
  }
  replyStore.count = static_cast<std::int32_t>(replyStore.offsets.size());
}

bool loadReply(std::int32_t n) {
  ReplyRecord stored;
  if (!storedFields(n, stored)) return false;
  CurrentReply& r = currentReply;
  r.flags = stored.flags;
  r.areaNumber = stored.areaNumber;
  r.date = stored.date;
  r.time = stored.time;
  r.to = stored.to;
  r.from = stored.from;
  r.subject = stored.subject;
  r.reference = stored.reference;
  // Sets only bytes and length; the wrap after it makes the line index match them.
  setReplyText(stored.text);
  wrapReplyText();
  return true;
}

// Builds the new order in one pass. With replies to Ann, Bob and Dave, adding one to Carl passes
// Ann and Bob, puts the record before Dave and makes index 2 current. A replace also skips the old
// record, so changing Bob to Carl gives index 1. Among equal names the new reply comes first.
bool saveReplyStore(ReplySaveMode mode) {
  cutStrings();
  const std::int32_t old = replyStore.currentIndex;
  std::int32_t position = 0;
  // A delete counts as already inserted, so no record is placed and the one at old is merely left
  // out.
  bool inserted = mode == ReplyDelete;
  const std::string record = inserted ? std::string() : currentRecord();
  ReferencedRecords image;
  for (std::int32_t i = 0; i < replyStore.count; ++i) {
    if (!inserted && sortsAtOrAfter(replyTo(i), currentReply.to)) {
      image.emplace_back(record, currentReply.reference);
      inserted = true;
    }
    if (mode == ReplyAdd || i != old) {
      std::string stored = storedRecord(i);
      // Looked up before the record is moved away, and before writeReplyFile clears the reference
      // table.
      const std::int32_t reference = referenceOfRecord(stored);
      image.emplace_back(std::move(stored), reference);
      if (!inserted) ++position;
    }
  }
  if (!inserted) image.emplace_back(record, currentReply.reference);
  const bool written = writeReplyFile(image);
  // Reloaded after a failed write too, so that memory reflects what the disk holds.
  loadReplyStore();
  replyStore.currentIndex = written ? (mode == ReplyDelete ? 0 : position) : old;
  return written;
}

bool storedReply(std::int32_t n, ReplyRecord& out) {
  if (!storedFields(n, out)) return false;
  out.lines = replyLines(out.text);
  return true;
}


// Merges all the replies in memory and writes the file once. Each search sees those placed before
// it, so of two new replies to Bob the later one in the list ends up first. The current reply is
// not changed.
bool addReplies(const std::vector<ReplyRecord>& replies) {
  // Each placed as saveReplyStore(ReplyAdd) places it: before the first
  // reply whose recipient sorts at or after its own.
  struct Placed {
    std::string to, record;
    std::int32_t reference;
  };
  std::vector<Placed> image;
  for (std::int32_t i = 0; i < replyStore.count; ++i) {
    std::string stored = storedRecord(i);
    const std::int32_t reference = referenceOfRecord(stored);
    image.push_back({replyTo(i), std::move(stored), reference});
  }
  for (ReplyRecord reply : replies) {
    // Cut before the search so that sorting uses the name as stored; recordOf would cut it only
    // afterwards.
    reply.to.resize(std::min(reply.to.size(), static_cast<std::size_t>(kMaxReplyString)));
    reply.text.resize(std::min(reply.text.size(), static_cast<std::size_t>(kReplyTextSize)));
    stampNow(reply.date, reply.time);
    const auto at = std::find_if(image.begin(), image.end(),
                                 [&](const Placed& p) { return sortsAtOrAfter(p.to, reply.to); });
    image.insert(at, {reply.to, recordOf(reply), reply.reference});
  }
  ReferencedRecords records;
  for (Placed& p : image) records.emplace_back(std::move(p.record), p.reference);
  const bool written = writeReplyFile(records);
  loadReplyStore();
  return written;
}

std::string replyTo(std::int32_t i) {
  if (i < 0 || i >= replyStore.count) return {};
  return getString(replyStore.data, stringOffset(i, 0));
}

std::string replySubject(std::int32_t i) {
  if (i < 0 || i >= replyStore.count) return {};
  return getString(replyStore.data, stringOffset(i, 2));
}

void wrapReplyText(std::int32_t cursorRow) {
  CurrentReply& r = currentReply;
  r.firstRedraw = std::max(cursorRow - 1, 0);
  r.lastRedraw = cursorRow;
  r.lastLine = -1;
  setLineStart(0, 0);
  std::int32_t p = 0;
  do {
    ++r.lastLine;
    const std::int32_t q = std::min(p + lineTake(p), r.textLength);
    // A line whose start moved by one byte shows the same characters.
    const std::int32_t previous = lineStart(r.lastLine + 1);
    // previous is the entry left by the last wrap, so it has to be read before setLineStart
    // overwrites it. An end that did not move at all also sets lastRedraw.
    if (previous != q - 1 && previous != q + 1) r.lastRedraw = r.lastLine;
    setLineStart(r.lastLine + 1, q);
    p = q;
  } while (p < r.textLength && r.lastLine < kLastReplyLine);
  ++r.lastRedraw;
}

// No range check: after a wrap, n may run from 0 to lastLine + 1, whose entry is where the last
// line ends.
std::int32_t lineStart(std::int32_t n) { return readLong(lines(), n * 4); }

std::string replyLine(std::int32_t n) {
  if (n < 0 || n > currentReply.lastLine) return {};
  const std::int32_t start = lineStart(n), end = lineStart(n + 1);
  // An empty text, or an index that does not fit the text, yields an empty line rather than a
  // wrong span.
  if (end - start < 1 || end - start > kReplyLineWidth) return {};
  return replyTextBytes(start, end);
}

std::vector<std::string> replyLines(const std::string& bytes) {
  const auto length = static_cast<std::int32_t>(std::min(bytes.size(), static_cast<std::size_t>(kReplyTextSize)));
  const auto byteAt = [&](std::int32_t i) { return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]); };
  // The wrap of wrapReplyText, line for line.
  std::vector<std::string> out;
  // out.size() is one more than the index of the last line, so the <= in the loop condition stops
  // at the same line as the < in wrapReplyText.
  std::int32_t p = 0;
  do {
    const std::int32_t q = std::min(p + lineTake(byteAt, length, p), length);
    out.push_back(q - p < 1 || q - p > kReplyLineWidth ? std::string() : bytes.substr(static_cast<std::size_t>(p),
                                                                                        static_cast<std::size_t>(q - p)));
    p = q;
  } while (p < length && static_cast<std::int32_t>(out.size()) <= kLastReplyLine);
  return out;
}

// False when the wrap ran out of lines before it ran out of text.
bool wrapReachesEnd() { return lineStart(currentReply.lastLine + 1) >= currentReply.textLength; }

// CR LF and a lone LF both become one CR: "a\r\nb\nc" turns into "a\rb\rc".
std::string paragraphsOf(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r') continue;
    out += bytes[i] == '\n' ? '\r' : bytes[i];
  }
  return out;
}

namespace {

// Puts bytes in at offset (which the buffer has room for) and rewraps;
// false, with the text as it was, when the wrap no longer reaches the end.
bool tryInsert(std::int32_t offset, const std::string& bytes, std::int32_t cursorRow) {
  const auto n = static_cast<std::int32_t>(bytes.size());
  CurrentReply& r = currentReply;
  // Opens the gap before filling it. Putting "dear " at 3 in "Hi Bob" moves the 3 bytes of "Bob"
  // to 8, and the length becomes 11.
  moveBytes(text(), offset, text(), offset + n, r.textLength - offset);
  if (std::uint8_t* at = text().span(offset, n)) std::copy(bytes.begin(), bytes.end(), at);
  r.textLength += n;
  wrapReplyText(cursorRow);
  if (wrapReachesEnd()) return true;
  // Closing the gap restores the bytes, and the second wrap restores the index and lastLine.
  removeReplyText(offset, n);
  wrapReplyText(cursorRow);
  return false;
}

}  // namespace

// Returns how many bytes went in, which may be fewer than given: the block's free space limits
// them first, then the last line the wrap may use. A caller that needs all or nothing compares the
// result with the size and undoes the rest, as appendTagline does.
std::int32_t insertReplyText(std::int32_t offset, const std::string& bytes, std::int32_t cursorRow) {
  CurrentReply& r = currentReply;
  offset = std::clamp(offset, 0, r.textLength);
  std::int32_t room = std::min(static_cast<std::int32_t>(bytes.size()), text().size() - r.textLength);
  if (room <= 0) return 0;
  if (tryInsert(offset, bytes.substr(0, static_cast<std::size_t>(room)), cursorRow)) return room;
  // The longest piece that still fits, found by halving.
  std::int32_t fits = 0, fails = room;
  // fits is a length known to go in and fails one known not to, until they are neighbours. If 37
  // of 100 bytes fit, the trials are 50, 25, 37, 43, 40 and 38.
  while (fails - fits > 1) {
    const std::int32_t middle = fits + (fails - fits) / 2;
    if (tryInsert(offset, bytes.substr(0, static_cast<std::size_t>(middle)), cursorRow)) {
      // Takes the trial out again so that the next one starts from the same text. The index is
      // stale until that next tryInsert wraps.
      removeReplyText(offset, middle);
      fits = middle;
    } else {
      fails = middle;
    }
  }
  if (fits > 0) tryInsert(offset, bytes.substr(0, static_cast<std::size_t>(fits)), cursorRow);
  // The trials have upset the comparison with the old line starts. Wrapping the same text again
  // finds no end moved, which extends the redraw range past the last line.
  wrapReplyText(cursorRow);
  return fits;
}

// Cuts the text to the block's size and leaves the line index as it was; wrapReplyText has to
// follow.
void setReplyText(const std::string& bytes) {
  const auto n = static_cast<std::int32_t>(std::min(bytes.size(), static_cast<std::size_t>(text().size())));
  if (std::uint8_t* at = text().span(0, n)) std::copy(bytes.begin(), bytes.begin() + n, at);
  currentReply.textLength = n;
}

// Moves the tail down over the removed bytes: taking 3 at 0 from "Hi Bob" leaves "Bob".
// Out-of-range arguments are clamped, and rewrapping is left to the caller.
void removeReplyText(std::int32_t offset, std::int32_t count) {
  CurrentReply& r = currentReply;
  offset = std::clamp(offset, 0, r.textLength);
  count = std::clamp(count, 0, r.textLength - offset);
  moveBytes(text(), offset + count, text(), offset, r.textLength - offset - count);
  r.textLength -= count;
}

// The byte at to is not included. Clamping to against from turns a reversed range into an empty
// string.
std::string replyTextBytes(std::int32_t from, std::int32_t to) {
  from = std::clamp(from, 0, currentReply.textLength);
  to = std::clamp(to, from, currentReply.textLength);
  const std::uint8_t* bytes = text().span(from, to - from);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(to - from)) : std::string();
}

// Gives 0 outside the text, so bytes left in the block beyond textLength are not seen.
std::uint8_t replyTextByte(std::int32_t offset) {
  return offset >= 0 && offset < currentReply.textLength ? text().get(offset) : 0;
}

}  // namespace kestrune
