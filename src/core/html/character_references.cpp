#include <algorithm>
#include <iterator>

#include "core/html/html_text.h"
#include "core/platform/text.h"

namespace bookloom::html {

namespace {

struct NamedReference {
  std::string_view name;
  std::string_view utf8;
  bool legacy;  // also recognised without the closing semicolon
};

constexpr NamedReference kNamedReferences[] = {
#include "core/html/html_entities.inc"
};

const NamedReference* FindReference(std::string_view name) {
  const auto it = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                                   [](const NamedReference& r, std::string_view n) { return r.name < n; });
  return it != std::end(kNamedReferences) && it->name == name ? it : nullptr;
}

// What a browser shows for a numeric reference: the code points 80 to 9F
// taken as windows-1252, and the replacement character for nothing, a
// surrogate or a number past Unicode.
char32_t ReferencedCodePoint(unsigned long value) {
  static constexpr char16_t kWindows1252[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
  return static_cast<char32_t>(value);
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::size_t ReadReference(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    unsigned long value = 0;
    for (; i < text.size() && (hex ? IsAsciiHexDigit(text[i]) : IsAsciiDigit(text[i])); ++i) {
      const char c = text[i];
      const auto digit = static_cast<unsigned long>(IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
      // Held at a number past Unicode, so that long runs cannot overflow.
      value = std::min<unsigned long>(value * (hex ? 16 : 10) + digit, 0x110000);
    }
    if (i == digits) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    AppendUtf8(out, ReferencedCodePoint(value));
    return i - at;
  }
  std::size_t end = i;
  while (end < text.size() && end - i < 40 && IsAsciiAlnum(text[end])) ++end;
  const std::string_view name = text.substr(i, end - i);
  if (end < text.size() && text[end] == ';') {
    if (const NamedReference* r = FindReference(name)) {
      out += r->utf8;
      return end + 1 - at;
    }
  }
  // Without the semicolon only the old names count, the longest that fits.
  for (std::size_t length = std::min<std::size_t>(name.size(), 6); length > 0; --length) {
    const NamedReference* r = FindReference(name.substr(0, length));
    if (r && r->legacy) {
      out += r->utf8;
      return 1 + length;
    }
  }
  return 0;
}

std::string DecodeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t amp = text.find('&', i);
    out.append(text.substr(i, (amp == std::string_view::npos ? text.size() : amp) - i));
    if (amp == std::string_view::npos) break;
    const std::size_t used = ReadReference(text, amp, out);
    if (used == 0) out += '&';
    i = amp + std::max<std::size_t>(used, 1);
  }
  return out;
}

std::string CollapseWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool nbsp = c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
    if (IsSpace(c) || nbsp) {
      space = !out.empty();
      if (nbsp) ++i;
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace bookloom::html
