/*
 * Compares strings without regard to case by passing both through one 256-entry upper-casing
 * table, built on first use and shared by later calls.
 */
#include "reading/shell_sort.h"

#include "screen/text.h"

namespace kestrune {

const std::array<std::uint8_t, 256>& foldTable() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(upperCase(c));
    return t;
  }();
  return table;
}

int compareFolded(std::string_view a, std::string_view b) {
  const auto& fold = foldTable();
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
    const int x = fold[static_cast<unsigned char>(a[i])];
    const int y = fold[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace kestrune
