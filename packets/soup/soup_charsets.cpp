#include "packets/soup/soup_charsets.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "packets/soup/soup_import.h"
#include "packets/textutil.h"
#include "platform/charset.h"
#include "platform/cp437.h"
#include "screen/text.h"

namespace kestrune {

namespace {

constexpr std::size_t kMaxIdentifier = 255;

struct Field {
  std::string key, value;  // key upper-cased
};

// One non-empty header line into fields: a field, or the continuation of
// the last one when it begins with a blank. False for a line that is
// neither.
bool takeHeaderLine(std::string_view line, std::vector<Field>& fields) {
  if ((line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
    fields.back().value += " " + std::string(blanksTrimmed(line));
    return true;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  fields.push_back({upperText(std::string(blanksTrimmed(line.substr(0, colon)))),
                    std::string(blanksTrimmed(line.substr(colon + 1)))});
  return true;
}

// The header lines of the current message, unfolded.
std::vector<Field> articleHeaders() {
  const SoupReader& r = soupReader;
  std::vector<Field> fields;
  for (const SoupLine& entry : r.lines) {
    const std::string_view line(r.text.data() + entry.offset, static_cast<std::size_t>(entry.length));
    if (line.empty()) break;
    takeHeaderLine(line, fields);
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
    const int high = line[i] == '=' && i + 2 < line.size() ? hexDigitValue(line[i + 1]) : -1;
    const int low = high >= 0 ? hexDigitValue(line[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high << 4 | low);
      i += 2;
    } else {
      out += line[i];
    }
  }
  return out;
}

// Quoted-printable text of LF (or CR LF) lines as its bytes.
std::string quotedPrintableBytes(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    std::string_view line = text.substr(at, (lf == std::string_view::npos ? text.size() : lf) - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool softBreak = false;
    out += quotedPrintableLine(line, softBreak);
    if (!softBreak && lf != std::string_view::npos) out += '\n';
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return out;
}

std::string transferDecoded(std::string_view body, const std::string& encoding) {
  if (encoding == "BASE64") return base64Bytes(body);
  if (encoding == "QUOTED-PRINTABLE") return quotedPrintableBytes(body);
  return std::string(body);
}

// The value of a parameter of a header value (boundary=, name=, ...),
// quotes taken off; empty without it.
std::string parameterOf(const std::string& value, std::string_view name) {
  const std::string upper = upperText(value);
  std::size_t at = 0;
  while ((at = upper.find(upperText(std::string(name)) + "=", at)) != std::string::npos) {
    const bool starts = at == 0 || upper[at - 1] == ';' || upper[at - 1] == ' ' || upper[at - 1] == '\t';
    at += name.size() + 1;
    if (!starts) continue;
    if (at < value.size() && value[at] == '"') {
      const std::size_t close = value.find('"', at + 1);
      return value.substr(at + 1, (close == std::string::npos ? value.size() : close) - at - 1);
    }
    return trimBlanks(value.substr(at, value.find(';', at) - at));
  }
  return {};
}

// A part of a message: its header fields and its body, from bytes of LF
// (or CR LF) lines.
struct Part {
  std::vector<Field> fields;
  std::string_view body;
};

Part partOf(std::string_view bytes) {
  Part part;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    std::string_view line = bytes.substr(at, (lf == std::string_view::npos ? bytes.size() : lf) - at);
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    // A part that begins with text and no header lines is all body.
    if (!takeHeaderLine(line, part.fields)) {
      part.fields.clear();
      part.body = bytes;
      return part;
    }
  }
  part.body = bytes.substr(at);
  return part;
}

// The type of a Content-Type value, upper-cased, without its parameters;
// text/plain when there is none.
std::string mediaType(const std::string& contentType) {
  const std::string type = upperText(trimBlanks(contentType.substr(0, contentType.find(';'))));
  return type.empty() ? "TEXT/PLAIN" : type;
}

// Bytes in the charset a label names, else UTF-8 when they are valid UTF-8,
// else as they stand, as code page 437. shown: the set's name, when any.
std::string cp437Text(const std::string& bytes, const std::string& label, std::string& shown) {
  platform::Charset charset = platform::Charset::Cp437;
  const bool named = !label.empty() && platform::charsetOfLabel(label, charset);
  if (named && charset == platform::Charset::Ascii && !platform::isAscii(bytes)) charset = platform::Charset::Cp437;
  if (charset == platform::Charset::Cp437 && !platform::isAscii(bytes) && platform::isValidUtf8(bytes))
    charset = platform::Charset::Utf8;
  if (charset == platform::Charset::Cp437) {
    if (shown.empty() && !named && !label.empty()) shown = label;
    return bytes;
  }
  if (shown.empty()) shown = platform::charsetName(charset);
  return platform::toCp437(bytes, charset);
}

// Multipart bodies nest this deep at most; deeper ones show as they came.
constexpr int kMaxPartDepth = 8;

// The parts between the boundary's delimiter lines; none when the body has
// no delimiter line.
std::vector<std::string_view> partsOf(std::string_view body, const std::string& boundary) {
  std::vector<std::string_view> parts;
  const std::string delimiter = "--" + boundary;
  std::size_t at = 0, partAt = std::string_view::npos;
  while (at < body.size()) {
    const std::size_t lf = body.find('\n', at);
    const std::size_t next = lf == std::string_view::npos ? body.size() : lf + 1;
    std::string_view line = body.substr(at, next - at);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.size() >= delimiter.size() && line.compare(0, delimiter.size(), delimiter) == 0) {
      const std::string_view rest = line.substr(delimiter.size());
      if (rest.empty() || rest == "--") {
        if (partAt != std::string_view::npos) parts.push_back(body.substr(partAt, at - partAt));
        if (rest == "--") return parts;
        partAt = next;
      }
    }
    at = next;
  }
  if (partAt != std::string_view::npos) parts.push_back(body.substr(partAt));
  return parts;
}

void appendPart(const Part& part, int depth, std::string& out, std::string& shown);

void appendParts(std::string_view body, const std::string& contentType, int depth, std::string& out,
                 std::string& shown) {
  const std::vector<std::string_view> parts = partsOf(body, parameterOf(contentType, "boundary"));
  if (parts.empty() || depth >= kMaxPartDepth) {
    out += cp437Text(std::string(body), "", shown);
    return;
  }
  if (mediaType(contentType) == "MULTIPART/ALTERNATIVE") {
    // One of them, the plain text when there is one.
    std::size_t chosen = 0;
    for (std::size_t i = parts.size(); i-- > 0;) {
      if (mediaType(headerValue(partOf(parts[i]).fields, "CONTENT-TYPE")) == "TEXT/PLAIN") chosen = i;
    }
    appendPart(partOf(parts[chosen]), depth + 1, out, shown);
    return;
  }
  for (const std::string_view p : parts) appendPart(partOf(p), depth + 1, out, shown);
}

void appendPart(const Part& part, int depth, std::string& out, std::string& shown) {
  const std::string contentType = headerValue(part.fields, "CONTENT-TYPE");
  const std::string type = mediaType(contentType);
  if (!out.empty() && out.back() != '\n') out += '\n';
  if (type.compare(0, 10, "MULTIPART/") == 0) {
    appendParts(part.body, contentType, depth, out, shown);
    return;
  }
  const std::string encoding = upperText(trimBlanks(headerValue(part.fields, "CONTENT-TRANSFER-ENCODING")));
  const std::string bytes = transferDecoded(part.body, encoding);
  const std::string disposition = headerValue(part.fields, "CONTENT-DISPOSITION");
  std::string name = parameterOf(disposition, "filename");
  if (name.empty()) name = parameterOf(contentType, "name");
  const bool attached = upperText(trimBlanks(disposition.substr(0, disposition.find(';')))) == "ATTACHMENT";
  if (type.compare(0, 5, "TEXT/") == 0 && !(attached && !name.empty())) {
    if (!out.empty() && out.compare(out.size() - std::min<std::size_t>(out.size(), 2), 2, "\n\n") != 0) out += '\n';
    out += cp437Text(bytes, parameterOf(contentType, "charset"), shown);
    return;
  }
  // What cannot be read here is named, never passed over unsaid.
  std::string unused;
  const std::string shownName = name.empty() ? std::string() : decodedHeaderWords(cp437Text(name, "", unused));
  out += "[Attachment not shown: " + (shownName.empty() ? std::string() : shownName + ", ") + type + ", " +
         std::to_string(bytes.size()) + " bytes]\n";
}

// The body of the current message as its bytes: a text body sent as base64
// or quoted-printable decoded; a multipart body as its text parts (the
// plain one of alternatives) in code page 437, each by its own charset, and
// a line naming each part that is not text. The header lines stay as they
// came. True when the text is code page 437 already; shown then names the
// charset of its first text part.
bool decodeMimeBody(const std::vector<Field>& fields, std::string& shown) {
  const std::string contentType = headerValue(fields, "CONTENT-TYPE");
  const std::string type = mediaType(contentType);
  const std::string encoding = upperText(trimBlanks(headerValue(fields, "CONTENT-TRANSFER-ENCODING")));
  const bool multipart = type.compare(0, 10, "MULTIPART/") == 0 && !parameterOf(contentType, "boundary").empty();
  const bool encoded = type.compare(0, 5, "TEXT/") == 0 && (encoding == "BASE64" || encoding == "QUOTED-PRINTABLE");
  if (!multipart && !encoded) return false;
  SoupReader& r = soupReader;
  std::size_t blank = 0;
  while (blank < r.lines.size() && r.lines[blank].length != 0) ++blank;
  if (blank == r.lines.size()) return false;
  // The message again as the packet's lines were.
  std::string head, body;
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    std::string& to = i <= blank ? head : body;
    to.append(r.text, static_cast<std::size_t>(r.lines[i].offset), static_cast<std::size_t>(r.lines[i].length));
    to += '\n';
  }
  const std::size_t tail = r.lines.empty() ? 0 : static_cast<std::size_t>(r.lines.back().offset + r.lines.back().length + 1);
  if (tail < r.text.size()) body.append(r.text, tail, std::string::npos);
  if (!multipart) {
    takeSoupMessage(head + transferDecoded(body, encoding));
    return false;
  }
  std::string text;
  appendParts(body, contentType, 0, text, shown);
  std::string unused;
  takeSoupMessage(cp437Text(head, "", unused) + text);
  return true;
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
  std::string shown;
  if (decodeMimeBody(fields, shown)) return shown;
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
