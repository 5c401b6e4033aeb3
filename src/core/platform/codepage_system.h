#pragma once
// What codepage.cpp asks of the system's text services, defined once per
// system: through ICU on Linux (codepage_icu.cpp), through the Windows API
// on Windows (codepage_win32.cpp). Only codepage*.cpp include this file.
#include <string>
#include <string_view>

namespace bookloom::codepage_system {

// The ANSI code page of the user's system when BOOKLOOM_ACP does not name one.
int AnsiCodePage();
// The user's language as a lower-case ISO 639 code; empty when none is set.
std::string Language();
// The name of the language code in English, then in the language itself.
std::string LanguageName(std::string_view code, bool in_english);

// bytes of code_page as UTF-8, invalid bytes as U+FFFD; empty for a code
// page the system does not know.
std::string Decode(std::string_view bytes, int code_page);
// utf8 in code_page. Unless lossy, false when a character cannot be
// represented; lossy writes "?" for such a character. known is false for a
// code page the system does not know.
bool Encode(std::string_view utf8, int code_page, bool lossy, std::string& out, bool& known);
// Compares two UTF-8 texts with the collator of the user's locale, letter
// case counting; false when there is no collator, which leaves result unset.
bool Collate(std::string_view a, std::string_view b, int& result);

}  // namespace bookloom::codepage_system
