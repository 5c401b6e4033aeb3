// Code pages, language names and collation through ICU; the user's locale
// from LC_ALL, LC_CTYPE and LANG.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/platform/codepage.h"
#include "core/platform/codepage_system.h"
#include "core/platform/text.h"

namespace bookloom::codepage_system {

namespace {

std::string LocaleName() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* v = std::getenv(var); v != nullptr && *v != '\0') return v;
  }
  return "C";
}

using Converter = std::unique_ptr<UConverter, void (*)(UConverter*)>;

}  // namespace

int AnsiCodePage() {
  const std::string loc = LocaleName();
  const std::string lang = AsciiLower(loc.substr(0, loc.find_first_of("_.@")));
  const std::string region = loc.find('_') == std::string::npos ? "" : AsciiUpper(loc.substr(loc.find('_') + 1, 2));
  if (lang == "zh") return (region == "TW" || region == "HK" || region == "MO") ? 950 : 936;
  struct Entry { const char* lang; int cp; };
  static constexpr Entry kTable[] = {
      {"ja", 932},  {"ko", 949},  {"ru", 1251}, {"uk", 1251}, {"bg", 1251}, {"be", 1251}, {"sr", 1251},
      {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"ro", 1250}, {"sl", 1250}, {"hr", 1250},
      {"el", 1253}, {"tr", 1254}, {"he", 1255}, {"ar", 1256}, {"fa", 1256}, {"lt", 1257}, {"lv", 1257},
      {"et", 1257}, {"vi", 1258}, {"th", 874}};
  for (const auto& e : kTable)
    if (lang == e.lang) return e.cp;
  return 1252;
}

std::string Language() {
  const std::string loc = LocaleName();
  const std::string lang = AsciiLower(loc.substr(0, loc.find_first_of("_.@")));
  if (lang == "c" || lang == "posix") return {};
  return lang;
}

std::string LanguageName(std::string_view code, bool in_english) {
  const icu::Locale locale(std::string(code).c_str());
  icu::UnicodeString name;
  locale.getDisplayLanguage(in_english ? icu::Locale::getEnglish() : locale, name);
  std::string utf8;
  name.toUTF8String(utf8);
  return utf8;
}

std::string Decode(std::string_view bytes, int code_page) {
  const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), CodePageName(code_page).c_str());
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool Encode(std::string_view utf8, int code_page, bool lossy, std::string& out, bool& known) {
  UErrorCode status = U_ZERO_ERROR;
  Converter conv(ucnv_open(CodePageName(code_page).c_str(), &status), ucnv_close);
  known = U_SUCCESS(status);
  if (!known) return false;
  if (lossy) ucnv_setSubstChars(conv.get(), "?", 1, &status);
  else ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  out.assign(static_cast<std::size_t>(text.length()) * 4 + 8, '\0');
  const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), text.getBuffer(),
                                    text.length(), &status);
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

bool Collate(std::string_view a, std::string_view b, int& result) {
  static std::once_flag once;
  static std::unique_ptr<icu::Collator> collator;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    std::string loc = LocaleName();
    loc = loc.substr(0, loc.find_first_of(".@"));
    collator.reset(icu::Collator::createInstance(icu::Locale(loc.c_str()), status));
    if (U_FAILURE(status)) collator.reset();
    else collator->setStrength(icu::Collator::TERTIARY);
  });
  if (!collator) return false;
  UErrorCode status = U_ZERO_ERROR;
  const auto r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  result = r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  return true;
}

}  // namespace bookloom::codepage_system
