#include "core/html/book_links.h"

#include <vector>

namespace bookloom::html {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decoded(std::string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
    } else if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (strict) {
      return std::nullopt;
    } else {
      out += '%';
    }
  }
  return out;
}

}  // namespace

std::string PercentDecoded(std::string_view text) { return *Decoded(text, false); }

std::optional<std::string> StrictlyPercentDecoded(std::string_view text) { return Decoded(text, true); }

std::optional<std::string> ResolvedPath(std::string_view folder, std::string_view reference) {
  std::vector<std::string_view> parts;
  const auto add = [&parts](std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find_first_of("/\\", start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    return true;
  };
  if (!reference.empty() && (reference[0] == '/' || reference[0] == '\\')) folder = {};
  if (!add(folder) || !add(reference)) return std::nullopt;
  std::string out;
  for (const std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::string RelativeHref(std::string_view from, std::string_view target) {
  // The folders both share, then one ".." for each folder of from beyond them.
  std::size_t common = 0;
  for (std::size_t i = 0; i < from.size() && i < target.size() && from[i] == target[i]; ++i)
    if (from[i] == '/') common = i + 1;
  std::string out;
  for (std::size_t i = common; i < from.size(); ++i)
    if (from[i] == '/') out += "../";
  out += target.substr(common);
  return out;
}

}  // namespace bookloom::html
