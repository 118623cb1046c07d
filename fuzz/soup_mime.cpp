// The decoding of SOUP articles as mail programs send them, on arbitrary
// bytes: base64 and quoted-printable bodies, encoded words in header
// values, and the charset conversion after them. No crash, no hang, and the
// message's line index always within its text, each line ending in CR.
//
// Input: the article as a message file holds it (header lines, an empty
// line, the body; LF or CR LF line ends); the same bytes as one header value.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "packets/soup/soup_charsets.h"
#include "packets/soup/soup_import.h"

using namespace kestrune;

using kestrune::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  takeSoupMessage(bytes);
  convertSoupArticle();
  const SoupReader& r = soupReader;
  std::int64_t last = -1;
  for (const SoupLine& line : r.lines) {
    check(line.offset > last && line.length >= 0);
    const auto end = static_cast<std::size_t>(line.offset) + static_cast<std::size_t>(line.length);
    check(end < r.text.size() && r.text[end] == '\r');
    last = static_cast<std::int64_t>(end);
  }
  // Decoding never makes more bytes than the text had, but for the few a
  // character becomes in code page 437 ("EUR", "...").
  check(r.text.size() <= 4 * bytes.size() + 4);
  const std::string words = decodedHeaderWords(bytes);
  check(words.size() <= 4 * bytes.size() + 4);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    // Control bytes come only from the value itself, never from a word.
    if (static_cast<unsigned char>(words[i]) < 32) check(bytes.find(words[i]) != std::string::npos);
  }
  return 0;
}
