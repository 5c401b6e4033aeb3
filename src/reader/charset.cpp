#include "reader/charset.h"

#include <algorithm>
#include <cctype>

#include "core/platform/text.h"
#include "reader/codepages.h"

namespace bookloom::reader {

std::string DecodeBookText(std::string_view bytes, int codepage) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeToUtf8(bytes, codepage > 0 && CanDecode(codepage) ? codepage : kWesternCodepage);
}

int DetectPageCodepage(std::string_view page, bool html, int fallback) {
  auto starts = [&](std::string_view prefix) { return page.substr(0, prefix.size()) == prefix; };
  if (starts("\xEF\xBB\xBF")) return kUtf8Codepage;
  if (starts("\xFF\xFE")) return kUtf16LeCodepage;
  if (starts("\xFE\xFF")) return kUtf16BeCodepage;
  if (html) {
    if (const std::string label = DeclaredCharset(page); !label.empty()) {
      if (const auto codepage = CodepageForLabel(label)) {
        // A page read as ASCII bytes cannot really be UTF-16: browsers take
        // such a declaration as UTF-8.
        if (*codepage == kUtf16LeCodepage || *codepage == kUtf16BeCodepage) return kUtf8Codepage;
        if (CanDecode(*codepage)) return *codepage;
      }
    }
  }
  if (IsValidUtf8(page)) return kUtf8Codepage;
  return fallback > 0 && CanDecode(fallback) ? fallback : kWesternCodepage;
}

}  // namespace bookloom::reader
