#pragma once
// Small UTF-8 helpers of the reader: appending a code point and reading one
// back, with invalid sequences reported instead of guessed.
#include <cstddef>
#include <string>
#include <string_view>

namespace bookloom::reader {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

void AppendUtf8(std::string& out, char32_t code_point);

// Reads the sequence at text[pos]: returns its length and sets code_point, or
// returns 0 for an invalid or truncated sequence.
std::size_t ReadUtf8(std::string_view text, std::size_t pos, char32_t& code_point);

// text with every invalid sequence replaced by U+FFFD.
std::string RepairUtf8(std::string_view text);

}  // namespace bookloom::reader
