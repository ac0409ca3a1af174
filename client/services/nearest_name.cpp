/*
 * Finds the closest of several names to a word by computing the edit distance to each in turn and
 * keeping the smallest, then rejects a match that is too far off to be worth suggesting.
 */
#include "nearest_name.h"

#include <algorithm>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back (for swaps), the last and the one being filled.
  std::vector<std::size_t> twoBack(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  // Turning an empty prefix into j letters takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1])) {
        // A swap costs one edit on top of the row two back: "ab" to "ba" gives twoBack[0] + 1 = 1
        // instead of 2.
        row[j] = std::min(row[j], twoBack[j - 2] + 1);
      }
    }
    std::swap(twoBack, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& names) {
  const std::string* nearest = nullptr;
  std::size_t distance = 0;
  for (const std::string& name : names) {
    const std::size_t d = EditDistance(word, name);
    if (nearest == nullptr || d < distance) {
      nearest = &name;
      distance = d;
    }
  }
  // For a one-letter word even one edit is too many, and an empty word matches nothing.
  if (nearest == nullptr || distance > 2 || distance >= word.size()) return std::nullopt;
  return *nearest;
}
