// The packet text routines on arbitrary bytes: no crash, no hang, and the
// promises each routine makes about its result.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/memblock.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_home.h"
#include "packets/textutil.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "screen/input.h"
#include "screen/text.h"

using namespace kestrune;

namespace {

// Writes each input to a file on the fuzz home's drive, reads it back by lines and by bytes, and
// compares both results with small models that work on the input in memory. The input's first two
// bytes choose the line length, the trim and strip switches and the byte count; the rest is the
// file. That same rest then goes to the date and subject routines as a string. The file must be
// written before the readers run, since each opens it afresh.
constexpr const char* kFile = "C:\\FUZZ.TXT";

// Runs once per process, through the static in the entry point. The home comes first because it
// sets up the drive that kFile lives on; the fixed clock keeps a replayed input from depending on
// the day it is run.
bool prepare() {
  if (!kestrune::fuzzing::makeFuzzHome()) return false;
  platform::setClockOverride("06/15/2024 10:20:30");
  return true;
}

using kestrune::fuzzing::check;

bool writeFile(const std::uint8_t* data, std::size_t size) {
  platform::FileChannel out;
  return out.openOutput(kFile) && out.write(data, static_cast<std::int32_t>(size)) && out.close();
}

// The line rules restated byte by byte: the line that starts at `at` and
// where the next one starts.
std::size_t modelLine(const std::string& file, std::size_t at, int maxLength, bool strip, std::string& line) {
  // A length of 0 counts as 1, so a call takes at least one byte as long as `at` lies before the
  // end of the file.
  const std::size_t limit = static_cast<std::size_t>(std::max(maxLength, 1));
  const std::size_t n = std::min(file.size() - at, limit);
  std::size_t blank = std::string::npos;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = file[at + i];
    if (c == '\r') {
      line = file.substr(at, strip ? i : i + 1);
      // The LF of a pair is taken only inside the window: with maxLength 3, "ab\r\n" ends after
      // the CR, and the LF then makes a line of its own.
      return at + i + (i + 1 < n && file[at + i + 1] == '\n' ? 2 : 1);
    }
    if (c == '\n') {
      line = file.substr(at, i) + (strip ? "" : "\r");
      return at + i + 1;
    }
    // A blank in the window's last cell does not count: with maxLength 5, "a cd ef" gives "a " and
    // goes on at "cd ef".
    if (c == ' ' && i + 2 <= limit) blank = i;  // at or before position maxLength - 1
  }
  // A last line shorter than maxLength comes back whole.
  if (n == limit && blank != std::string::npos) {
    line = file.substr(at, blank + 1);
    return at + blank + 1;
  }
  line = file.substr(at, n);
  return at + n;
}

void lineReader(const std::uint8_t* data, std::size_t size, int maxLength, bool trim, bool strip) {
  platform::FileChannel in;
  check(in.openInput(kFile));
  const std::int64_t length = in.length();
  const std::string file(reinterpret_cast<const char*>(data), size);
  // With an empty file the loop never runs, and "old" is the value that must survive the read at
  // the end.
  std::string line = "old";
  std::int64_t lines = 0;
  while (in.position() < length) {
    const std::int64_t before = in.position();
    std::string expected;
    const std::size_t next = modelLine(file, static_cast<std::size_t>(before), maxLength, strip, expected);
    readLine(in, line, trim, strip, maxLength);
    check(in.position() == static_cast<std::int64_t>(next));
    check(line == (trim ? kestrune::trimBlanks(expected) : expected));
    check(in.position() > before && in.position() <= length);                 // always moves on
    check(in.position() - before <= std::max(maxLength, 1) + 1);             // one LF past a CR at most
    check(line.size() <= static_cast<std::size_t>(std::max(maxLength, 1)) + 1);
    if (strip) check(line.find('\r') == std::string::npos);
    if (trim && !line.empty()) check(line.front() != ' ' && line.back() != ' ');
    check(++lines <= length);
  }
  const std::string last = line;
  readLine(in, line, false, strip, maxLength);
  check(line == last);  // the end of the file keeps the value
}

void byteReader(const std::uint8_t* data, std::size_t size, std::int32_t count) {
  platform::FileChannel in;
  check(in.openInput(kFile));
  kestrune::MemBlock buffer;
  // Goes in as the number of bytes asked for and comes back as the number kept.
  std::int32_t n = count;
  kestrune::readTextBytes(in, n, buffer);
  check(n >= 0 && n <= std::max(count, 0) && n <= static_cast<std::int32_t>(size));
  // An LF right after a CR goes, any other becomes a CR.
  std::string expected;
  // The count limits the raw bytes, not those kept: "a\r\nb" with a count of 3 gives "a\r" and n =
  // 2.
  const std::size_t taken = std::min(size, static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < taken; ++i) {
    if (data[i] != '\n') {
      expected += static_cast<char>(data[i]);
    } else if (i == 0 || data[i - 1] != '\r') {
      expected += '\r';
    }
  }
  check(n == static_cast<std::int32_t>(expected.size()));
  for (std::int32_t i = 0; i < n; ++i) check(buffer.get(i) == static_cast<std::uint8_t>(expected[static_cast<std::size_t>(i)]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready || size < 2) return 0;
  const int maxLength = data[0];  // 0 included
  const bool trim = data[1] & 1, strip = data[1] & 2;
  // Ranges from -200 to 9235; second bytes 0 to 5 give a negative count, which must yield no
  // bytes.
  const std::int32_t count = static_cast<std::int32_t>(data[1]) * 37 - 200;
  data += 2;
  size -= 2;

  // If the write fails, the file may not match the data, so only the string checks run.
  if (writeFile(data, size)) {
    lineReader(data, size, maxLength, trim, strip);
    byteReader(data, size, count);
  }

  const std::string text(reinterpret_cast<const char*>(data), size);
  // Both start outside the ranges checked below, so a value left unset is caught.
  kestrune::PackedDate date = -1;
  kestrune::PackedTime time = -1;
  kestrune::parseDateTime(text, date, time);
  check(date >= 0 && date <= 0xFFFF);
  check((date >> 5 & 15) <= 12);  // month; the day field holds at most 31 anyway
  check(time >= 0 && time <= 99 * 64 + 99);

  std::string subject = text;
  kestrune::cleanSubject(subject);
  check(subject.empty() || subject.back() != '\0');
  // Must hold after a single call: "Re:Re:x" may not come back as "Re:x".
  check(subject.size() < 3 || !(kestrune::upperCase(static_cast<unsigned char>(subject[0])) == 'R' &&
                                kestrune::upperCase(static_cast<unsigned char>(subject[1])) == 'E' && subject[2] == ':'));
  std::string again = subject;
  kestrune::cleanSubject(again);
  check(again == subject);
  return 0;
}
