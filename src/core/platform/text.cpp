#include "core/platform/text.h"

#include <cstdlib>
#include <limits>

namespace bookloom {

namespace {

// Simple upper-case mapping of one code point, for the scripts names are
// commonly written in. Characters without a simple mapping stay as they are.
char32_t UpperCodePoint(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c == 0xB5) return 0x39C;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return U'I';
    if (c == 0x17F) return U'S';
    const bool odd_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_lower) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x138 || c == 0x149) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c == 0x3C2) return 0x3A3;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c >= 0x460 && c <= 0x4FF && c != 0x482 && !(c >= 0x483 && c <= 0x489)) {
    if (c >= 0x4C1 && c <= 0x4CE) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x4CF) return 0x4C0;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;  // fullwidth Latin
  return c;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t ReadUtf8(std::string_view text, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  char32_t c = 0;
  if (b0 < 0x80) { out = b0; return 1; }
  if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; c = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; c = b0 & 0x0F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; c = b0 & 0x07; }
  else return 0;
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
    return 0;
  out = c;
  return len;
}

// ---- Texts in a Windows code page ------------------------------------------

// The code page whose bytes a text that is not UTF-8 is taken in: the one
// BOOKLOOM_ACP names for the records, else windows-1252.
int ByteTextCodePage() {
  if (const char* v = std::getenv("BOOKLOOM_ACP"); v != nullptr && *v != '\0') {
    if (const auto n = ParseInteger(v); n && *n > 0 && *n != 65001) return *n;
  }
  return 1252;
}

// Lead bytes of the double-byte code pages; the byte after one belongs to
// the same character, so it is never taken as a letter of its own.
bool IsDoubleByteCodePage(int code_page) {
  return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950 || code_page == 1361;
}
bool IsLeadByte(unsigned char b, int code_page) {
  if (code_page == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;
}

// Capitals of the upper half of a single-byte code page. In the pages with
// a Latin block the small letters E0..FE (but F7) sit 0x20 above their
// capitals; the other small letters are listed with their capitals at the
// same place, and a byte listed with itself has no capital. Bytes of a page
// without a block or a list (Thai, Hebrew, Arabic letters have no case) and
// of an unknown page stay as they are.
struct ByteCases {
  int code_page;
  bool latin_block;
  std::string_view small;
  std::string_view capital;
};
constexpr ByteCases kByteCases[] = {
    {1250, true, "\x9A\x9C\x9D\x9E\x9F\xB3\xB9\xBA\xBE\xBF", "\x8A\x8C\x8D\x8E\x8F\xA3\xA5\xAA\xBC\xAF"},
    {1251, true, "\x83\x90\x9A\x9C\x9D\x9E\x9F\xA2\xB3\xB4\xB8\xBA\xBC\xBE\xBF\xF7\xFF",
     "\x81\x80\x8A\x8C\x8D\x8E\x8F\xA1\xB2\xA5\xA8\xAA\xA3\xBD\xAF\xD7\xDF"},
    {1252, true, "\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},
    {1253, false,
     "\xB5\xDC\xDD\xDE\xDF\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5"
     "\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE",
     "\xCC\xA2\xB8\xB9\xBA\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD3\xD3\xD4\xD5"
     "\xD6\xD7\xD8\xD9\xDA\xDB\xBC\xBE\xBF"},
    {1254, true, "\x9A\x9C\xFD\xFF", "\x8A\x8C\x49\x9F"},
    {1256, false, "\x9C", "\x8C"},
    {1257, true, "\xB8\xBA\xBF", "\xA8\xAA\xAF"},
    {1258, true, "\x9C\xEC\xF2\xFE\xFF", "\x8C\xEC\xF2\xFE\x9F"},
};

unsigned char UpperByte(unsigned char b, const ByteCases* cases) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 0x20);
  if (b < 0x80 || cases == nullptr) return b;
  if (const auto at = cases->small.find(static_cast<char>(b)); at != std::string_view::npos)
    return static_cast<unsigned char>(cases->capital[at]);
  if (cases->latin_block && b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 0x20);
  return b;
}

std::string UpperCodePageBytes(std::string_view text, int code_page) {
  std::string out(text);
  if (IsDoubleByteCodePage(code_page)) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (IsLeadByte(b, code_page)) ++i;
      else if (b >= 'a' && b <= 'z') out[i] = static_cast<char>(b - 0x20);
    }
    return out;
  }
  const ByteCases* cases = nullptr;
  for (const ByteCases& c : kByteCases)
    if (c.code_page == code_page) cases = &c;
  for (char& ch : out) ch = static_cast<char>(UpperByte(static_cast<unsigned char>(ch), cases));
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t n = ReadUtf8(text, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t n = ReadUtf8(text, i, c);
    if (n == 0) {
      AppendUtf8(out, kReplacementCharacter);
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool IsAsciiText(std::string_view text) {
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0x80) != 0) return false;
  return true;
}

std::string UpperName(std::string_view text) {
  std::string out;
  // Names are mostly ASCII, where upper case is a byte for a byte; this runs
  // for every file of a book, several times over.
  if (IsAsciiText(text)) {
    out.assign(text);
    for (char& c : out) c = AsciiUpperChar(c);
    return out;
  }
  out.reserve(text.size());
  if (IsValidUtf8(text)) {
    for (std::size_t i = 0; i < text.size();) {
      char32_t c = 0;
      i += ReadUtf8(text, i, c);
      AppendUtf8(out, UpperCodePoint(c));
    }
    return out;
  }
  return UpperCodePageBytes(text, ByteTextCodePage());
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && a == b) return true;
  // Upper case maps each code point to one code point of one to four bytes
  // (byte text keeps its length), so texts whose lengths differ more than
  // sixteenfold never match: a long line is not upper-cased to learn that.
  if (a.size() > 16 * b.size() || b.size() > 16 * a.size()) return false;
  if (a.size() == b.size() && IsAsciiText(a) && IsAsciiText(b)) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (AsciiUpperChar(a[i]) != AsciiUpperChar(b[i])) return false;
    return true;
  }
  return UpperName(a) == UpperName(b);
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLinesCrlf(const std::vector<std::string>& lines) {
  std::string out;
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    auto v = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    return static_cast<std::int32_t>(negative ? -v : v);
  }
  const std::int64_t v = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find(from, start)) != std::string_view::npos; start = pos + from.size()) {
    out.append(text.substr(start, pos - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace bookloom
