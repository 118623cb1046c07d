// REPLY.DAT as a reader written from its layout table sees it, and records
// built the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune::test {

// Packs and unpacks REPLY.DAT records with the standard library alone, so tests can compare the
// program's own store against independent code. parseReplies steps from record to record by the
// stored length and expects sound records. In the other direction, replyImage builds a whole
// record, and datedReplyImage calls it and then overwrites four words in place.
struct ParsedReply {
  std::int32_t length = 0;
  int flags = 0, area = 0, date = 0, time = 0;
  std::string to, from, subject, text;
};

// The low byte comes first; the unsigned casts keep bytes from 0x80 up from sign-extending into
// the result.
inline int replyWord(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::vector<ParsedReply> parseReplies(const std::string& file) {
  std::vector<ParsedReply> replies;
  // 15 is the smallest record: 12 fixed bytes and three length bytes of empty strings.
  for (std::size_t p = 0; p + 15 <= file.size();) {
    ParsedReply r;
    r.length = replyWord(file, p) | (replyWord(file, p + 2) << 16);
    r.flags = replyWord(file, p + 4);
    r.area = replyWord(file, p + 6);
    r.date = replyWord(file, p + 8);
    r.time = replyWord(file, p + 10);
    std::size_t at = p + 12;
    for (std::string* s : {&r.to, &r.from, &r.subject}) {
      const std::size_t n = static_cast<unsigned char>(file[at]);
      *s = file.substr(at + 1, n);
      at += 1 + n;
    }
    r.text = file.substr(at, p + static_cast<std::size_t>(r.length) - at);
    replies.push_back(r);
    p += static_cast<std::size_t>(r.length);
  }
  return replies;
}

// A record of area 0, public, dated 24 March 1999 14:05.
inline std::string replyImage(const std::string& to, const std::string& from, const std::string& subject,
                              const std::string& text) {
  std::string body = std::string("\0\0\0\0\x78\x26\x85\x03", 8);
  for (const std::string* s : {&to, &from, &subject}) body += static_cast<char>(s->size()) + *s;
  body += text;
  // The stored length counts its own four bytes too.
  const auto length = static_cast<std::uint32_t>(body.size() + 4);
  std::string record(4, '\0');
  for (int b = 0; b < 4; ++b) record[static_cast<std::size_t>(b)] = static_cast<char>((length >> (8 * b)) & 0xFF);
  return record + body;
}

// A record with the given flags, area, date and time.
inline std::string datedReplyImage(int flags, int area, int year, int month, int day, int hour, int minute,
                                   const std::string& to, const std::string& from, const std::string& subject,
                                   const std::string& text) {
  std::string r = replyImage(to, from, subject, text);
  // 24 March 1999 packs to 19 * 512 + 3 * 32 + 24 = 9848, and 14:05 to 14 * 64 + 5 = 901.
  const int words[4] = {flags, area, (year - 1980) * 512 + month * 32 + day, hour * 64 + minute};
  for (int i = 0; i < 4; ++i) {
    r[static_cast<std::size_t>(4 + 2 * i)] = static_cast<char>(words[i] & 0xFF);
    r[static_cast<std::size_t>(5 + 2 * i)] = static_cast<char>((words[i] >> 8) & 0xFF);
  }
  return r;
}

}  // namespace kestrune::test
