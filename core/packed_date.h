// Dates and times packed into 16 bits, as the area files and REPLY.DAT keep
// them and the packets' readers and writers turn them into text, and the
// English month names those texts use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

// (year - 1980) * 512 + month * 32 + day; 0 unknown.
using PackedDate = std::int32_t;
// hour * 64 + minute; no seconds.
using PackedTime = std::int32_t;

constexpr int kFirstPackedYear = 1980;
constexpr int kLastPackedYear = kFirstPackedYear + 127;  // the most a packed date holds

constexpr PackedDate packDate(int year, int month, int day) { return (year - kFirstPackedYear) * 512 + month * 32 + day; }
constexpr PackedTime packTime(int hour, int minute) { return hour * 64 + minute; }
constexpr int packedYear(PackedDate date) { return kFirstPackedYear + ((date >> 9) & 127); }
constexpr int packedMonth(PackedDate date) { return (date >> 5) & 15; }
constexpr int packedDay(PackedDate date) { return date & 31; }
constexpr int packedHour(PackedTime time) { return time / 64; }
constexpr int packedMinute(PackedTime time) { return time % 64; }

// "Jan" to "Dec" for 1-12; "" for any other number.
std::string monthName(int month);
// 1-12 for a month's three-letter name, ASCII case ignored; else 0.
int monthOfName(std::string_view letters);

}  // namespace kestrune
