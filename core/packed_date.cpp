/*
 * Turns month numbers into three-letter names and back, both from one string of twelve names.
 */
#include "core/packed_date.h"

#include "platform/ascii.h"

namespace kestrune {

namespace {

constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::size_t kMonthNameSize = 3;

}  // namespace

std::string monthName(int month) {
  if (month < 1 || month > 12) return "";
  // March is month 3, so its name starts at (3 - 1) * 3 = 6.
  return std::string(kMonthNames.substr(static_cast<std::size_t>(month - 1) * kMonthNameSize, kMonthNameSize));
}

int monthOfName(std::string_view letters) {
  // Longer spellings such as "March" are refused, not shortened.
  if (letters.size() != kMonthNameSize) return 0;
  const std::string upper = platform::upperAscii(letters);
  for (int m = 1; m <= 12; ++m) {
    if (upper == platform::upperAscii(monthName(m))) return m;
  }
  return 0;
}

}  // namespace kestrune
