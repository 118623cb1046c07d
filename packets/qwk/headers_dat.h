// HEADERS.DAT, the full headers boards of today send beside MESSAGES.DAT
// (and take back beside ID.MSG): a text file of sections in the manner of
// an .INI file, one section per message.
//
//   LINE               DESCRIPTION
//   [hex]              starts the section of the message whose header block
//                      lies at that byte offset of MESSAGES.DAT (ID.MSG),
//                      in lower-case hexadecimal: [80] is the first message
//   Key: Value         a field of that message; "Key = Value" alike. Keys
//                      are looked up without regard to case; the value is
//                      trimmed of blanks
//   anything else      not read, and so are lines before the first section
//
// Lines end in LF or CR LF. The keys read:
//   KEY          DESCRIPTION
//   Subject      the whole subject
//   To           the whole recipient
//   Sender       the whole author
//   Utf8         "true": the message's header values and text are UTF-8
//   Message-ID   the message's identifier
//   In-Reply-To  the identifier of the message it answers
//   WhenWritten  when it was written: YYYYMMDDHHMMSS, then the zone
//
// Bounds: a value is kept to its first kMaxHeadersValue bytes and a line
// longer than that is read no further; a key longer than kMaxHeadersKey
// is no key. A section that names no message's header is never asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/byteview.h"

namespace kestrune {

constexpr std::size_t kMaxHeadersValue = 1024;
constexpr std::size_t kMaxHeadersKey = 64;
constexpr const char* kHeadersFileName = "HEADERS.DAT";

struct HeadersSection {
  std::string subject, to, sender, messageId, inReplyTo, whenWritten;
  bool utf8 = false;
};

struct HeadersDat {
  std::unordered_map<std::int64_t, HeadersSection> sections;
  bool anyUtf8 = false;  // a section said Utf8: true
};

// Every section of the image; the first value of a key in a section counts.
void parseHeadersDat(std::string_view image, HeadersDat& out);
// The section at a header's byte offset, or null.
const HeadersSection* headersSectionAt(const HeadersDat& headers, std::int64_t offset);
// The section this program writes for a reply: its values as given, lines
// ending in LF.
std::string headersSectionText(std::int64_t offset, bool utf8, const std::string& whenWritten, const std::string& to,
                               const std::string& subject);

}  // namespace kestrune
