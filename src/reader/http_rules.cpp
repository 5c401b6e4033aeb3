#include "reader/http_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "core/html/book_links.h"
#include "core/platform/text.h"

namespace bookloom::reader {

namespace {

// A byte position of a Range header: decimal digits, as many as the
// client likes; one beyond what 64 bits hold counts as the largest, which is
// past the end of any member.
std::optional<std::uint64_t> ParsePosition(std::string_view text) {
  text = Trim(text);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view ExtensionOf(std::string_view name) {
  const auto slash = name.find_last_of("\\/");
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

struct TypeEntry {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array kTypes{
    TypeEntry{"htm", "text/html"},
    TypeEntry{"html", "text/html"},
    TypeEntry{"shtml", "text/html"},
    TypeEntry{"xhtml", "application/xhtml+xml"},
    TypeEntry{"hta", "text/html"},
    TypeEntry{"txt", "text/plain"},
    TypeEntry{"text", "text/plain"},
    TypeEntry{"css", "text/css"},
    TypeEntry{"js", "text/javascript"},
    TypeEntry{"mjs", "text/javascript"},
    TypeEntry{"json", "application/json"},
    TypeEntry{"xml", "text/xml"},
    TypeEntry{"xsl", "text/xml"},
    TypeEntry{"csv", "text/csv"},
    TypeEntry{"jpg", "image/jpeg"},
    TypeEntry{"jpeg", "image/jpeg"},
    TypeEntry{"jpe", "image/jpeg"},
    TypeEntry{"gif", "image/gif"},
    TypeEntry{"png", "image/png"},
    TypeEntry{"bmp", "image/bmp"},
    TypeEntry{"ico", "image/x-icon"},
    TypeEntry{"svg", "image/svg+xml"},
    TypeEntry{"webp", "image/webp"},
    TypeEntry{"tif", "image/tiff"},
    TypeEntry{"tiff", "image/tiff"},
    TypeEntry{"wav", "audio/wav"},
    TypeEntry{"mp3", "audio/mpeg"},
    TypeEntry{"ogg", "audio/ogg"},
    TypeEntry{"mid", "audio/midi"},
    TypeEntry{"midi", "audio/midi"},
    TypeEntry{"mp4", "video/mp4"},
    TypeEntry{"m4v", "video/mp4"},
    TypeEntry{"webm", "video/webm"},
    TypeEntry{"avi", "video/x-msvideo"},
    TypeEntry{"mpg", "video/mpeg"},
    TypeEntry{"mpeg", "video/mpeg"},
    TypeEntry{"wmv", "video/x-ms-wmv"},
    TypeEntry{"swf", "application/x-shockwave-flash"},
    TypeEntry{"pdf", "application/pdf"},
    TypeEntry{"zip", "application/zip"},
    TypeEntry{"woff", "font/woff"},
    TypeEntry{"woff2", "font/woff2"},
    TypeEntry{"ttf", "font/ttf"},
    TypeEntry{"otf", "font/otf"},
};

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) { return html::StrictlyPercentDecoded(text); }

std::string PercentEncodePath(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::optional<std::string> MemberNameFromPath(std::string_view encoded) {
  std::optional<std::string> decoded = PercentDecode(encoded);
  if (!decoded || decoded->empty() || decoded->front() == '/' || decoded->back() == '/') return std::nullopt;
  for (const char c : *decoded)
    if (c == '\0' || c == '\\' || c == ':') return std::nullopt;
  std::string name;
  name.reserve(decoded->size());
  std::size_t start = 0;
  while (start <= decoded->size()) {
    auto end = decoded->find('/', start);
    if (end == std::string::npos) end = decoded->size();
    const std::string_view segment = std::string_view(*decoded).substr(start, end - start);
    start = end + 1;
    // "images//a.png" and "./a.png" name what a web server finds there.
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return std::nullopt;
    if (!name.empty()) name += '\\';
    name += segment;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

std::string MemberUrl(std::string_view member_name) {
  std::string path(member_name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return "/book/" + PercentEncodePath(path);
}

std::optional<std::string> OutsideAddress(std::string_view address) {
  constexpr std::size_t kLongest = 4096;
  if (address.empty() || address.size() > kLongest) return std::nullopt;
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\x7F') return std::nullopt;
  const auto colon = address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = AsciiLower(address.substr(0, colon));
  const std::string_view rest = address.substr(colon + 1);
  if (scheme == "mailto") {
    if (rest.empty()) return std::nullopt;
  } else if (scheme == "http" || scheme == "https") {
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/') return std::nullopt;
  } else {
    return std::nullopt;
  }
  return scheme + std::string(address.substr(colon));
}

bool HostAllowed(std::string_view host, unsigned port) {
  const std::string suffix = ":" + std::to_string(port);
  if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix) return false;
  const std::string name = AsciiLower(host.substr(0, host.size() - suffix.size()));
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool OriginAllowed(std::string_view origin, unsigned port) {
  constexpr std::string_view kScheme = "http://";
  if (origin.size() <= kScheme.size() || AsciiLower(origin.substr(0, kScheme.size())) != kScheme) return false;
  return HostAllowed(origin.substr(kScheme.size()), port);
}

RangeRequest ParseRange(std::string_view header, std::uint64_t size) {
  RangeRequest out;
  header = Trim(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size() || AsciiLower(header.substr(0, kUnit.size())) != kUnit) return out;
  const std::string_view ranges = Trim(header.substr(kUnit.size()));
  if (ranges.find(',') != std::string_view::npos) return out;
  const auto dash = ranges.find('-');
  if (dash == std::string_view::npos) return out;
  const std::string_view first_text = Trim(ranges.substr(0, dash));
  const std::string_view last_text = Trim(ranges.substr(dash + 1));
  if (first_text.empty()) {
    const auto suffix = ParsePosition(last_text);
    if (!suffix) return out;
    if (*suffix == 0 || size == 0) {
      out.kind = RangeKind::kUnsatisfiable;
      return out;
    }
    out.kind = RangeKind::kPartial;
    out.range.first = *suffix >= size ? 0 : size - *suffix;
    out.range.last = size - 1;
    return out;
  }
  const auto first = ParsePosition(first_text);
  if (!first) return out;
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    const auto parsed = ParsePosition(last_text);
    if (!parsed || *parsed < *first) return out;
    if (*parsed < last) last = *parsed;
  }
  if (*first >= size) {
    out.kind = RangeKind::kUnsatisfiable;
    return out;
  }
  out.kind = RangeKind::kPartial;
  out.range = {*first, last};
  return out;
}

bool AcceptsDeflate(std::string_view accept_encoding) {
  std::size_t start = 0;
  while (start <= accept_encoding.size()) {
    auto end = accept_encoding.find(',', start);
    if (end == std::string_view::npos) end = accept_encoding.size();
    std::string_view item = Trim(accept_encoding.substr(start, end - start));
    start = end + 1;
    std::string_view coding = item;
    std::string_view params;
    if (const auto semi = item.find(';'); semi != std::string_view::npos) {
      coding = Trim(item.substr(0, semi));
      params = Trim(item.substr(semi + 1));
    }
    if (!SameAscii(coding, "deflate")) continue;
    if (params.empty()) return true;
    const std::string lower = AsciiLower(params);
    if (lower.rfind("q=", 0) != 0) return true;
    const std::string_view q = Trim(std::string_view(lower).substr(2));
    // q=0, q=0.0, q=0.000 refuse; anything else accepts.
    return q.find_first_not_of("0.") != std::string_view::npos;
  }
  return false;
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  std::size_t start = 0;
  while (start <= header.size()) {
    auto end = header.find(';', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view item = Trim(header.substr(start, end - start));
    start = end + 1;
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    if (Trim(item.substr(0, eq)) == name) return std::string(Trim(item.substr(eq + 1)));
  }
  return std::nullopt;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  // The length of our own token is no secret; its bytes are.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return diff == 0;
}

std::string_view ContentTypeFor(std::string_view name) {
  const std::string extension = AsciiLower(ExtensionOf(name));
  for (const TypeEntry& entry : kTypes)
    if (entry.extension == extension) return entry.type;
  return "application/octet-stream";
}

bool IsHtmlName(std::string_view name) {
  const std::string extension = AsciiLower(ExtensionOf(name));
  return extension == "htm" || extension == "html" || extension == "shtml" || extension == "xhtml" ||
         extension == "hta";
}

bool IsTextName(std::string_view name) {
  const std::string extension = AsciiLower(ExtensionOf(name));
  return extension == "txt" || extension == "text";
}

}  // namespace bookloom::reader
