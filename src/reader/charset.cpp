#include "reader/charset.h"

#include <algorithm>
#include <cctype>

#include "core/platform/text.h"
#include "reader/codepages.h"

namespace bookloom::reader {

namespace {

constexpr std::size_t kPrescanBytes = 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value after "charset=" in a content attribute ("text/html; charset=gbk").
std::string CharsetFromContent(std::string_view content) {
  const std::string lower = Lower(content);
  const auto at = lower.find("charset");
  if (at == std::string::npos) return {};
  std::size_t i = at + 7;
  while (i < lower.size() && IsSpace(lower[i])) ++i;
  if (i >= lower.size() || lower[i] != '=') return {};
  ++i;
  while (i < lower.size() && IsSpace(lower[i])) ++i;
  if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) {
    const char quote = lower[i++];
    const auto end = lower.find(quote, i);
    return end == std::string::npos ? std::string() : lower.substr(i, end - i);
  }
  std::size_t end = i;
  while (end < lower.size() && !IsSpace(lower[end]) && lower[end] != ';') ++end;
  return lower.substr(i, end - i);
}

struct Attribute {
  std::string name;
  std::string value;
};

// Reads the attributes of a tag starting at text[pos] (just after "<meta")
// up to its ">"; pos is left after the tag.
std::vector<Attribute> ReadAttributes(std::string_view text, std::size_t& pos) {
  std::vector<Attribute> out;
  while (pos < text.size()) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] == '>') break;
    std::size_t start = pos;
    while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != '=' && text[pos] != '>') ++pos;
    Attribute attribute{Lower(text.substr(start, pos - start)), {}};
    while (pos < text.size() && IsSpace(text[pos]) && text[pos] != '/') ++pos;
    if (pos < text.size() && text[pos] == '=') {
      ++pos;
      while (pos < text.size() && IsSpace(text[pos]) && text[pos] != '/') ++pos;
      if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos++];
        start = pos;
        while (pos < text.size() && text[pos] != quote) ++pos;
        attribute.value = std::string(text.substr(start, pos - start));
        if (pos < text.size()) ++pos;
      } else {
        start = pos;
        while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != '>') ++pos;
        attribute.value = std::string(text.substr(start, pos - start));
      }
    }
    if (attribute.name.empty()) ++pos;
    else out.push_back(std::move(attribute));
  }
  return out;
}

}  // namespace

std::string DecodeBookText(std::string_view bytes, int codepage) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeToUtf8(bytes, codepage > 0 && CanDecode(codepage) ? codepage : kWesternCodepage);
}

std::string DeclaredCharset(std::string_view page) {
  const std::string_view head = page.substr(0, std::min(page.size(), kPrescanBytes));
  const std::string lower = Lower(head);
  if (lower.rfind("<?xml", 0) == 0) {
    const auto end = lower.find("?>");
    const auto enc = lower.find("encoding", 0);
    if (enc != std::string::npos && (end == std::string::npos || enc < end)) {
      std::size_t i = enc + 8;
      while (i < lower.size() && (lower[i] == ' ' || lower[i] == '=')) ++i;
      if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) {
        const char quote = lower[i++];
        const auto close = lower.find(quote, i);
        if (close != std::string::npos) return lower.substr(i, close - i);
      }
    }
  }
  std::size_t pos = 0;
  while ((pos = lower.find("<meta", pos)) != std::string::npos) {
    pos += 5;
    if (pos < lower.size() && !IsSpace(lower[pos])) continue;
    const std::vector<Attribute> attributes = ReadAttributes(lower, pos);
    bool http_equiv = false;
    std::string content;
    for (const Attribute& attribute : attributes) {
      if (attribute.name == "charset" && !attribute.value.empty()) return std::string(Trim(attribute.value));
      if (attribute.name == "http-equiv" && Lower(attribute.value) == "content-type") http_equiv = true;
      if (attribute.name == "content") content = attribute.value;
    }
    if (http_equiv) {
      std::string charset = CharsetFromContent(content);
      if (!charset.empty()) return charset;
    }
  }
  return {};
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
