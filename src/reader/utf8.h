#pragma once
// Small UTF-8 helpers of the reader: appending a code point and reading one
// back, with invalid sequences reported instead of guessed.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/platform/text.h"

namespace bookloom::reader {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

using bookloom::AppendUtf8;
using bookloom::ReadUtf8;

// text with every invalid sequence replaced by U+FFFD.
std::string RepairUtf8(std::string_view text);

}  // namespace bookloom::reader
