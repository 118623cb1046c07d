// The packet text routines on arbitrary bytes: no crash, no hang, and the
// promises each routine makes about its result.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "packets/textutil.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "screen/input.h"
#include "screen/memblock.h"

namespace {

constexpr const char* kFile = "C:\\FUZZ.TXT";

char home[] = "/tmp/kestrune-fuzz-XXXXXX";

// Plain file calls: the file layer's own state is gone at exit.
void cleanUp() {
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

bool prepare() {
  if (mkdtemp(home) == nullptr) return false;
  std::atexit(cleanUp);
  setenv("KESTRUNE_HOME", home, 1);
  platform::initDrives();
  platform::setClockOverride("06/15/2024 10:20:30");
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

bool writeFile(const std::uint8_t* data, std::size_t size) {
  platform::FileChannel out;
  return out.openOutput(kFile) && out.write(data, static_cast<std::int32_t>(size)) && out.close();
}

void lineReader(const std::uint8_t* data, std::size_t size, int maxLength, bool trim, bool strip) {
  platform::FileChannel in;
  check(in.openInput(kFile));
  const std::int64_t length = in.length();
  std::string line = "old";
  std::int64_t lines = 0;
  while (in.position() < length) {
    const std::int64_t before = in.position();
    kr::readLine(in, line, trim, strip, maxLength);
    check(in.position() > before && in.position() <= length);                 // always moves on
    check(in.position() - before <= std::max(maxLength, 1) + 1);             // one LF past a CR at most
    check(line.size() <= static_cast<std::size_t>(std::max(maxLength, 1)) + 1);
    if (strip) check(line.find('\r') == std::string::npos);
    if (trim && !line.empty()) check(line.front() != ' ' && line.back() != ' ');
    check(++lines <= length);
  }
  const std::string last = line;
  kr::readLine(in, line, false, strip, maxLength);
  check(line == last);  // the end of the file keeps the value
}

void byteReader(std::size_t size, std::int32_t count) {
  platform::FileChannel in;
  check(in.openInput(kFile));
  kr::MemBlock buffer;
  std::int32_t n = count;
  kr::readTextBytes(in, n, buffer);
  check(n >= 0 && n <= std::max(count, 0) && n <= static_cast<std::int32_t>(size));
  for (std::int32_t i = 0; i < n; ++i) check(buffer.get(i) != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready || size < 2) return 0;
  const int maxLength = data[0];  // 0 included
  const bool trim = data[1] & 1, strip = data[1] & 2;
  const std::int32_t count = static_cast<std::int32_t>(data[1]) * 37 - 200;
  data += 2;
  size -= 2;

  if (writeFile(data, size)) {
    lineReader(data, size, maxLength, trim, strip);
    byteReader(size, count);
  }

  const std::string text(reinterpret_cast<const char*>(data), size);
  kr::PackedDate date = -1;
  kr::PackedTime time = -1;
  kr::parseDateTime(text, date, time);
  check(date >= 0 && date <= 0xFFFF);
  check(time >= 0 && time <= 99 * 64 + 99);

  std::string subject = text;
  kr::cleanSubject(subject);
  check(subject.empty() || subject.back() != '\0');
  check(subject.size() < 3 || !(kr::upperCase(static_cast<unsigned char>(subject[0])) == 'R' &&
                                kr::upperCase(static_cast<unsigned char>(subject[1])) == 'E' && subject[2] == ':'));
  std::string again = subject;
  kr::cleanSubject(again);
  check(again == subject);
  return 0;
}
