#include "core/platform/codepage.h"

#include <cstdlib>
#include <optional>

#include "core/platform/codepage_system.h"
#include "core/platform/error.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

std::optional<int> AcpOverride() {
  if (const char* v = std::getenv("BOOKLOOM_ACP"); v != nullptr && *v != '\0') {
    if (auto n = ParseInteger(v); n && *n > 0) return *n;
  }
  return std::nullopt;
}

}  // namespace

int SystemAnsiCodePage() {
  if (auto acp = AcpOverride()) return *acp;
  return codepage_system::AnsiCodePage();
}

std::string LocaleLanguage() { return codepage_system::Language(); }

std::vector<std::string> LanguageNames(std::string_view code) {
  if (code.empty()) return {};
  std::vector<std::string> names;
  for (const bool in_english : {true, false}) {
    const std::string name = codepage_system::LanguageName(code, in_english);
    // An unknown code may come back as itself.
    if (!name.empty() && name != code) names.push_back(name);
  }
  return names;
}

int RecordCodePage() {
  if (auto acp = AcpOverride()) return *acp;
  return kUtf8CodePage;
}

std::string CodePageName(int code_page) {
  switch (code_page) {
    case kUtf8CodePage: return "UTF-8";
    case 936: return "GBK";
    case 950: return "Big5";
    case 932: return "Shift_JIS";
    case 949: return "windows-949";
    case 874: return "windows-874";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    default:
      if (code_page >= 28591 && code_page <= 28605) return "ISO-8859-" + std::to_string(code_page - 28590);
      return "windows-" + std::to_string(code_page);
  }
}

std::string DecodeToUtf8(std::string_view bytes, int code_page) {
  if (code_page == kUtf8CodePage && IsValidUtf8(bytes)) return std::string(bytes);
  return codepage_system::Decode(bytes, code_page);
}

std::string EncodeFromUtf8(std::string_view utf8, int code_page) {
  if (code_page == kUtf8CodePage) {
    if (!IsValidUtf8(utf8)) throw Error("Text is not valid UTF-8: " + std::string(utf8));
    return std::string(utf8);
  }
  std::string out;
  bool known = true;
  const bool whole = codepage_system::Encode(utf8, code_page, false, out, known);
  if (!known) throw Error("Unknown code page " + std::to_string(code_page));
  if (!whole)
    throw Error("The text \"" + std::string(utf8) + "\" cannot be written in code page " + std::to_string(code_page));
  return out;
}

std::string EncodeFromUtf8Lossy(std::string_view utf8, int code_page) {
  if (code_page == kUtf8CodePage) return std::string(utf8);
  std::string out;
  bool known = true;
  if (!codepage_system::Encode(utf8, code_page, true, out, known) || !known) return std::string(utf8);
  return out;
}

std::string RecordToUtf8(std::string_view bytes) { return DecodeToUtf8(bytes, RecordCodePage()); }
std::string Utf8ToRecord(std::string_view utf8) { return EncodeFromUtf8(utf8, RecordCodePage()); }

int CollateCompare(std::string_view a, std::string_view b) {
  const std::string ua = RecordToUtf8(a), ub = RecordToUtf8(b);
  int result = 0;
  if (!codepage_system::Collate(ua, ub, result)) return ua.compare(ub);
  return result;
}

}  // namespace bookloom
