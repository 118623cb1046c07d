// Message text decoding on arbitrary bytes: no crash, no hang, planes that
// hold exactly the decoded lines, and without ANSI no character lost or
// doubled by the word wrap. The first byte picks the switches, the second
// the length of a search text taken from the bytes after it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "reading/message_text.h"
#include "screen/textscreen.h"

using namespace kestrune;

namespace {

using kestrune::fuzzing::check;

void checkPlanes(const DecodedText& d, std::size_t textLength) {
  check(d.lineCount >= 1);
  check(d.lineCount <= std::min<std::int64_t>(kMaxDecodedLines, kSpareDecodedLines + std::int64_t(textLength)));
  check(d.characters.size() == d.lineCount * kLineWidth);
  check(d.attributes.size() == d.lineCount * kLineWidth);
  for (std::int32_t i = 0; i < d.attributes.size(); ++i) check(d.attributes.get(i) < 128);
  for (std::int32_t n = 0; n < d.lineCount; ++n) {
    const std::string line = messageLine(d, n);
    check(line.size() <= static_cast<std::size_t>(kLineWidth));
    check(line.empty() || line.back() != ' ');
  }
  check(messageLine(d, d.lineCount).empty() && messageLine(d, -1).empty());
}

// Without ANSI every byte but CR, TAB and blank lands in exactly one cell.
void checkNothingLost(const DecodedText& d, std::string_view text) {
  const auto shown = std::count_if(text.begin(), text.end(), [](char c) { return c != '\r' && c != '\t' && c != ' '; });
  std::int64_t cells = 0;
  for (std::int32_t i = 0; i < d.characters.size(); ++i) cells += d.characters.get(i) != ' ';
  check(cells == shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int flags = data[0] & (DecodeAnsi | DecodeCleaning);
  const std::size_t searchLength = std::min<std::size_t>(data[1] % 4, size - 2);
  searchText.assign(reinterpret_cast<const char*>(data + 2), searchLength);
  const std::string_view text(reinterpret_cast<const char*>(data + 2 + searchLength), size - 2 - searchLength);

  DecodedText decoded;
  decodeText(text, flags, decoded);
  checkPlanes(decoded, text.size());
  if (flags == 0) checkNothingLost(decoded, text);

  // Lines on the page, partly off it (at y -3 and 477) and wholly off it.
  const std::int32_t top = data[0] >> 2;
  for (const std::int32_t n : {top - 7, top - 6, top, top + 1, top + 24, top + 25}) drawMessageLine(decoded, n, top, 93);
  return 0;
}
