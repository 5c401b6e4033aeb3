#include "core/platform/page_charset.h"

#include <array>
#include <cctype>
#include <vector>

#include "core/platform/text.h"

namespace bookloom {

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

struct Label {
  std::string_view name;
  int codepage;
};

// Labels after the WHATWG encoding list, narrowed to what the tables hold.
// As browsers do, ISO 8859-1 and ASCII mean windows-1252, ISO 8859-9 means
// windows-1254, TIS-620 and ISO 8859-11 mean windows-874, and the GB labels
// mean GBK.
constexpr std::array kLabels{
    Label{"utf-8", 65001},          Label{"utf8", 65001},            Label{"unicode-1-1-utf-8", 65001},
    Label{"utf-16", 1200},          Label{"utf-16le", 1200},         Label{"unicode", 1200},
    Label{"utf-16be", 1201},        Label{"unicodefffe", 1201},      Label{"windows-1252", 1252},
    Label{"iso-8859-1", 1252},      Label{"iso8859-1", 1252},        Label{"iso_8859-1", 1252},
    Label{"latin1", 1252},          Label{"l1", 1252},               Label{"us-ascii", 1252},
    Label{"ascii", 1252},           Label{"cp1252", 1252},           Label{"cp819", 1252},
    Label{"ibm819", 1252},          Label{"x-cp1252", 1252},         Label{"iso-ir-100", 1252},
    Label{"windows-1250", 1250},    Label{"cp1250", 1250},           Label{"x-cp1250", 1250},
    Label{"windows-1251", 1251},    Label{"cp1251", 1251},           Label{"x-cp1251", 1251},
    Label{"windows-1253", 1253},    Label{"cp1253", 1253},           Label{"x-cp1253", 1253},
    Label{"windows-1254", 1254},    Label{"cp1254", 1254},           Label{"x-cp1254", 1254},
    Label{"iso-8859-9", 1254},      Label{"iso8859-9", 1254},        Label{"latin5", 1254},
    Label{"windows-1255", 1255},    Label{"cp1255", 1255},           Label{"x-cp1255", 1255},
    Label{"windows-1256", 1256},    Label{"cp1256", 1256},           Label{"x-cp1256", 1256},
    Label{"windows-1257", 1257},    Label{"cp1257", 1257},           Label{"x-cp1257", 1257},
    Label{"windows-1258", 1258},    Label{"cp1258", 1258},           Label{"x-cp1258", 1258},
    Label{"windows-874", 874},      Label{"dos-874", 874},           Label{"tis-620", 874},
    Label{"iso-8859-11", 874},      Label{"iso8859-11", 874},        Label{"gbk", 936},
    Label{"gb2312", 936},           Label{"x-gbk", 936},             Label{"cp936", 936},
    Label{"gb_2312", 936},          Label{"gb_2312-80", 936},        Label{"chinese", 936},
    Label{"csgb2312", 936},         Label{"iso-ir-58", 936},         Label{"gb18030", 936},
    Label{"windows-936", 936},      Label{"big5", 950},              Label{"big5-hkscs", 950},
    Label{"cn-big5", 950},          Label{"csbig5", 950},            Label{"x-x-big5", 950},
    Label{"cp950", 950},            Label{"windows-950", 950},       Label{"shift_jis", 932},
    Label{"shift-jis", 932},        Label{"sjis", 932},              Label{"x-sjis", 932},
    Label{"ms_kanji", 932},         Label{"csshiftjis", 932},        Label{"windows-31j", 932},
    Label{"ms932", 932},            Label{"cp932", 932},             Label{"windows-932", 932},
    Label{"euc-kr", 949},           Label{"ks_c_5601-1987", 949},    Label{"ks_c_5601-1989", 949},
    Label{"ksc5601", 949},          Label{"ksc_5601", 949},          Label{"korean", 949},
    Label{"cseuckr", 949},          Label{"csksc56011987", 949},     Label{"iso-ir-149", 949},
    Label{"cp949", 949},            Label{"windows-949", 949},       Label{"iso-8859-2", 28592},
    Label{"iso8859-2", 28592},      Label{"latin2", 28592},          Label{"l2", 28592},
    Label{"iso-8859-3", 28593},     Label{"latin3", 28593},          Label{"iso-8859-4", 28594},
    Label{"latin4", 28594},         Label{"iso-8859-5", 28595},      Label{"cyrillic", 28595},
    Label{"iso-8859-6", 28596},     Label{"arabic", 28596},          Label{"iso-8859-7", 28597},
    Label{"greek", 28597},          Label{"iso-8859-8", 28598},      Label{"hebrew", 28598},
    Label{"iso-8859-13", 28603},    Label{"iso-8859-15", 28605},     Label{"latin9", 28605},
    Label{"koi8-r", 20866},         Label{"koi8", 20866},            Label{"cskoi8r", 20866},
    Label{"koi8-u", 21866},         Label{"koi8-ru", 21866},
};

std::string LowerTrimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return out;
}

}  // namespace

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

std::optional<int> CodepageForLabel(std::string_view label) {
  const std::string key = LowerTrimmed(label);
  for (const Label& entry : kLabels)
    if (entry.name == key) return entry.codepage;
  return std::nullopt;
}

}  // namespace bookloom
