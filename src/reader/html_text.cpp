#include "reader/html_text.h"

#include <array>
#include <cctype>
#include <algorithm>
#include <charconv>
#include <optional>

#include "reader/utf8.h"

namespace bookloom::reader {

namespace {

struct Entity {
  std::string_view name;
  char32_t code_point;
};

// The references pages commonly use; anything else stays as written.
constexpr std::array kEntities{
    Entity{"amp", U'&'},      Entity{"lt", U'<'},        Entity{"gt", U'>'},        Entity{"quot", U'"'},
    Entity{"apos", U'\''},    Entity{"nbsp", 0xA0},      Entity{"copy", 0xA9},      Entity{"reg", 0xAE},
    Entity{"trade", 0x2122},  Entity{"hellip", 0x2026},  Entity{"mdash", 0x2014},   Entity{"ndash", 0x2013},
    Entity{"lsquo", 0x2018},  Entity{"rsquo", 0x2019},   Entity{"ldquo", 0x201C},   Entity{"rdquo", 0x201D},
    Entity{"laquo", 0xAB},    Entity{"raquo", 0xBB},     Entity{"middot", 0xB7},    Entity{"bull", 0x2022},
    Entity{"deg", 0xB0},      Entity{"times", 0xD7},     Entity{"divide", 0xF7},    Entity{"euro", 0x20AC},
    Entity{"pound", 0xA3},    Entity{"yen", 0xA5},       Entity{"cent", 0xA2},      Entity{"sect", 0xA7},
    Entity{"para", 0xB6},     Entity{"shy", 0xAD},       Entity{"iexcl", 0xA1},     Entity{"iquest", 0xBF},
    Entity{"Agrave", 0xC0},   Entity{"Aacute", 0xC1},    Entity{"Acirc", 0xC2},     Entity{"Atilde", 0xC3},
    Entity{"Auml", 0xC4},     Entity{"Aring", 0xC5},     Entity{"AElig", 0xC6},     Entity{"Ccedil", 0xC7},
    Entity{"Egrave", 0xC8},   Entity{"Eacute", 0xC9},    Entity{"Ecirc", 0xCA},     Entity{"Euml", 0xCB},
    Entity{"Igrave", 0xCC},   Entity{"Iacute", 0xCD},    Entity{"Icirc", 0xCE},     Entity{"Iuml", 0xCF},
    Entity{"Ntilde", 0xD1},   Entity{"Ograve", 0xD2},    Entity{"Oacute", 0xD3},    Entity{"Ocirc", 0xD4},
    Entity{"Otilde", 0xD5},   Entity{"Ouml", 0xD6},      Entity{"Oslash", 0xD8},    Entity{"Ugrave", 0xD9},
    Entity{"Uacute", 0xDA},   Entity{"Ucirc", 0xDB},     Entity{"Uuml", 0xDC},      Entity{"Yacute", 0xDD},
    Entity{"szlig", 0xDF},    Entity{"agrave", 0xE0},    Entity{"aacute", 0xE1},    Entity{"acirc", 0xE2},
    Entity{"atilde", 0xE3},   Entity{"auml", 0xE4},      Entity{"aring", 0xE5},     Entity{"aelig", 0xE6},
    Entity{"ccedil", 0xE7},   Entity{"egrave", 0xE8},    Entity{"eacute", 0xE9},    Entity{"ecirc", 0xEA},
    Entity{"euml", 0xEB},     Entity{"igrave", 0xEC},    Entity{"iacute", 0xED},    Entity{"icirc", 0xEE},
    Entity{"iuml", 0xEF},     Entity{"ntilde", 0xF1},    Entity{"ograve", 0xF2},    Entity{"oacute", 0xF3},
    Entity{"ocirc", 0xF4},    Entity{"otilde", 0xF5},    Entity{"ouml", 0xF6},      Entity{"oslash", 0xF8},
    Entity{"ugrave", 0xF9},   Entity{"uacute", 0xFA},    Entity{"ucirc", 0xFB},     Entity{"uuml", 0xFC},
    Entity{"yacute", 0xFD},   Entity{"yuml", 0xFF},      Entity{"OElig", 0x152},    Entity{"oelig", 0x153},
    Entity{"Scaron", 0x160},  Entity{"scaron", 0x161},   Entity{"ensp", 0x2002},    Entity{"emsp", 0x2003},
    Entity{"thinsp", 0x2009},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Appends text with runs of blanks (and no-break spaces) collapsed to one.
class TextSink {
 public:
  void Blank() { pending_blank_ = !out_.empty(); }
  void Append(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (IsBlank(c)) {
        Blank();
        continue;
      }
      if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {  // U+00A0
        Blank();
        ++i;
        continue;
      }
      if (pending_blank_) out_ += ' ';
      pending_blank_ = false;
      out_ += c;
    }
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
  bool pending_blank_ = false;
};

// Resolves the character reference at text[pos] ("&amp;", "&#233;",
// "&#xE9;"); returns the characters consumed, 0 when it is none.
std::size_t ReadReference(std::string_view text, std::size_t pos, std::string& out) {
  const std::size_t limit = std::min(text.size(), pos + 40);
  std::size_t end = pos + 1;
  while (end < limit && text[end] != ';' && !IsBlank(text[end]) && text[end] != '&' && text[end] != '<') ++end;
  const bool terminated = end < text.size() && text[end] == ';';
  const std::string_view name = text.substr(pos + 1, end - pos - 1);
  if (name.empty()) return 0;
  char32_t code_point = 0;
  if (name[0] == '#') {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t value = 0;
    const auto [p, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (error != std::errc() || p != digits.data() + digits.size() || digits.empty()) return 0;
    code_point = (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) ? kReplacementCharacter
                                                                                          : char32_t(value);
  } else {
    bool found = false;
    for (const Entity& entity : kEntities) {
      if (entity.name == name) {
        code_point = entity.code_point;
        found = true;
        break;
      }
    }
    if (!found) return 0;
  }
  AppendUtf8(out, code_point);
  return end - pos + (terminated ? 1 : 0);
}

std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::size_t used = ReadReference(text, i, out);
      if (used > 0) {
        i += used - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool StartsWithTag(std::string_view text, std::size_t pos, std::string_view name) {
  if (pos + 1 + name.size() > text.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[pos + 1 + k])) != name[k]) return false;
  const std::size_t after = pos + 1 + name.size();
  return after == text.size() || IsBlank(text[after]) || text[after] == '>' || text[after] == '/';
}

// Position just after the closing tag </name>, or the end of text.
std::size_t SkipPast(std::string_view text, std::size_t pos, std::string_view name) {
  while ((pos = text.find("</", pos)) != std::string_view::npos) {
    bool same = pos + 2 + name.size() <= text.size();
    for (std::size_t k = 0; same && k < name.size(); ++k)
      same = std::tolower(static_cast<unsigned char>(text[pos + 2 + k])) == name[k];
    if (same) {
      const auto close = text.find('>', pos);
      return close == std::string_view::npos ? text.size() : close + 1;
    }
    pos += 2;
  }
  return text.size();
}

// The value of attribute name in tag (the text from "<" to ">"), decoded;
// nothing when the tag lacks it.
std::optional<std::string> AttributeValue(std::string_view tag, std::string_view name) {
  std::size_t i = tag.find_first_of(" \t\r\n\f/");
  while (i != std::string_view::npos && i < tag.size()) {
    while (i < tag.size() && (IsBlank(tag[i]) || tag[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') ++i;
    const std::string_view attribute = tag.substr(name_start, i - name_start);
    if (attribute.empty()) break;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    std::string_view value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsBlank(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        const auto end = tag.find(quote, i);
        value = tag.substr(i, (end == std::string_view::npos ? tag.size() : end) - i);
        i = end == std::string_view::npos ? tag.size() : end + 1;
      } else {
        const std::size_t start = i;
        while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '>') ++i;
        value = tag.substr(start, i - start);
      }
    }
    bool same = attribute.size() == name.size();
    for (std::size_t k = 0; same && k < name.size(); ++k)
      same = std::tolower(static_cast<unsigned char>(attribute[k])) == name[k];
    if (same) return Decode(value);
  }
  return std::nullopt;
}

void AddKeywords(std::string_view tag, std::vector<std::string>& keywords) {
  const auto name = AttributeValue(tag, "name");
  if (!name || name->size() != 8) return;
  std::string lower(*name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "keywords") return;
  const auto content = AttributeValue(tag, "content");
  if (!content) return;
  // Keywords are parted by commas or semicolons, also their fullwidth forms.
  std::string text;
  text.reserve(content->size());
  for (std::size_t i = 0; i < content->size();) {
    const std::string_view rest = std::string_view(*content).substr(i);
    if (rest.starts_with("\xEF\xBC\x8C") || rest.starts_with("\xEF\xBC\x9B") || rest.starts_with("\xE3\x80\x81")) {
      text += ',';
      i += 3;
    } else {
      text += rest.front();
      ++i;
    }
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find_first_of(",;", start);
    if (end == std::string::npos) end = text.size();
    TextSink sink;
    sink.Append(std::string_view(text).substr(start, end - start));
    std::string keyword = sink.Take();
    if (!keyword.empty() && std::find(keywords.begin(), keywords.end(), keyword) == keywords.end())
      keywords.push_back(std::move(keyword));
    start = end + 1;
  }
}

}  // namespace

PageText ExtractHtmlText(std::string_view html) {
  PageText page;
  TextSink body;
  std::size_t i = 0;
  std::size_t text_start = 0;
  auto flush = [&](std::size_t end) {
    if (end > text_start) body.Append(Decode(html.substr(text_start, end - text_start)));
  };
  while (i < html.size()) {
    if (html[i] != '<') {
      ++i;
      continue;
    }
    flush(i);
    if (html.compare(i, 4, "<!--") == 0) {
      const auto end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
    } else if (StartsWithTag(html, i, "script") || StartsWithTag(html, i, "style")) {
      i = SkipPast(html, i, StartsWithTag(html, i, "script") ? "script" : "style");
      body.Blank();
    } else if (StartsWithTag(html, i, "title")) {
      const auto open_end = html.find('>', i);
      const std::size_t content = open_end == std::string_view::npos ? html.size() : open_end + 1;
      const std::size_t after = SkipPast(html, content, "title");
      const auto close = html.rfind("</", after);
      const std::size_t content_end = (close != std::string_view::npos && close >= content) ? close : after;
      TextSink title;
      title.Append(Decode(html.substr(content, content_end - content)));
      if (page.title.empty()) page.title = title.Take();
      i = after;
    } else {
      const bool tag = i + 1 < html.size() &&
                       (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/' ||
                        html[i + 1] == '!' || html[i + 1] == '?');
      if (!tag) {
        text_start = i;
        ++i;
        continue;
      }
      // Skip the tag, honouring quoted attribute values that may hold ">".
      std::size_t k = i + 1;
      char quote = 0;
      for (; k < html.size(); ++k) {
        if (quote != 0) {
          if (html[k] == quote) quote = 0;
        } else if (html[k] == '"' || html[k] == '\'') {
          quote = html[k];
        } else if (html[k] == '>') {
          break;
        }
      }
      if (StartsWithTag(html, i, "meta")) AddKeywords(html.substr(i, k - i), page.keywords);
      i = k < html.size() ? k + 1 : html.size();
      // Tags separate words (<td>a</td><td>b</td> is "a b"), inline ones too:
      // a blank too many costs nothing in a search.
      body.Blank();
    }
    text_start = i;
  }
  flush(html.size());
  page.body = body.Take();
  return page;
}

PageText ExtractPlainText(std::string_view text) {
  TextSink sink;
  sink.Append(text);
  return {{}, sink.Take(), {}};
}

}  // namespace bookloom::reader
