// Find's matching on arbitrary message text: the search of the bytes that
// spares most decoding must answer as decoding every message would, line by
// line as the viewer shows it. The first byte picks the switches, the
// second the length of the search text taken from the bytes after it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "reading/find_menu.h"
#include "reading/message_text.h"
#include "screen/text.h"

using namespace kestrune;

namespace {

using kestrune::fuzzing::check;

bool anyLineHolds(const std::string& text, int flags, const std::string& wanted) {
  DecodedText decoded;
  decodeText(text, flags, decoded);
  for (std::int32_t n = 0; n < decoded.lineCount; ++n) {
    if (upperText(messageLine(decoded, n)).find(wanted) != std::string::npos) return true;
  }
  return false;
}

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int flags = data[0] & (DecodeAnsi | DecodeCleaning);
  const std::size_t wantedLength = std::min<std::size_t>(data[1] % 6 + 1, size - 2);
  const std::string wanted = upperText(std::string(reinterpret_cast<const char*>(data + 2), wantedLength));
  // A typed search text holds no line end, and an empty one searches nothing.
  if (wanted.find('\r') != std::string::npos || wanted.empty()) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 2 + wantedLength), size - 2 - wantedLength);
  // A record with empty names and subject: only the text can match.
  const std::string record = le32(static_cast<std::uint32_t>(13 + text.size())) + std::string(6, '\0') +
                             std::string(3, '\0') + text;
  ansiOn = (flags & DecodeAnsi) != 0;
  cleaningOn = (flags & DecodeCleaning) != 0;
  check(messageMatches(ByteView(record), wanted) == anyLineHolds(text, flags, wanted));
  return 0;
}
