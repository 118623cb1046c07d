/*
 * Changes case, trims blanks and places numbers in strings byte by byte, without using the locale.
 */
#include "screen/text.h"

namespace kestrune {

int upperCase(int c) {
  if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 254)) return c - 32;
  return c;
}

std::string upperText(std::string text) {
  // Without the unsigned cast, byte 228 could arrive as -28 and miss the upper range.
  for (char& c : text) c = static_cast<char>(upperCase(static_cast<unsigned char>(c)));
  return text;
}

void putRightAligned(std::string& text, std::size_t lastCell, long long value) {
  const std::string digits = std::to_string(value);
  // Value 42 with lastCell 5 starts at index 3 and fills cells 4 and 5; 123 with lastCell 2 starts
  // at index 0.
  const std::size_t start = digits.size() >= lastCell ? 0 : lastCell - digits.size();
  if (text.size() < start + digits.size()) text.resize(start + digits.size(), ' ');
  text.replace(start, digits.size(), digits);
}

std::string_view blanksTrimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string trimBlanks(const std::string& text) { return std::string(blanksTrimmed(text)); }

}  // namespace kestrune
