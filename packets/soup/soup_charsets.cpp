#include "packets/soup/soup_charsets.h"

#include <algorithm>
#include <cstdint>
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

// ---- Transfer encodings ------------------------------------------------------

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Bytes of base64 text: what is not of its alphabet is passed over, the
// first "=" ends it, and a last group of fewer than two digits gives nothing.
std::string base64Bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int v = base64Value(c);
    if (v < 0) continue;
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16 & 0xFF);
      out += static_cast<char>(bits >> 8 & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count == 2) out += static_cast<char>(bits >> 4 & 0xFF);
  if (count == 3) {
    out += static_cast<char>(bits >> 10 & 0xFF);
    out += static_cast<char>(bits >> 2 & 0xFF);
  }
  return out;
}

// One line of quoted-printable text: "=" and two hex digits is that byte,
// any other "=" stays as it is. softBreak tells whether the line ended in
// "=" (blanks after it allowed), which joins it to the next.
std::string quotedPrintableLine(std::string_view line, bool& softBreak) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  softBreak = !line.empty() && line.back() == '=';
  if (softBreak) line.remove_suffix(1);
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const int high = line[i] == '=' && i + 2 < line.size() ? hexValue(line[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(line[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high << 4 | low);
      i += 2;
    } else {
      out += line[i];
    }
  }
  return out;
}

// A single-part text body sent as base64 or quoted-printable becomes its
// bytes, in place: the header lines stay as they came. Multipart bodies and
// other types stay as they stand.
void decodeTransferEncoding(const std::vector<Field>& fields) {
  const std::string encoding = upperText(trimBlanks(headerValue(fields, "CONTENT-TRANSFER-ENCODING")));
  const bool base64 = encoding == "BASE64";
  if (!base64 && encoding != "QUOTED-PRINTABLE") return;
  const std::string type = upperText(trimBlanks(headerValue(fields, "CONTENT-TYPE")));
  if (!type.empty() && type.compare(0, 5, "TEXT/") != 0) return;
  SoupReader& r = soupReader;
  std::size_t blank = 0;
  while (blank < r.lines.size() && r.lines[blank].length != 0) ++blank;
  if (blank == r.lines.size()) return;
  // The message again as the packet's lines were, the body decoded.
  std::string bytes;
  for (std::size_t i = 0; i <= blank; ++i) {
    bytes.append(r.text, static_cast<std::size_t>(r.lines[i].offset), static_cast<std::size_t>(r.lines[i].length));
    bytes += '\n';
  }
  const auto bodyAt = static_cast<std::size_t>(r.lines[blank].offset + 1);
  const std::string_view body = std::string_view(r.text).substr(std::min(bodyAt, r.text.size()));
  if (base64) {
    bytes += base64Bytes(body);
  } else {
    std::size_t at = 0;
    while (at < body.size()) {
      const std::size_t cr = body.find('\r', at);
      const std::size_t end = cr == std::string_view::npos ? body.size() : cr;
      bool softBreak = false;
      bytes += quotedPrintableLine(body.substr(at, end - at), softBreak);
      if (!softBreak && cr != std::string_view::npos) bytes += '\n';
      at = end + 1;
    }
  }
  takeSoupMessage(bytes);
}

// ---- Encoded words in header values -------------------------------------------

// "=?charset?B?text?=" or "=?charset?Q?text?=" at `at`: its bytes in code
// page 437 and where it ends; false when it is not one this program reads.
bool encodedWordAt(std::string_view value, std::size_t at, std::string& out, std::size_t& end) {
  if (value.compare(at, 2, "=?") != 0) return false;
  const std::size_t q1 = value.find('?', at + 2);
  if (q1 == std::string_view::npos || q1 + 2 >= value.size() || value[q1 + 2] != '?') return false;
  const std::size_t close = value.find("?=", q1 + 3);
  if (close == std::string_view::npos) return false;
  std::string_view label = value.substr(at + 2, q1 - at - 2);
  // A language after "*" (RFC 2231) says nothing of the bytes.
  label = label.substr(0, label.find('*'));
  platform::Charset charset = platform::Charset::Cp437;
  if (!platform::charsetOfLabel(label, charset)) return false;
  const char kind = value[q1 + 1];
  const std::string_view text = value.substr(q1 + 3, close - q1 - 3);
  if (text.find_first_of(" \t") != std::string_view::npos) return false;
  std::string bytes;
  if (kind == 'B' || kind == 'b') {
    bytes = base64Bytes(text);
  } else if (kind == 'Q' || kind == 'q') {
    std::string underscored(text);
    std::replace(underscored.begin(), underscored.end(), '_', ' ');
    bool softBreak = false;
    bytes = quotedPrintableLine(underscored, softBreak);
    if (softBreak) bytes += '=';
  } else {
    return false;
  }
  // A control byte from a header word would pass for a kludge or a line end.
  for (char& c : bytes) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  out = platform::toCp437(bytes, charset);
  end = close + 2;
  return true;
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
  const std::vector<Field> fields = articleHeaders();
  decodeTransferEncoding(fields);
  const std::string label = charsetParameter(headerValue(fields, "CONTENT-TYPE"));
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

std::string decodedHeaderWords(const std::string& value) {
  std::string out;
  std::size_t at = 0, pendingBlanks = std::string::npos;  // blanks after a word, kept unless a word follows
  while (at < value.size()) {
    std::string word;
    std::size_t end = 0;
    if (value[at] == '=' && encodedWordAt(value, at, word, end)) {
      // Blanks between two encoded words are not part of the text.
      if (pendingBlanks != std::string::npos) out.resize(pendingBlanks);
      out += word;
      at = end;
      std::size_t next = at;
      while (next < value.size() && (value[next] == ' ' || value[next] == '\t')) ++next;
      pendingBlanks = out.size();
      out.append(value, at, next - at);
      at = next;
      continue;
    }
    pendingBlanks = std::string::npos;
    out += value[at++];
  }
  return out;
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
