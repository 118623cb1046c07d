// The read marks' side file on arbitrary bytes: no crash, no read outside
// the image; what is accepted has whole bit arrays and its keys, and what it
// writes back reads the same. The first byte says what the harness mends before
// the parse (bit 0 the body length, bit 1 the checksum), so that the
// fuzzer gets past them to the entries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "reading/read_marks.h"

using namespace kestrune;

namespace {

using kestrune::fuzzing::check;

void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t fixed = kReadMarksHeaderSize + kReadMarksChecksumSize;
  if ((data[0] & 1) && bytes.size() >= fixed) put32(bytes, 24, static_cast<std::uint32_t>(bytes.size() - fixed));
  if ((data[0] & 2) && bytes.size() >= fixed) {
    const std::size_t end = bytes.size() - kReadMarksChecksumSize;
    put32(bytes, end, readMarksChecksum(ByteView(std::string_view(bytes).substr(0, end))));
  }
  ReadMarksFile marks;
  ParseResult damage;
  if (!parseReadMarks(ByteView(bytes), marks, damage)) {
    check(!damage.ok());
    return 0;
  }
  check(damage.ok());
  for (const AreaMarks& a : marks.areas) {
    const std::size_t bits = static_cast<std::size_t>(a.count) / 8 + (a.count % 8 ? 1 : 0);
    check(a.count >= 1 && a.read.size() == bits && a.personal.size() == bits);
    check(a.keyKind == KeysReadHashes ? a.keys.size() <= static_cast<std::size_t>(a.count)
                                      : a.keys.size() == static_cast<std::size_t>(a.count));
  }
  const std::string again = formatReadMarks(marks);
  ReadMarksFile back;
  ParseResult ignored;
  check(parseReadMarks(ByteView(again), back, ignored));
  check(back.systemKey == marks.systemKey && back.packetKey == marks.packetKey && back.areas.size() == marks.areas.size());
  for (std::size_t i = 0; i < back.areas.size(); ++i) {
    check(back.areas[i].keys == marks.areas[i].keys && back.areas[i].read == marks.areas[i].read &&
          back.areas[i].personal == marks.areas[i].personal);
  }
  return 0;
}
