#include "screen/text.h"

namespace kestrune {

int upperCase(int c) {
  if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 254)) return c - 32;
  return c;
}

std::string upperText(std::string text) {
  for (char& c : text) c = static_cast<char>(upperCase(static_cast<unsigned char>(c)));
  return text;
}

std::string trimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace kestrune
