#pragma once
// Code pages. The number the system reports as its ANSI code page picks the
// interface language at first start; the encoding of text records and file
// names is UTF-8 unless BOOKLOOM_ACP=N names code page N for both.
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

inline constexpr int kUtf8CodePage = 65001;

// BOOKLOOM_ACP when set, else derived from the locale's language
// (LC_ALL, LC_CTYPE, LANG): zh_CN 936, zh_TW/zh_HK 950, ja 932, ko 949, ...,
// otherwise 1252.
int SystemAnsiCodePage();
// The code page of text records and file names: BOOKLOOM_ACP when set, else
// UTF-8.
int RecordCodePage();

// The language of the user's locale (LC_ALL, LC_CTYPE, LANG) as a lower-case
// ISO 639 code ("de", "zh"); empty for the C and POSIX locales.
std::string LocaleLanguage();
// The names of the language with that code, in English and in the language
// itself ("German", "Deutsch"), as UTF-8; empty for an unknown code.
std::vector<std::string> LanguageNames(std::string_view code);

// Code page number to the ICU converter name ("windows-1252", "GBK", ...).
std::string CodePageName(int code_page);

// Decodes bytes of the code page to UTF-8; invalid bytes become U+FFFD.
std::string DecodeToUtf8(std::string_view bytes, int code_page);
// Encodes UTF-8 into the code page; raises an error naming the text when a
// character cannot be represented.
std::string EncodeFromUtf8(std::string_view utf8, int code_page);

// EncodeFromUtf8, with "?" for every character the code page cannot hold.
std::string EncodeFromUtf8Lossy(std::string_view utf8, int code_page);

// Record text (in RecordCodePage) to UTF-8 for display, and back.
std::string RecordToUtf8(std::string_view bytes);
std::string Utf8ToRecord(std::string_view utf8);

// Locale-aware, case-sensitive comparison of two record texts (negative,
// zero, positive), with the collator of the user's locale.
int CollateCompare(std::string_view a, std::string_view b);

}  // namespace bookloom
