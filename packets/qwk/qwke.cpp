#include "packets/qwk/qwke.h"

#include <algorithm>

#include "packets/qwk/messages_dat.h"
#include "packets/textutil.h"
#include "platform/charset.h"
#include "screen/text.h"

namespace kestrune {

namespace {

// ^ACHRS is looked for this far into a text: it heads the text when it is
// there at all.
constexpr std::size_t kChrsReach = 4096;
constexpr std::size_t kMaxIdentifier = 255;

bool startsFolded(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
           const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
           return up(a) == up(b);
         });
}

std::string valueAfter(std::string_view line, std::size_t keyLength) {
  return std::string(blanksTrimmed(line.substr(keyLength)));
}

// The kludge's value is the header's field, or what the field holds the
// first 25 bytes of (perhaps upper-cased). A text's first line "To: Bob,
// thanks" answering BOB is no kludge, and stays.
bool fieldBegins(const std::string& field, const std::string& value) {
  const bool same = value.size() == field.size() && startsFolded(value, field);
  return same || (value.size() > static_cast<std::size_t>(kQwkNameSize) && startsFolded(value, field));
}

bool isControlLine(std::string_view line) {
  static constexpr const char* kAtLines[] = {"@MSGID:", "@REPLY:", "@TZ:", "@VIA:", "@REPLYTO:"};
  if (!line.empty() && line.front() == '\x01') return true;
  return std::any_of(std::begin(kAtLines), std::end(kAtLines), [&](const char* k) { return startsFolded(line, k); });
}

std::string identifier(std::string_view line, std::size_t keyLength) {
  std::string value = valueAfter(line, keyLength);
  value.resize(std::min(value.size(), kMaxIdentifier));
  return value;
}

void readControlLine(std::string_view line, TopKludges& k) {
  if (startsFolded(line, "@MSGID:") && k.messageId.empty()) k.messageId = identifier(line, 7);
  if (startsFolded(line, "\x01MSGID:") && k.messageId.empty()) k.messageId = identifier(line, 7);
  if (startsFolded(line, "@REPLY:") && k.reply.empty()) k.reply = identifier(line, 7);
  if (startsFolded(line, "\x01REPLY:") && k.reply.empty()) k.reply = identifier(line, 7);
}

// A QWKE line that the header's field confirms; false for any other line.
bool readQwkeLine(std::string_view line, TopKludges& k, const std::string& fixedTo, const std::string& fixedFrom,
                  const std::string& fixedSubject) {
  if (startsFolded(line, "To:") && !k.hasTo) {
    std::string value = valueAfter(line, 3);
    if (!fieldBegins(fixedTo, value)) return false;
    k.to = std::move(value);
    k.hasTo = true;
    return true;
  }
  if (startsFolded(line, "From:") && !k.hasFrom) {
    std::string value = valueAfter(line, 5);
    if (!fieldBegins(fixedFrom, value)) return false;
    k.from = std::move(value);
    k.hasFrom = true;
    return true;
  }
  if (startsFolded(line, "Subject:") && !k.hasSubject) {
    std::string value = valueAfter(line, 8);
    cleanSubject(value);
    if (!fieldBegins(fixedSubject, value)) return false;
    k.subject = std::move(value);
    k.hasSubject = true;
    return true;
  }
  return false;
}

// A value from the packet, trimmed of blanks and NULs.
std::string fieldText(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\0')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.remove_suffix(1);
  return std::string(value);
}

// A header field of a UTF-8 message: never half a character at its cut.
std::string utf8Field(const std::string& field) {
  return platform::toCp437(std::string_view(field).substr(0, platform::utf8Boundary(field, field.size())),
                           platform::Charset::Utf8);
}

// Whether the first line of a text in the packet's own line ends is one that
// takeTopKludges would take or keep: a text whose first line is neither has
// nothing for it to do.
bool opensWithTopKludge(const MessageHeader& m) {
  const std::string_view raw(m.text);
  const auto end = std::find_if(raw.begin(), raw.end(),
                                [](char c) { return c == '\r' || c == static_cast<char>(kQwkLineEnd); });
  const std::string_view line = raw.substr(0, static_cast<std::size_t>(end - raw.begin()));
  TopKludges unused;
  return isControlLine(line) || readQwkeLine(line, unused, m.toName, m.fromName, m.subject);
}

}  // namespace

bool chrsSaysUtf8(std::string_view raw) {
  raw = raw.substr(0, std::min(raw.size(), kChrsReach));
  for (std::size_t at = raw.find("\x01" "CHRS:"); at != std::string_view::npos; at = raw.find("\x01" "CHRS:", at + 1)) {
    const char before = at == 0 ? '\r' : raw[at - 1];
    const bool lineStart = before == '\r' || before == '\n' || before == static_cast<char>(kQwkLineEnd);
    if (lineStart && startsFolded(blanksTrimmed(raw.substr(at + 6)), "UTF-8")) return true;
  }
  return false;
}

std::string qwkLinesOf(std::string_view raw, bool utf8) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (utf8 && c == '\r') {
      out += '\r';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (utf8 && c == '\n') {
      out += '\r';
    } else if (!utf8 && c == static_cast<char>(kQwkLineEnd)) {
      out += '\r';
    } else {
      out += c;
    }
  }
  return out;
}

TopKludges takeTopKludges(std::string& text, const std::string& fixedTo, const std::string& fixedFrom,
                          const std::string& fixedSubject) {
  TopKludges k;
  std::string kept;
  std::size_t at = 0;
  bool lastWasQwke = false;
  while (at < text.size()) {
    const std::size_t cr = text.find('\r', at);
    const std::size_t end = cr == std::string::npos ? text.size() : cr;
    const std::string_view line(text.data() + at, end - at);
    const std::size_t next = cr == std::string::npos ? text.size() : cr + 1;
    if (readQwkeLine(line, k, fixedTo, fixedFrom, fixedSubject)) {
      k.qwke = true;
      lastWasQwke = true;
    } else if (isControlLine(line)) {
      readControlLine(line, k);
      kept.append(text, at, next - at);
      lastWasQwke = false;
    } else {
      if (line.empty() && lastWasQwke) at = next;
      break;
    }
    at = next;
  }
  if (!k.qwke) return k;
  kept.append(text, std::min(at, text.size()), std::string::npos);
  text.swap(kept);
  return k;
}

AppendStoredText applyQwkExtensions(MessageHeader& m, const HeadersSection* section, QwkExtensionsSeen& seen) {
  m.messageId.clear();
  m.inReplyTo.clear();
  m.charset.clear();
  const bool utf8 = (section && section->utf8) || chrsSaysUtf8(m.text);
  // Most texts start with none of these lines: they are joined as they are.
  if (!section && !utf8 && !opensWithTopKludge(m)) return appendQwkText;
  std::string text = qwkLinesOf(m.text, utf8);
  // The padding went before; a UTF-8 text's last line ends as a QWK text's
  // does, in a line end that goes with it.
  if (utf8) text.resize(trimmedTextLength(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), '\r'));
  const TopKludges k = takeTopKludges(text, m.toName, m.fromName, m.subject);
  seen.qwke = seen.qwke || k.qwke;
  std::string to = m.toName, from = m.fromName, subject = m.subject;
  if (k.hasTo) to = k.to;
  if (k.hasFrom) from = k.from;
  if (k.hasSubject) subject = k.subject;
  if (section) {
    if (!section->to.empty()) to = fieldText(section->to);
    if (!section->sender.empty()) from = fieldText(section->sender);
    if (!section->subject.empty()) {
      subject = fieldText(section->subject);
      cleanSubject(subject);
    }
    m.messageId = section->messageId.substr(0, kMaxIdentifier);
    m.inReplyTo = section->inReplyTo.substr(0, kMaxIdentifier);
  }
  if (m.messageId.empty()) m.messageId = k.messageId;
  if (m.inReplyTo.empty()) m.inReplyTo = k.reply;
  if (utf8) {
    m.toName = utf8Field(to);
    m.fromName = utf8Field(from);
    m.subject = utf8Field(subject);
    m.text = platform::toCp437(text, platform::Charset::Utf8);
    m.charset = platform::charsetName(platform::Charset::Utf8);
  } else {
    m.toName = std::move(to);
    m.fromName = std::move(from);
    m.subject = std::move(subject);
    m.text.swap(text);
  }
  return appendTextAsGiven;
}

}  // namespace kestrune
