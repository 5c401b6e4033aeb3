#pragma once
// "Did you mean": the known word closest to a mistyped one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom::cli {

// Edits (insertions, deletions, substitutions and swaps of neighbours) that
// turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The word of known that typed most likely meant: the fewest edits, at most
// a third of its length (at least one, at most three), or the one word that
// typed is a prefix of. Nothing when no word is near enough.
std::optional<std::string> Closest(std::string_view typed, const std::vector<std::string>& known);

// " (did you mean X?)" for Closest, else "".
std::string DidYouMean(std::string_view typed, const std::vector<std::string>& known);

}  // namespace bookloom::cli
