#pragma once
// One form for names written in either Unicode normalisation: a file stored
// with a composed "é" is found by a link that spells it "e" + U+0301 (as
// names copied from some file systems are), and the reverse.
#include <string>
#include <string_view>

namespace bookloom::reader {

// The canonical decomposition (NFD) of UTF-8 text: every character replaced
// by its full canonical decomposition, combining marks in canonical order.
// ASCII text and text that is not valid UTF-8 come back unchanged.
std::string DecomposedName(std::string_view text);

}  // namespace bookloom::reader
