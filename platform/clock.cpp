/*
 * Answers date and time queries from one process-wide override while it is active, otherwise from
 * the local system clock. The environment is looked at once, on the first query, unless
 * setClockOverride ran earlier.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kestrune::platform {

namespace {

struct Override {
  bool read = false;  // the environment has been looked at
  bool active = false;
  std::string date, time;
};

Override& fixed() {
  static Override o;
  return o;
}

void apply(Override& o, const std::string& text) {
  o.active = !text.empty();
  o.date = text.substr(0, 10);
  // Index 10 is the separator, so a text of 11 characters or fewer has no time and gets midnight.
  o.time = text.size() > 11 ? text.substr(11, 8) : "00:00:00";
}

const Override& current() {
  Override& o = fixed();
  if (!o.read) {
    o.read = true;
    if (const char* value = std::getenv("KESTRUNE_CLOCK")) apply(o, value);
  }
  return o;
}

std::string format(const char* pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, pattern, &local);
  return std::string(text, n);
}

}  // namespace

std::string todayDate() {
  const Override& o = current();
  return o.active ? o.date : format("%m/%d/%Y");
}

std::string todayTime() {
  const Override& o = current();
  return o.active ? o.time : format("%H:%M:%S");
}

void setClockOverride(const std::string& dateAndTime) {
  Override& o = fixed();
  // Keeps a later first query from replacing this setting, even an empty one, with KESTRUNE_CLOCK.
  o.read = true;
  apply(o, dateAndTime);
}

}  // namespace kestrune::platform
