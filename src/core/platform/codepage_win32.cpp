// Code pages, language names and collation through the Windows API: the
// system's own conversions (MultiByteToWideChar, WideCharToMultiByte), its
// locale names and its collator.
#include <windows.h>

#include "core/platform/codepage.h"
#include "core/platform/codepage_system.h"
#include "core/platform/text.h"
#include "core/platform/win32_text.h"

namespace bookloom::codepage_system {

namespace {

constexpr int kUtf16Le = 1200;
constexpr int kUtf16Be = 1201;

// UTF-16 code units from bytes in either order; an odd last byte becomes
// U+FFFD.
std::wstring FromUtf16(std::string_view bytes, bool big_endian) {
  std::wstring wide;
  wide.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    wide.push_back(static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first));
  }
  if (bytes.size() % 2 != 0) wide.push_back(L'\xFFFD');
  return wide;
}

std::string ToUtf16(std::wstring_view wide, bool big_endian) {
  std::string out;
  out.reserve(wide.size() * 2);
  for (const wchar_t c : wide) {
    const auto unit = static_cast<unsigned>(c);
    out.push_back(static_cast<char>(big_endian ? unit >> 8 : unit & 0xFF));
    out.push_back(static_cast<char>(big_endian ? unit & 0xFF : unit >> 8));
  }
  return out;
}

std::wstring WideOf(std::string_view bytes, int code_page) {
  if (bytes.empty()) return {};
  const int n = ::MultiByteToWideChar(static_cast<UINT>(code_page), 0, bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(static_cast<UINT>(code_page), 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

// wide in code_page, "?" for what it cannot hold; lost tells whether any
// character was replaced or approximated.
std::string BytesOf(std::wstring_view wide, int code_page, bool& lost) {
  lost = false;
  if (wide.empty()) return {};
  const auto page = static_cast<UINT>(code_page);
  const int length = static_cast<int>(wide.size());
  BOOL used_default = FALSE;
  // No best-fit mapping ("e" for "é"): a character is held exactly or not at
  // all. Some code pages take neither the flag nor the report.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  BOOL* report = &used_default;
  int n = ::WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, "?", report);
  if (n <= 0) {
    flags = 0;
    report = nullptr;
    n = ::WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  }
  if (n <= 0) {
    lost = true;
    return {};
  }
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(page, flags, wide.data(), length, out.data(), n, report != nullptr ? "?" : nullptr, report);
  // Without the report, what does not read back the same was not held.
  lost = report != nullptr ? used_default != FALSE : WideOf(out, code_page) != wide;
  return out;
}

std::wstring UserLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  return ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0 ? std::wstring(name) : std::wstring();
}

}  // namespace

int AnsiCodePage() { return static_cast<int>(::GetACP()); }

std::string Language() {
  const std::string name = Narrow(UserLocaleName());
  const std::string lang = AsciiLower(name.substr(0, name.find_first_of("-_")));
  // The invariant locale has no language.
  return lang == "iv" ? std::string() : lang;
}

std::string LanguageName(std::string_view code, bool in_english) {
  wchar_t name[256] = {};
  const LCTYPE type = in_english ? LOCALE_SENGLISHLANGUAGENAME : LOCALE_SNATIVELANGUAGENAME;
  if (::GetLocaleInfoEx(Widen(code).c_str(), type, name, 256) <= 0) return {};
  return Narrow(name);
}

std::string Decode(std::string_view bytes, int code_page) {
  if (code_page == kUtf16Le || code_page == kUtf16Be) return Narrow(FromUtf16(bytes, code_page == kUtf16Be));
  if (!::IsValidCodePage(static_cast<UINT>(code_page))) return {};
  return Narrow(WideOf(bytes, code_page));
}

bool Encode(std::string_view utf8, int code_page, bool lossy, std::string& out, bool& known) {
  const std::wstring wide = Widen(utf8);
  known = true;
  if (code_page == kUtf16Le || code_page == kUtf16Be) {
    out = ToUtf16(wide, code_page == kUtf16Be);
    return true;
  }
  known = ::IsValidCodePage(static_cast<UINT>(code_page)) != 0;
  if (!known) return false;
  bool lost = false;
  out = BytesOf(wide, code_page, lost);
  return lossy || !lost;
}

bool Collate(std::string_view a, std::string_view b, int& result) {
  const std::wstring wa = Widen(a), wb = Widen(b);
  const int r = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, 0, wa.data(), static_cast<int>(wa.size()), wb.data(),
                                  static_cast<int>(wb.size()), nullptr, nullptr, 0);
  if (r == 0) return false;
  result = r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
  return true;
}

}  // namespace bookloom::codepage_system
