// What a QWK message says of itself beyond its 128-byte header: the QWKE
// kludge lines and the control lines boards put at the top of its text,
// its HEADERS.DAT section, and the character set its text is in.
//
// Lines at the top of a text, read while each is one of them:
//   LINE           DESCRIPTION
//   "To: x"        QWKE: the whole recipient
//   "From: x"      QWKE: the whole author
//   "Subject: x"   QWKE: the whole subject
//   "@MSGID: x"    the message's identifier
//   "@REPLY: x"    the identifier of the message it answers
//   "@TZ:", "@VIA:", "@REPLYTO:"   control lines, not read
//   ^A line        a control line; ^AMSGID: and ^AREPLY: as the @ lines,
//                  ^ACHRS: UTF-8 marks the text as UTF-8
// A QWKE line counts only where its value is the header's own field or
// longer than 25 and begun by it (the header holds the first 25
// characters), so a forwarded mail's "From:" line stays text. QWKE lines, and one empty line after them,
// leave the text; the control lines stay, for message cleaning to hide.
// Lines end in 0xE3 or CR; in a UTF-8 text in LF (CR LF, CR), and 0xE3 is
// a byte of its characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "packets/qwk/headers_dat.h"
#include "reading/message_base.h"

namespace kestrune {

struct TopKludges {
  std::string to, from, subject;
  bool hasTo = false, hasFrom = false, hasSubject = false;
  std::string messageId, reply;
  bool qwke = false;  // a QWKE line was taken
};

// Whether a ^ACHRS: line at the top of a raw text names UTF-8.
bool chrsSaysUtf8(std::string_view raw);
// The raw text with each line ended by one CR.
std::string qwkLinesOf(std::string_view raw, bool utf8);
// Reads the lines at the top of a text in CR form, the header's fields
// given to check QWKE lines against, and removes the QWKE lines.
TopKludges takeTopKludges(std::string& text, const std::string& fixedTo, const std::string& fixedFrom,
                          const std::string& fixedSubject);

// One QWK message on its way into the area file. The header's fields are
// in m as the 128-byte header gave them (subject cleaned), its raw text in
// m.text, trailing padding gone. With extensions read, m gets the whole
// names and subject, its identifiers, its text in code page 437 with its
// QWKE lines gone and its character set; the result is how storeMessage
// joins the text. section is the message's HEADERS.DAT section or null.
struct QwkExtensionsSeen {
  bool qwke = false;  // QWKE lines were taken
};
AppendStoredText applyQwkExtensions(MessageHeader& m, const HeadersSection* section, QwkExtensionsSeen& seen);

}  // namespace kestrune
