#include "core/platform/codepage.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "core/platform/error.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

std::string LocaleName() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* v = std::getenv(var); v != nullptr && *v != '\0') return v;
  }
  return "C";
}

std::optional<int> AcpOverride() {
  if (const char* v = std::getenv("BOOKLOOM_ACP"); v != nullptr && *v != '\0') {
    if (auto n = ParseInteger(v); n && *n > 0) return *n;
  }
  return std::nullopt;
}

}  // namespace

int SystemAnsiCodePage() {
  if (auto acp = AcpOverride()) return *acp;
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

std::string LocaleLanguage() {
  const std::string loc = LocaleName();
  const std::string lang = AsciiLower(loc.substr(0, loc.find_first_of("_.@")));
  if (lang == "c" || lang == "posix") return {};
  return lang;
}

std::vector<std::string> LanguageNames(std::string_view code) {
  if (code.empty()) return {};
  const icu::Locale locale(std::string(code).c_str());
  std::vector<std::string> names;
  for (const icu::Locale& in : {icu::Locale::getEnglish(), locale}) {
    icu::UnicodeString name;
    locale.getDisplayLanguage(in, name);
    std::string utf8;
    name.toUTF8String(utf8);
    // ICU echoes a code it does not know.
    if (!utf8.empty() && utf8 != code) names.push_back(utf8);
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
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), CodePageName(code_page).c_str());
  std::string out;
  text.toUTF8String(out);
  (void)status;
  return out;
}

std::string EncodeFromUtf8(std::string_view utf8, int code_page) {
  if (code_page == kUtf8CodePage) {
    if (!IsValidUtf8(utf8)) throw Error("Text is not valid UTF-8: " + std::string(utf8));
    return std::string(utf8);
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(CodePageName(code_page).c_str(), &status),
                                                          ucnv_close);
  if (U_FAILURE(status)) throw Error("Unknown code page " + std::to_string(code_page));
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::string out(static_cast<std::size_t>(text.length()) * 4 + 8, '\0');
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), text.getBuffer(),
                                    text.length(), &status);
  if (U_FAILURE(status))
    throw Error("The text \"" + std::string(utf8) + "\" cannot be written in code page " + std::to_string(code_page));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string EncodeFromUtf8Lossy(std::string_view utf8, int code_page) {
  if (code_page == kUtf8CodePage) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(CodePageName(code_page).c_str(), &status),
                                                          ucnv_close);
  if (U_FAILURE(status)) return std::string(utf8);
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::string out(static_cast<std::size_t>(text.length()) * 4 + 8, '\0');
  const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), text.getBuffer(),
                                    text.length(), &status);
  if (U_FAILURE(status)) return std::string(utf8);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string RecordToUtf8(std::string_view bytes) { return DecodeToUtf8(bytes, RecordCodePage()); }
std::string Utf8ToRecord(std::string_view utf8) { return EncodeFromUtf8(utf8, RecordCodePage()); }

int CollateCompare(std::string_view a, std::string_view b) {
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
  const std::string ua = RecordToUtf8(a), ub = RecordToUtf8(b);
  if (!collator) return ua.compare(ub);
  UErrorCode status = U_ZERO_ERROR;
  const auto r = collator->compareUTF8(icu::StringPiece(ua.data(), static_cast<int32_t>(ua.size())),
                                       icu::StringPiece(ub.data(), static_cast<int32_t>(ub.size())), status);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

}  // namespace bookloom
