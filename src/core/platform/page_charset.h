#pragma once
// The charset an HTML page declares, as browsers find it: a meta charset, a
// meta http-equiv content type or an XML declaration in its first 1,024
// bytes; and the Windows code page numbers of the labels browsers know.
// Shared by the folder builder (page titles) and the reader (search).
#include <optional>
#include <string>
#include <string_view>

namespace bookloom {

// The charset label declared by an HTML page, lower-cased; empty for none.
std::string DeclaredCharset(std::string_view page);

// The code page a charset label names ("gb2312", "Shift_JIS", "latin1", ...),
// matched without regard to case and surrounding blanks; nothing for an
// unknown label. UTF-8 is 65001, UTF-16 1200 (LE) and 1201 (BE), the ISO
// 8859 pages 28592.., KOI8-R 20866, KOI8-U 21866.
std::optional<int> CodepageForLabel(std::string_view label);

}  // namespace bookloom
