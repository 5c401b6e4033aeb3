#pragma once
// English stemming for the search index: "warps" and "warping" are found by
// "warp", "weaving" by "weave". Porter's algorithm, applied to words of
// ASCII letters only; any other word is its own stem.
#include <string>
#include <string_view>

namespace bookloom::reader {

std::string StemWord(std::string_view word);

}  // namespace bookloom::reader
