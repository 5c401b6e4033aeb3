#include "core/html/html_text.h"

#include <algorithm>
#include <cstring>

namespace bookloom::html {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool SameName(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t k = 0; k < lower.size(); ++k)
    if (AsciiLower(text[k]) != lower[k]) return false;
  return true;
}

// Where "</name" next occurs in text from from on, letter case ignored.
std::size_t FindEndTag(std::string_view text, std::size_t from, std::string_view name) {
  while ((from = text.find("</", from)) != std::string_view::npos) {
    const std::string_view after = text.substr(from + 2, name.size());
    if (SameName(after, name)) {
      const std::size_t next = from + 2 + name.size();
      if (next >= text.size() || IsSpace(text[next]) || text[next] == '>' || text[next] == '/') return from;
    }
    from += 2;
  }
  return std::string_view::npos;
}

bool IsRawTextElement(std::string_view name) { return SameName(name, "script") || SameName(name, "style"); }

}  // namespace

bool Token::Is(std::string_view lower_name) const {
  return (kind == TokenKind::kStartTag || kind == TokenKind::kEndTag) && SameName(name, lower_name);
}

std::optional<std::string_view> Token::Attribute(std::string_view lower_name) const {
  if (kind != TokenKind::kStartTag) return std::nullopt;
  const std::string_view tag = text;
  std::size_t i = 1 + name.size();
  while (i < tag.size()) {
    while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') ++i;
    const std::string_view attribute = tag.substr(name_start, i - name_start);
    if (attribute.empty()) break;
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    std::string_view value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        const std::size_t end = std::min(tag.find(quote, i), tag.size());
        value = tag.substr(i, end - i);
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>') ++i;
        value = tag.substr(start, i - start);
      }
    }
    if (SameName(attribute, lower_name)) return value;
  }
  return std::nullopt;
}

bool Tokenizer::Next(Token& token) {
  cut_short_ = false;
  const std::string_view html = html_;
  if (pos_ >= html.size()) return false;
  const std::size_t start = pos_;
  if (!raw_until_.empty()) {
    const std::size_t end = FindEndTag(html, pos_, raw_until_);
    raw_until_ = {};
    pos_ = end == std::string_view::npos ? html.size() : end;
    cut_short_ = end == std::string_view::npos;
    token = {TokenKind::kRawText, html.substr(start, pos_ - start), {}};
    if (pos_ > start) return true;
    return Next(token);
  }
  if (html[start] != '<' || start + 1 >= html.size()) {
    // Text runs to the next "<" that starts something.
    std::size_t end = start + 1;
    while ((end = html.find('<', end)) != std::string_view::npos && end + 1 < html.size()) {
      const char next = html[end + 1];
      if (IsAsciiLetter(next) || next == '/' || next == '!' || next == '?') break;
      ++end;
    }
    pos_ = end == std::string_view::npos || end + 1 >= html.size() ? html.size() : end;
    token = {TokenKind::kText, html.substr(start, pos_ - start), {}};
    return true;
  }
  const char next = html[start + 1];
  if (html.compare(start, 4, "<!--") == 0) {
    const std::size_t end = html.find("-->", start + 4);
    pos_ = end == std::string_view::npos ? html.size() : end + 3;
    cut_short_ = end == std::string_view::npos;
    token = {TokenKind::kComment, html.substr(start, pos_ - start), {}};
    return true;
  }
  const bool end_tag = next == '/' && start + 2 < html.size() && IsAsciiLetter(html[start + 2]);
  if (!IsAsciiLetter(next) && !end_tag) {
    if (next != '!' && next != '?' && next != '/') {
      token = {TokenKind::kText, html.substr(start, 1), {}};
      pos_ = start + 1;
      return true;
    }
    const std::size_t end = html.find('>', start);
    pos_ = end == std::string_view::npos ? html.size() : end + 1;
    cut_short_ = end == std::string_view::npos;
    token = {TokenKind::kOther, html.substr(start, pos_ - start), {}};
    return true;
  }
  const std::size_t name_start = start + (end_tag ? 2 : 1);
  std::size_t k = name_start;
  while (k < html.size() && !IsSpace(html[k]) && html[k] != '>' && html[k] != '/') ++k;
  const std::string_view name = html.substr(name_start, k - name_start);
  // The rest of the tag, honouring quoted attribute values that may hold ">".
  char quote = 0;
  for (; k < html.size(); ++k) {
    const char c = html[k];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (!end_tag && (c == '"' || c == '\'') && k > 0 && (html[k - 1] == '=' || IsSpace(html[k - 1]))) {
      quote = c;
    } else if (c == '>') {
      break;
    }
  }
  cut_short_ = k >= html.size();
  pos_ = cut_short_ ? html.size() : k + 1;
  token = {end_tag ? TokenKind::kEndTag : TokenKind::kStartTag, html.substr(start, pos_ - start), name};
  if (!end_tag && IsRawTextElement(name)) raw_until_ = name;
  return true;
}

namespace {

// Follows where a token stands: inside inline SVG or MathML (whose <title>
// elements are not the page's), inside <head>.
class Place {
 public:
  void Enter(const Token& token) {
    if (token.Is("svg") || token.Is("math")) {
      if (token.kind == TokenKind::kStartTag && token.text.size() >= 2 && token.text[token.text.size() - 2] != '/')
        ++foreign_;
      else if (token.kind == TokenKind::kEndTag && foreign_ > 0)
        --foreign_;
    } else if (token.Is("head")) {
      if (token.kind == TokenKind::kStartTag) head_ = kInside;
      else if (head_ == kInside) head_ = kClosed;
    } else if (token.kind == TokenKind::kStartTag && token.Is("body")) {
      if (head_ != kNever) head_ = kClosed;
    }
  }
  // Whether a <title> here is the page's.
  bool TitleCounts() const { return foreign_ == 0 && head_ != kClosed; }
  // Whether no <title> can count from here on.
  bool PastHead() const { return head_ == kClosed; }

 private:
  enum { kNever, kInside, kClosed } head_ = kNever;
  int foreign_ = 0;
};

}  // namespace

TitleScan ScanTitle(std::string_view html, bool complete) {
  TitleScan scan;
  Tokenizer tokens(html);
  Place place;
  Token token;
  while (tokens.Next(token)) {
    place.Enter(token);
    if (place.PastHead()) return scan;
    if (token.kind != TokenKind::kStartTag || !token.Is("title") || !place.TitleCounts()) continue;
    std::string raw;
    while (tokens.Next(token)) {
      if (token.kind == TokenKind::kEndTag && token.Is("title")) {
        scan.status = TitleScan::kFound;
        scan.raw = std::move(raw);
        return scan;
      }
      if (token.kind == TokenKind::kText) raw += token.text;
      else if (token.kind != TokenKind::kComment) raw += ' ';  // a tag between two words still parts them
    }
    break;
  }
  if (!complete) scan.status = TitleScan::kUndecided;
  return scan;
}

std::string TitleText(std::string_view raw) { return CollapseWhiteSpace(DecodeReferences(raw)); }

namespace {

void AddKeywords(const Token& tag, std::vector<std::string>& keywords) {
  const auto name = tag.Attribute("name");
  if (!name || !SameName(DecodeReferences(*name), "keywords")) return;
  const auto content = tag.Attribute("content");
  if (!content) return;
  // Keywords are parted by commas or semicolons, also their fullwidth forms.
  const std::string decoded = DecodeReferences(*content);
  std::string text;
  text.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size();) {
    const std::string_view rest = std::string_view(decoded).substr(i);
    if (rest.starts_with("\xEF\xBC\x8C") || rest.starts_with("\xEF\xBC\x9B") || rest.starts_with("\xE3\x80\x81")) {
      text += ',';
      i += 3;
    } else {
      text += decoded[i++];
    }
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",;", start);
    if (end == std::string::npos) end = text.size();
    std::string keyword = CollapseWhiteSpace(std::string_view(text).substr(start, end - start));
    if (!keyword.empty() && std::find(keywords.begin(), keywords.end(), keyword) == keywords.end())
      keywords.push_back(std::move(keyword));
    start = end + 1;
  }
}

bool IsHeading(const Token& token) {
  return token.name.size() == 2 && AsciiLower(token.name[0]) == 'h' && token.name[1] >= '1' && token.name[1] <= '6';
}

// Appends text decoded, with white space collapsed across calls.
class TextSink {
 public:
  explicit TextSink(std::string& out) : out_(out) {}
  void Blank() { pending_blank_ = !out_.empty(); }
  void Append(std::string_view raw) {
    const std::string text = raw.find('&') == std::string_view::npos ? std::string() : DecodeReferences(raw);
    const std::string_view decoded = text.empty() ? raw : std::string_view(text);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      const char c = decoded[i];
      const bool nbsp = c == '\xC2' && i + 1 < decoded.size() && decoded[i + 1] == '\xA0';
      if (IsSpace(c) || nbsp) {
        Blank();
        if (nbsp) ++i;
        continue;
      }
      if (pending_blank_) out_ += ' ';
      pending_blank_ = false;
      out_ += c;
    }
  }

 private:
  std::string& out_;
  bool pending_blank_ = false;
};

}  // namespace

// Elements that begin and end a block of text: the ones browsers lay out
// on lines of their own, and table cells.
bool IsBlock(const Token& token) {
  static constexpr std::string_view kBlocks[] = {
      "address", "article", "aside", "blockquote", "br", "caption", "dd", "details", "dialog", "div", "dl", "dt",
      "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr",
      "li", "main", "menu", "nav", "ol", "p", "pre", "section", "summary", "table", "td", "th", "tr", "ul"};
  for (const std::string_view name : kBlocks)
    if (token.Is(name)) return true;
  return false;
}

PageText ExtractPageText(std::string_view html) {
  PageText page;
  const auto end_block = [&page] {
    if (!page.body.empty() && (page.blocks.empty() || page.blocks.back() < page.body.size()))
      page.blocks.push_back(page.body.size());
  };
  TextSink body(page.body);
  TextSink headings(page.headings);
  Tokenizer tokens(html);
  Place place;
  Token token;
  bool title_done = false;
  int heading_depth = 0;
  while (tokens.Next(token)) {
    place.Enter(token);
    switch (token.kind) {
      case TokenKind::kText:
        body.Append(token.text);
        if (heading_depth > 0) headings.Append(token.text);
        break;
      case TokenKind::kStartTag:
        if (token.Is("title")) {
          // The title's text is the title's, not the body's; a second title
          // and one inside SVG are left out altogether.
          std::string raw;
          bool closed = false;
          while (tokens.Next(token)) {
            if (token.kind == TokenKind::kEndTag && token.Is("title")) {
              closed = true;
              break;
            }
            if (token.kind == TokenKind::kText) raw += token.text;
            else if (token.kind != TokenKind::kComment) raw += ' ';
          }
          if (closed && !title_done && place.TitleCounts()) {
            page.title = TitleText(raw);
            title_done = true;
          }
          body.Blank();
          break;
        }
        if (token.Is("meta")) AddKeywords(token, page.keywords);
        if (IsHeading(token)) {
          if (heading_depth++ == 0) headings.Blank();
        }
        if (IsBlock(token)) end_block();
        body.Blank();
        break;
      case TokenKind::kEndTag:
        if (IsHeading(token) && heading_depth > 0) --heading_depth;
        if (IsBlock(token)) end_block();
        body.Blank();
        break;
      case TokenKind::kRawText:
        body.Blank();
        break;
      case TokenKind::kComment:
      case TokenKind::kOther:
        break;
    }
  }
  end_block();
  return page;
}

PageText ExtractPlainText(std::string_view text) {
  PageText page;
  page.body = CollapseWhiteSpace(text);
  return page;
}

}  // namespace bookloom::html
