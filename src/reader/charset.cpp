#include "reader/charset.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "core/platform/text.h"
#include "reader/codepages.h"

namespace bookloom::reader {

std::string DecodeBookText(std::string_view bytes, int codepage) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeToUtf8(bytes, codepage > 0 && CanDecode(codepage) ? codepage : kWesternCodepage);
}

namespace {

// The code page a page's byte order mark or (for HTML) its declaration in
// the first 1,024 bytes names, if any.
std::optional<int> MarkedCodepage(std::string_view page, bool html) {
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
  return std::nullopt;
}

int FallbackCodepage(int fallback) { return fallback > 0 && CanDecode(fallback) ? fallback : kWesternCodepage; }

constexpr std::size_t kDeclarationBytes = 1024;
constexpr std::size_t kLongestUtf8 = 4;

}  // namespace

int DetectPageCodepage(std::string_view page, bool html, int fallback) {
  if (const auto marked = MarkedCodepage(page, html)) return *marked;
  if (IsValidUtf8(page)) return kUtf8Codepage;
  return FallbackCodepage(fallback);
}

int DetectPageCodepage(const std::function<std::size_t(std::span<std::uint8_t>)>& next, bool html, int fallback) {
  std::vector<std::uint8_t> buffer(256u << 10);
  std::size_t have = 0;
  bool end = false;
  auto more = [&] {
    const std::size_t n = next(std::span<std::uint8_t>(buffer.data() + have, buffer.size() - have));
    end = n == 0;
    have += n;
  };
  while (have < kDeclarationBytes && !end) more();
  auto text = [&] { return std::string_view(reinterpret_cast<const char*>(buffer.data()), have); };
  if (const auto marked = MarkedCodepage(text(), html)) return *marked;
  for (;;) {
    const std::string_view piece = text();
    std::size_t i = 0;
    for (char32_t c = 0; i < piece.size();) {
      const std::size_t n = ReadUtf8(piece, i, c);
      if (n == 0) break;
      i += n;
    }
    // A sequence cut by the end of the piece is read again with the next.
    const std::size_t rest = piece.size() - i;
    if (rest > 0 && (end || rest >= kLongestUtf8)) return FallbackCodepage(fallback);
    if (end) return kUtf8Codepage;
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(i), buffer.begin() + static_cast<std::ptrdiff_t>(have),
              buffer.begin());
    have = rest;
    more();
  }
}

}  // namespace bookloom::reader
