#include "packets/textutil.h"

#include <algorithm>
#include <string_view>

#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/textscreen.h"

namespace kestrune {

std::int32_t importCounter = 0;

namespace {

constexpr std::size_t kNotFound = std::string::npos;

// The number formed by the leading digits; no digits give 0.
int valueOf(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Up to count characters from a 0-based offset; nothing past the end.
std::string_view piece(std::string_view text, std::size_t offset, std::size_t count) {
  return offset >= text.size() ? std::string_view() : text.substr(offset, count);
}

// The first and the next separator after it (0-based), when both exist.
bool twoSeparators(std::string_view text, char separator, std::size_t& first, std::size_t& second) {
  first = text.find(separator);
  second = first == kNotFound ? kNotFound : text.find(separator, first + 1);
  return second != kNotFound;
}

// Month, day and year as written with "-" or "/" between them; else today's,
// with what a "day month-name year" date gives in their place. The clock
// is read only for such a date, not for every message of an import.
void readDate(std::string_view text, int& month, int& day, int& year) {
  std::size_t p1, p2;
  if (twoSeparators(text, '-', p1, p2) || twoSeparators(text, '/', p1, p2)) {
    month = valueOf(piece(text, 0, 2));
    day = valueOf(piece(text, p1 + 1, 2));
    year = valueOf(piece(text, p2 + 1, 4));
    return;
  }
  const std::string today = platform::todayDate();
  month = valueOf(piece(today, 0, 2));
  day = valueOf(piece(today, 3, 2));
  year = valueOf(piece(today, 6, 4));
  if (twoSeparators(text, ' ', p1, p2)) {
    day = valueOf(piece(text, 0, 2));
    if (const int named = monthOfName(piece(text, p1 + 1, 3))) month = named;
    year = valueOf(piece(text, p2 + 1, 4));
  }
}


// The shown picture follows the window at most this often while an import
// runs; the window copy itself is always current.
constexpr std::uint32_t kProgressPresentMs = 40;
std::uint32_t lastProgressPresent = 0;

}  // namespace

void readLine(platform::FileChannel& channel, std::string& line, bool trim, bool stripLineEnd, int maxLength) {
  const std::int64_t position = channel.position();
  const std::int64_t size = channel.length();
  if (position < size) {
    const std::int32_t limit = std::max(maxLength, 1);
    std::string s(static_cast<std::size_t>(std::min<std::int64_t>(size - position, limit)), '\0');
    const std::int32_t got = channel.read(s.data(), static_cast<std::int32_t>(s.size()));
    if (got <= 0) {
      // A file that cannot be read ends here, so that no caller loops on it.
      channel.seek(size);
    } else {
      s.resize(static_cast<std::size_t>(got));
      const std::size_t cr = s.find('\r');
      const std::size_t lf = s.find('\n');
      const std::size_t blank = limit >= 2 ? s.rfind(' ', static_cast<std::size_t>(limit) - 2) : kNotFound;
      std::size_t next;
      if (cr != kNotFound && (lf == kNotFound || cr < lf)) {
        next = lf == cr + 1 ? lf + 1 : cr + 1;
        line = s.substr(0, stripLineEnd ? cr : cr + 1);
      } else if (lf != kNotFound) {
        next = lf + 1;
        line = s.substr(0, lf);
        if (!stripLineEnd) line += '\r';
      } else if (s.size() == static_cast<std::size_t>(limit) && blank != kNotFound) {
        next = blank + 1;
        line = s.substr(0, next);
      } else {
        next = s.size();
        line = s;
      }
      channel.seek(position + static_cast<std::int64_t>(next));
    }
  }
  if (trim) line = trimBlanks(line);
}

void readTextBytes(platform::FileChannel& channel, std::int32_t& count, MemBlock& buffer) {
  const std::int64_t left = std::max<std::int64_t>(channel.length() - channel.position(), 0);
  const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(std::max(count, 0), left));
  if (buffer.size() < wanted) {
    if (buffer.empty()) {
      allocBlock(buffer, wanted);
    } else {
      resizeBlock(buffer, wanted);
    }
  }
  std::int32_t stored = 0;
  std::int32_t taken = 0;
  bool afterCr = false;
  char chunk[4096];
  while (taken < wanted) {
    const std::int32_t got = channel.read(chunk, std::min<std::int32_t>(wanted - taken, sizeof chunk));
    if (got <= 0) break;
    taken += got;
    for (std::int32_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == '\n') {
        if (!afterCr) buffer.set(stored++, '\r');
      } else {
        buffer.set(stored++, static_cast<std::uint8_t>(c));
      }
      afterCr = c == '\r';
    }
  }
  count = stored;
}

void cleanSubject(std::string& subject) {
  bool changed = true;
  while (changed) {
    changed = false;
    if (!subject.empty() && subject.back() == '\0') {
      subject.pop_back();
      changed = true;
    }
    if (subject.size() >= 3 && upperCase(static_cast<unsigned char>(subject[0])) == 'R' &&
        upperCase(static_cast<unsigned char>(subject[1])) == 'E' && subject[2] == ':') {
      subject = trimBlanks(subject.substr(3));
      changed = true;
    }
  }
}

void parseDateTime(const std::string& rawText, PackedDate& date, PackedTime& time) {
  const std::string text = trimBlanks(rawText);
  int month = 0, day = 0, year = 0;
  readDate(text, month, day, year);
  // Two-digit years: packets from 2000 on must not read as 1980.
  if (year < 80) {
    year += 2000;
  } else if (year < 100) {
    year += 1900;
  }
  if (month > 12) std::swap(month, day);
  month = std::min(month, 12);
  day = std::min(day, 31);
  year = std::clamp(year, kFirstPackedYear, kLastPackedYear);
  date = packDate(year, month, day);

  time = 0;
  const std::size_t colon = text.find(':');
  if (colon != kNotFound) {
    const int hour = valueOf(piece(text, colon < 2 ? 0 : colon - 2, 2));
    const int minute = valueOf(piece(text, colon + 1, 2));
    time = packTime(hour, minute);
  }
}

void showImportProgress() {
  const int page = screen.drawPage;
  setDrawPage(1);
  const std::string counter = std::to_string(importCounter);
  if (importCounter == 1) {
    drawButton({190, 200, 450, 240}, "");
    drawText(200, 210, Shadow1, 0, "Processing Message:");
    drawText(360, 210, Block1, 10, counter);
    copyRect(1, 0, kShownArea);
  } else {
    drawText(360, 210, Block1, 10, counter);
    copyRect(1, 0, rectAt(360, 210, 80, 16));
  }
  setDrawPage(page);
  // An import does not poll, so the picture is shown from here.
  const std::uint32_t now = platform::ticks();
  if (importCounter == 1 || now - lastProgressPresent >= kProgressPresentMs) {
    lastProgressPresent = now;
    presentWindow();
  }
}

namespace {

// The window is kept alive (input polled, the count shown) every so many
// messages or milliseconds, whichever comes first: often enough to answer
// the user, seldom enough that drawing costs little beside the import.
constexpr std::int32_t kMessagesPerPoll = 256;
constexpr std::uint32_t kPollMs = 50;
std::int32_t lastPolledCount = 0;
std::uint32_t lastPoll = 0;

}  // namespace

void startImportCounter() {
  importCounter = 0;
  lastPolledCount = 0;
  lastPoll = platform::ticks();
}

void countImportedMessage() {
  ++importCounter;
  const std::uint32_t now = platform::ticks();
  if (importCounter != 1 && importCounter - lastPolledCount < kMessagesPerPoll && now - lastPoll < kPollMs) return;
  lastPolledCount = importCounter;
  lastPoll = now;
  showImportProgress();
  pollInputWhileWorking();
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace kestrune
