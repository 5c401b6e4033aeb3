#pragma once
// UTF-8 paths and texts at the boundary of the Windows API, which takes
// UTF-16 ("wide") strings. Only the Windows build has this file.
#include <string>
#include <string_view>

namespace bookloom {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

// The system's text for an error code of GetLastError, without its line end.
std::string SystemErrorText(unsigned long error);

}  // namespace bookloom
