#pragma once
// Legacy code pages without ICU. The tables come from a generator that runs at
// build time (src/reader/tools/make_decode_tables.cpp) and are embedded in the
// binary deflated; they are inflated once, on first use. Code pages are known
// by their Windows numbers: 874, 1250..1258, 932 (Shift_JIS), 936 (GBK),
// 949 (EUC-KR / UHC), 950 (Big5), the ISO 8859 pages as 28592.., KOI8-R
// 20866, KOI8-U 21866; plus 65001 (UTF-8), 1200 and 1201 (UTF-16 LE/BE).
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/page_charset.h"

namespace bookloom::reader {

inline constexpr int kUtf8Codepage = 65001;
inline constexpr int kUtf16LeCodepage = 1200;
inline constexpr int kUtf16BeCodepage = 1201;
inline constexpr int kWesternCodepage = 1252;

using bookloom::CodepageForLabel;

// The label browsers know the code page by ("windows-1252", "gbk", ...);
// empty for a code page the reader cannot decode.
std::string_view CodepageLabel(int codepage);

bool CanDecode(int codepage);

// bytes decoded from codepage to UTF-8. Bytes without a mapping become
// U+FFFD; an unknown code page decodes as windows-1252.
std::string DecodeToUtf8(std::string_view bytes, int codepage);

}  // namespace bookloom::reader
