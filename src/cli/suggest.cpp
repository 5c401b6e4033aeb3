#include "cli/suggest.h"

#include <algorithm>

namespace bookloom::cli {

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: Levenshtein with swaps of neighbours, which
  // are the commonest slip ("biuld").
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

std::optional<std::string> Closest(std::string_view typed, const std::vector<std::string>& known) {
  // Leading dashes say nothing about which option was meant.
  const auto bare = [](std::string_view word) {
    while (!word.empty() && word.front() == '-') word.remove_prefix(1);
    return word;
  };
  const std::string_view t = bare(typed);
  if (t.empty()) return std::nullopt;
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  bool tie = false;
  for (const std::string& word : known) {
    const std::size_t distance = EditDistance(t, bare(word));
    if (!best || distance < best_distance) {
      best = word;
      best_distance = distance;
      tie = false;
    } else if (distance == best_distance) {
      tie = true;
    }
  }
  const std::size_t allowed = std::clamp<std::size_t>(t.size() / 3, 1, 3);
  if (best && best_distance <= allowed && !tie) return best;
  // "--comp" for "--compression": a prefix of exactly one word.
  std::optional<std::string> prefixed;
  for (const std::string& word : known) {
    if (bare(word).substr(0, t.size()) != t) continue;
    if (prefixed) return std::nullopt;
    prefixed = word;
  }
  return prefixed;
}

std::string DidYouMean(std::string_view typed, const std::vector<std::string>& known) {
  const auto closest = Closest(typed, known);
  return closest ? " (did you mean " + *closest + "?)" : std::string();
}

}  // namespace bookloom::cli
