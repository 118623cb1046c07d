/*
 * Converts between the 128-byte blocks of a QWK packet and the program's own values, in both
 * directions. On reading, parseQwkHeader cuts fixed-width fields out of a header block, noting
 * damage instead of stopping, and the caller then uses the block count to find the text and
 * qwkConference to find the area. On writing, qwkMessageBlocks builds the header and padded text
 * as one string. Text changes its line ends on the way: 0xE3 in the packet, CR in the program.
 */
#include "packets/qwk/messages_dat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/packed_date.h"
#include "screen/text.h"

namespace kestrune {

namespace {

// Low enough that one more step of value * 10 + 9 still fits in 64 bits, yet far above what any
// 32-bit number or length check accepts.
constexpr std::int64_t kValueLimit = std::int64_t{1} << 40;

// The field at offset, a view into the block, or "" (damage noted) when the
// block does not hold it.
std::string_view field(ByteView block, int offset, int size, const char* name, ParseResult& result) {
  if (!block.holds(offset, size)) {
    noteDamage(result, ParseStatus::Truncated, offset, name);
    return {};
  }
  // The view borrows the block's bytes, so it must be used or copied before the block's buffer is
  // read into again.
  return std::string_view(reinterpret_cast<const char*>(block.data) + offset, static_cast<std::size_t>(size));
}

// A text field trimmed of the blanks and NULs doors pad it with.
std::string_view paddingTrimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

void nameField(ByteView block, int offset, const char* name, ParseResult& result, std::string& out) {
  out.assign(paddingTrimmed(field(block, offset, kQwkNameSize, name, result)));
}

// HH:MM: the two characters before the colon and the two after it; no
// colon, no time.
PackedTime timeOf(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return 0;
  // "09:30" has its colon at 2 and starts the hour at 0; "9:30" has it at 1, where colon - 2 would
  // wrap around, so the hour also starts at 0.
  const std::size_t hourAt = colon < 2 ? 0 : colon - 2;
  // The field is 5 characters wide, so neither number can pass 99.
  const auto hour = static_cast<PackedTime>(std::max<std::int64_t>(fieldValue(text.substr(hourAt, colon - hourAt)), 0));
  const auto minute = static_cast<PackedTime>(std::max<std::int64_t>(fieldValue(text.substr(colon + 1, 2)), 0));
  return packTime(hour, minute);
}

// A missing byte reads as 0 with the damage noted, so the caller can go on to the other fields.
std::uint8_t byteField(ByteView block, int offset, const char* name, ParseResult& result) {
  std::uint8_t value = 0;
  if (!block.byte(offset, value)) noteDamage(result, ParseStatus::Truncated, offset, name);
  return value;
}

// Text cut or blank-padded to exactly width bytes.
std::string fitted(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::int64_t fieldValue(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  // The sign is consumed whichever it is; only a minus is remembered.
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Capping in every round, not after the loop, is what prevents overflow on a long run of
    // digits.
    value = std::min(value * 10 + (text[at] - '0'), kValueLimit);
  }
  return negative ? -value : value;
}

namespace {
// 0 stands for no number, so negative and oversized values become 0 rather than being cut to 32
// bits and naming some other message.
std::int32_t messageNumberOf(std::int64_t value) {
  return value > 0 && value <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(value) : 0;
}
}  // namespace

ParseResult parseQwkHeader(ByteView block, QwkHeader& header) {
  ParseResult result;
  const std::uint8_t status = byteField(block, kQwkStatus, "status", result);
  header.isPrivate = status == '+' || status == '*';
  nameField(block, kQwkTo, "To", result, header.toName);
  nameField(block, kQwkFrom, "From", result, header.fromName);
  header.subject.assign(paddingTrimmed(field(block, kQwkSubject, kQwkNameSize, "Subject", result)));
  cleanSubject(header.subject);
  // The date field holds no time of day; the time comes from its own field below.
  PackedTime unused = 0;
  parseDateTime(std::string(blanksTrimmed(field(block, kQwkDate, kQwkDateSize, "date", result))), header.date, unused);
  header.time = timeOf(blanksTrimmed(field(block, kQwkTime, kQwkTimeSize, "time", result)));
  header.number = messageNumberOf(fieldValue(field(block, kQwkNumber, kQwkNumberSize, "number", result)));
  header.reference =
      messageNumberOf(fieldValue(field(block, kQwkReference, kQwkReferenceSize, "reference number", result)));
  // Passed on unchecked, even when 0 or negative: the importer must test it before working out a
  // text length from it.
  header.blockCount = fieldValue(field(block, kQwkBlockCount, kQwkBlockCountSize, "block count", result));
  header.conferenceLow = byteField(block, kQwkConference, "conference number", result);
  header.conferenceHigh = byteField(block, kQwkConference + 1, "conference number", result);
  return result;
}

// Bytes 5 and 1 mean 1 * 256 + 5 = 261; if the highest area is 100, the result is 5. With a
// highest area of -1, the low byte is always taken.
std::int32_t qwkConference(const QwkHeader& header, std::int32_t highestArea) {
  const std::int32_t both = header.conferenceHigh * 256 + header.conferenceLow;
  return both > highestArea ? header.conferenceLow : both;
}

std::size_t trimmedTextLength(const std::uint8_t* text, std::size_t length, std::uint8_t lineEnd) {
  // An empty text stays at 0, and one of nothing but padding ends at 1. "Hi", a line end and two
  // blanks go from 5 to 2.
  while (length > 1) {
    const std::uint8_t last = text[length - 1];
    if (last != ' ' && last != 0 && last != lineEnd) break;
    --length;
  }
  return length;
}

// Line ends are a few bytes a line: found with memchr, not byte by byte.
void appendQwkText(std::string& record, const std::string& text) {
  // Kept as an index because the append may move the record's buffer. Conversion starts here, so
  // what the record already held is left untouched.
  const std::size_t start = record.size();
  record += text;
  char* at = record.data() + start;
  char* const end = record.data() + record.size();
  while ((at = static_cast<char*>(std::memchr(at, kQwkLineEnd, static_cast<std::size_t>(end - at))))) *at++ = '\r';
}

std::string qwkMessageBlocks(const QwkMessageFields& m) {
  std::string text = m.text;
  std::replace(text.begin(), text.end(), '\r', static_cast<char>(kQwkLineEnd));
  // Rounds up: 130 bytes take 2 blocks and are padded to 256, and the count field then says 3 with
  // the header. An empty text takes none and the count is 1.
  const std::size_t textBlocks = (text.size() + kQwkBlockSize - 1) / kQwkBlockSize;
  text.resize(textBlocks * kQwkBlockSize, ' ');
  char number[16], count[16];
  std::snprintf(number, sizeof number, "%d", m.number);
  std::snprintf(count, sizeof count, "%d", static_cast<int>(textBlocks + 1));
  // The pieces must follow in offset order at their exact widths, which add up to 128; one wrong
  // width shifts every later field and the text.
  std::string head;
  head += m.status;
  head += fitted(number, kQwkNumberSize);
  head += fitted(m.date, kQwkDateSize);
  head += fitted(m.time, kQwkTimeSize);
  head += fitted(m.toName, kQwkNameSize);
  head += fitted(m.fromName, kQwkNameSize);
  head += fitted(m.subject, kQwkNameSize);
  head += fitted("", kQwkPasswordSize);
  head += fitted("0", kQwkReferenceSize);
  head += fitted(count, kQwkBlockCountSize);
  head += static_cast<char>(0xE1);  // active
  // Low byte first, as qwkConference puts them together: 261 is written as 5, then 1.
  head += static_cast<char>(m.conference & 0xFF);
  head += static_cast<char>(m.conference >> 8);
  head += fitted("", 3);
  return head + text;
}

// Fills a whole block, since the reader starts at the first message by skipping exactly
// kQwkBlockSize bytes.
std::string qwkProducerBlock(const std::string& producer) { return fitted(producer, kQwkBlockSize); }

}  // namespace kestrune
