#pragma once
// Which code page a text of the book is in. The reader works in UTF-8 from
// the archive's boundary on: texts of the configuration, member names and
// pages are decoded here once.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/platform/page_charset.h"

namespace bookloom::reader {

// A text of "ebookcfg.ini" or "language.ini" (also a member name or a
// contents caption): kept when it is valid UTF-8, else decoded with codepage
// (the Codepage key of "language.ini"; 0 for none), else as windows-1252.
std::string DecodeBookText(std::string_view bytes, int codepage);

// The code page of a page of the book: its byte order mark; for HTML a
// charset declared in its first 1,024 bytes (meta charset, meta http-equiv,
// an XML declaration); else UTF-8 when the bytes are valid UTF-8; else
// fallback (the book's code page, or windows-1252).
int DetectPageCodepage(std::string_view page, bool html, int fallback);
// The same over a page read in pieces: next fills its buffer with the next
// piece and gives its length, 0 at the end. Holds one piece at a time.
int DetectPageCodepage(const std::function<std::size_t(std::span<std::uint8_t>)>& next, bool html, int fallback);

using bookloom::DeclaredCharset;

}  // namespace bookloom::reader
