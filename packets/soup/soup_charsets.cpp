#include "packets/soup/soup_charsets.h"

#include <string_view>
#include <vector>

#include "packets/soup/soup_import.h"
#include "platform/charset.h"
#include "platform/cp437.h"
#include "screen/text.h"

namespace kestrune {

namespace {

constexpr std::size_t kMaxIdentifier = 255;

struct Field {
  std::string key, value;  // key upper-cased
};

// The header lines of the current message, unfolded.
std::vector<Field> articleHeaders() {
  const SoupReader& r = soupReader;
  std::vector<Field> fields;
  for (const SoupLine& entry : r.lines) {
    const std::string_view line(r.text.data() + entry.offset, static_cast<std::size_t>(entry.length));
    if (line.empty()) break;
    if ((line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
      fields.back().value += " " + std::string(blanksTrimmed(line));
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    fields.push_back({upperText(std::string(blanksTrimmed(line.substr(0, colon)))),
                      std::string(blanksTrimmed(line.substr(colon + 1)))});
  }
  return fields;
}

std::string headerValue(const std::vector<Field>& fields, const char* key) {
  for (const Field& f : fields) {
    if (f.key == key) return f.value;
  }
  return {};
}

// The charset= parameter of a Content-Type value; empty without one.
std::string charsetParameter(const std::string& contentType) {
  const std::string upper = upperText(contentType);
  const std::size_t at = upper.find("CHARSET=");
  if (at == std::string::npos) return {};
  std::string value = contentType.substr(at + 8);
  const std::size_t end = value.find_first_of("; \t");
  return value.substr(0, end);
}

// The text's lines converted one by one: a line end never falls inside a
// character, and the line index follows the new lengths.
void convertLines(platform::Charset from) {
  SoupReader& r = soupReader;
  const std::string_view old(r.text);
  std::string text;
  text.reserve(old.size());
  std::size_t at = 0;
  for (SoupLine& entry : r.lines) {
    const auto start = static_cast<std::size_t>(entry.offset), length = static_cast<std::size_t>(entry.length);
    text += platform::toCp437(old.substr(at, start - at), from);
    const std::string line = platform::toCp437(old.substr(start, length), from);
    entry.offset = static_cast<std::int32_t>(text.size());
    entry.length = static_cast<std::int32_t>(line.size());
    text += line;
    at = start + length;
  }
  text += platform::toCp437(old.substr(at), from);
  r.text = std::move(text);
}

std::string lastIdentifier(const std::string& references) {
  const std::size_t open = references.rfind('<');
  std::string id = open == std::string::npos ? references : references.substr(open);
  const std::size_t close = id.find('>');
  if (close != std::string::npos) id.resize(close + 1);
  return trimBlanks(id).substr(0, kMaxIdentifier);
}

}  // namespace

std::string convertSoupArticle() {
  SoupReader& r = soupReader;
  const std::string label = charsetParameter(headerValue(articleHeaders(), "CONTENT-TYPE"));
  platform::Charset charset = platform::Charset::Cp437;
  const bool named = !label.empty() && platform::charsetOfLabel(label, charset);
  if (named && charset == platform::Charset::Ascii && !platform::isAscii(r.text)) charset = platform::Charset::Cp437;
  if (charset == platform::Charset::Cp437) {
    // Nothing (this program can read) named: UTF-8 when it is that.
    if (platform::isAscii(r.text) || !platform::isValidUtf8(r.text)) return named || label.empty() ? std::string() : label;
    charset = platform::Charset::Utf8;
  }
  convertLines(charset);
  return platform::charsetName(charset);
}

void soupIdentifiers(std::string& messageId, std::string& inReplyTo) {
  const std::vector<Field> fields = articleHeaders();
  messageId = headerValue(fields, "MESSAGE-ID").substr(0, kMaxIdentifier);
  const std::string references = headerValue(fields, "REFERENCES");
  inReplyTo = lastIdentifier(references.empty() ? headerValue(fields, "IN-REPLY-TO") : references);
}

void declareSoupCharset(std::string& headers, std::string& body) {
  if (platform::isAscii(headers) && platform::isAscii(body)) return;
  headers = platform::cp437ToUtf8(headers) +
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";
  body = platform::cp437ToUtf8(body);
}

}  // namespace kestrune
