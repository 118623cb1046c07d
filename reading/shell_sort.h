// The program's one sort: a Shell sort with gaps n/2, n/4, ..., 1 that moves
// an entry only past a strictly greater one, so the order of equal keys is
// the one this sort has always given; and the case-blind byte comparison of
// its keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

template <typename T, typename Greater>
void shellSort(std::vector<T>& items, Greater greater) {
  const auto n = static_cast<std::ptrdiff_t>(items.size());
  for (std::ptrdiff_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::ptrdiff_t i = 1; i <= n - gap; ++i) {
      for (std::ptrdiff_t j = i; j >= 1; j -= gap) {
        if (!greater(items[j - 1], items[j - 1 + gap])) break;
        std::swap(items[j - 1], items[j - 1 + gap]);
      }
    }
  }
}

// The upper-casing of comparisons (a-z and 224-254 down by 32) as a table.
const std::array<std::uint8_t, 256>& foldTable();

// Byte by byte after upper-casing; a prefix is the smaller. <0, 0 or >0.
int compareFolded(std::string_view a, std::string_view b);

}  // namespace kestrune
