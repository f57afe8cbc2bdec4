/*
 * Builds the edit distance table row by row, one row per byte of a, and keeps just two rows, so
 * memory grows with the length of b alone.
 */
#include "catalogue/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <vector>

std::uint32_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::uint32_t> previous(b.size() + 1);
  std::vector<std::uint32_t> current(b.size() + 1);
  // Row for an empty a: reaching the first j bytes of b takes j insertions.
  std::iota(previous.begin(), previous.end(), 0U);
  for (const char letter : a) {
    current[0] = previous[0] + 1;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint32_t substitution = previous[j] + (letter == b[j] ? 0 : 1);
      current[j + 1] = std::min({substitution, current[j] + 1, previous[j + 1] + 1});
    }
    previous.swap(current);
  }
  // The swap has left the newest row here; with an empty a it is still the first row, which gives
  // b.size().
  return previous.back();
}
