/*
 * Turns the text of HEADERS.DAT into a map from header offset to a message's full fields, and
 * writes one such section for a reply. The parser walks the image once, line by line: a bracketed
 * line selects the current section, and later key lines go through takeField into it. The importer
 * looks a section up by the offset at which it read the message's header, so both sides must count
 * from the start of the same file.
 */
#include "packets/qwk/headers_dat.h"

#include <algorithm>
#include <cstdio>

#include "packets/textutil.h"

namespace kestrune {

namespace {

// Tested after each digit, so the value stays far below 64-bit overflow however many digits the
// line holds.
constexpr std::int64_t kMaxSectionOffset = std::int64_t{1} << 40;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// A CR counts as padding only at the back, where a CR LF line leaves it once the LF is split off.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool sameKey(std::string_view a, std::string_view b) {
  // The sizes must be compared first: std::equal takes its length from a alone and would read past
  // a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return low(x) == low(y);
         });
}

// The offset a section line names, or -1 when it names none.
std::int64_t sectionOffset(std::string_view line) {
  line = trimmed(line);
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return -1;
  const std::string_view digits = trimmed(line.substr(1, line.size() - 2));
  if (digits.empty()) return -1;
  std::int64_t value = 0;
  for (char c : digits) {
    const int digit = hexDigitValue(c);
    if (digit < 0) return -1;
    // [80] gives 8, then 8 * 16 + 0 = 128, the block right after block 0.
    value = value * 16 + digit;
    if (value > kMaxSectionOffset) return -1;
  }
  return value;
}

bool truthful(std::string_view value) {
  return sameKey(value, "true") || sameKey(value, "yes") || sameKey(value, "on") || value == "1";
}

void takeField(HeadersSection& section, std::string_view key, std::string_view value, bool& utf8Set) {
  struct Field {
    const char* key;
    std::string HeadersSection::* value;
  };
  static constexpr Field kFields[] = {
      {"Subject", &HeadersSection::subject},     {"To", &HeadersSection::to},
      {"Sender", &HeadersSection::sender},       {"Message-ID", &HeadersSection::messageId},
      {"In-Reply-To", &HeadersSection::inReplyTo}, {"WhenWritten", &HeadersSection::whenWritten},
  };
  if (sameKey(key, "Utf8")) {
    // False is also the default of utf8, so the field cannot show whether the key was seen;
    // utf8Set carries that from line to line.
    if (!utf8Set) section.utf8 = truthful(value);
    utf8Set = true;
    return;
  }
  for (const Field& field : kFields) {
    if (!sameKey(key, field.key)) continue;
    std::string& kept = section.*field.value;
    // Empty stands for not yet set: a blank "To:" does not block a later "To: Ann", but after that
    // a third To is ignored.
    if (kept.empty()) kept.assign(value.substr(0, kMaxHeadersValue));
    return;
  }
}

}  // namespace

void parseHeadersDat(std::string_view image, HeadersDat& out) {
  out = HeadersDat{};
  HeadersSection* section = nullptr;
  bool utf8Set = false;
  for (std::size_t at = 0; at < image.size();) {
    const std::size_t lf = image.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? image.size() : lf;
    // A line past the longest value is read only as far as a value is kept.
    const std::string_view line = image.substr(at, std::min(end - at, kMaxHeadersKey + kMaxHeadersValue + 4));
    // Steps past the whole line, not just the part kept in the view; otherwise the tail of a long
    // line would be parsed as a new one.
    at = end + 1;
    if (!line.empty() && line.front() == '[') {
      const std::int64_t offset = sectionOffset(line);
      if (offset < 0) {
        // Fields below an unreadable section line are dropped until the next good one, so they
        // cannot land in the previous message's section.
        section = nullptr;
        continue;
      }
      // A section named twice goes on where the first one stood.
      section = &out.sections[offset];
      utf8Set = section->utf8;
      continue;
    }
    if (!section) continue;
    // The first of either separator splits the line, so "Subject: a=b" keeps "a=b" as its value.
    const std::size_t separator = line.find_first_of(":=");
    if (separator == std::string_view::npos || separator > kMaxHeadersKey) continue;
    const std::string_view key = trimmed(line.substr(0, separator));
    if (key.empty()) continue;
    takeField(*section, key, trimmed(line.substr(separator + 1)), utf8Set);
    if (section->utf8) out.anyUtf8 = true;
  }
}

// The pointer leads into headers.sections and lasts only while that entry does.
const HeadersSection* headersSectionAt(const HeadersDat& headers, std::int64_t offset) {
  const auto it = headers.sections.find(offset);
  return it == headers.sections.end() ? nullptr : &it->second;
}

std::string headersSectionText(std::int64_t offset, bool utf8, const std::string& whenWritten, const std::string& to,
                               const std::string& subject) {
  char name[32];
  // Offset 128 gives "[80]", the form sectionOffset reads back. Sixteen digits, brackets, LF and
  // NUL take 20 bytes at most.
  std::snprintf(name, sizeof name, "[%llx]\n", static_cast<unsigned long long>(offset));
  std::string text = name;
  text += std::string("Utf8: ") + (utf8 ? "true" : "false") + "\n";
  text += "WhenWritten: " + whenWritten + "\n";
  text += "To: " + to + "\n";
  text += "Subject: " + subject + "\n";
  return text;
}

}  // namespace kestrune
