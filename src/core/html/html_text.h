#pragma once
// The one reader of HTML text: character references, a tokenizer, a page's
// title and its readable text. The folder builder takes captions from it and
// the reader runtime its search text and snippets, so both read a page alike.
// Depends on nothing beyond the platform's UTF-8 helpers: the reader runtime,
// which is built for Windows too, links it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom::html {

// ---- character references -------------------------------------------------

// Reads the character reference at text[at] (an "&") as browsers do: every
// named reference of HTML (the old names also without ";", the longest that
// fits), decimal and hexadecimal ones, numbers 128 to 159 as windows-1252,
// and U+FFFD for zero, a surrogate or a number past Unicode. Appends its
// UTF-8 text to out and returns the bytes it spans; returns 0 and appends
// nothing when text[at] starts no reference.
std::size_t ReadReference(std::string_view text, std::size_t at, std::string& out);

// text with every character reference decoded; text that is no reference
// stays. The characters come out as UTF-8; the rest is copied as it is.
std::string DecodeReferences(std::string_view text);

// Blank, tab, line feed, carriage return or form feed.
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// text with every run of white space (no-break spaces included) made one
// space, and none at either end.
std::string CollapseWhiteSpace(std::string_view text);

// ---- tokenizer -------------------------------------------------------------

enum class TokenKind {
  kText,      // character data, references not yet decoded
  kRawText,   // the content of a script or style element
  kStartTag,
  kEndTag,
  kComment,
  kOther,     // <!DOCTYPE ...>, <?...?>
};

struct Token {
  TokenKind kind = TokenKind::kText;
  std::string_view text;  // as written: the text, or the whole tag from "<" on
  std::string_view name;  // of a tag, as written

  // Whether this is a tag named lower_name (given in lower case), letter
  // case ignored.
  bool Is(std::string_view lower_name) const;
  // The value of a start tag's attribute lower_name as written (quotes
  // removed, references not decoded); nothing when the tag has none.
  std::optional<std::string_view> Attribute(std::string_view lower_name) const;
};

// Cuts HTML into tokens in one pass, as lenient as browsers: a "<" that
// starts no tag is text, quoted attribute values may hold ">", the content
// of script and style is raw text up to its end tag. Works on UTF-8 and on
// any encoding whose bytes below 0x80 are ASCII.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view html) : html_(html) {}
  // The next token; false at the end.
  bool Next(Token& token);
  // Whether the last token was cut short by the end of the input (a tag,
  // comment or raw text not closed), as in the first part of a longer page.
  bool CutShort() const { return cut_short_; }

 private:
  std::string_view html_;
  std::size_t pos_ = 0;
  std::string_view raw_until_;  // the element whose raw text comes next
  bool cut_short_ = false;
};

// ---- pages -----------------------------------------------------------------

// The title of a page: the first <title> element outside inline SVG, and
// inside <head> when the page has one.
struct TitleScan {
  enum Status {
    kFound,      // raw holds the title's text
    kNone,       // the page has no title
    kUndecided,  // html ends (not complete) before it tells
  };
  Status status = kNone;
  // The title's text with its tags left out (a tag parts words), references
  // not decoded, white space as written: a caller may convert its encoding
  // first, then take TitleText of it.
  std::string raw;
};
// complete: html is the whole page, not its first part.
TitleScan ScanTitle(std::string_view html, bool complete = true);

// A raw title as a reader sees it: references decoded, white space collapsed.
std::string TitleText(std::string_view raw);

struct PageText {
  std::string title;  // TitleText of the page's title, empty when there is none
  // The text of the headings (<h1> to <h6>), one space between them.
  std::string headings;
  // Everything readable (headings included, the title not): tags, comments,
  // scripts and style sheets left out, references decoded, white space
  // collapsed; every tag parts words.
  std::string body;
  // Where each block of the body ends (paragraph, list item, cell, heading,
  // division, navigation bar...): offsets into body, ascending, the last
  // body's size. The text between two is one block.
  std::vector<std::size_t> blocks;
  // Of <meta name="keywords" content="a, b; c">: each keyword, trimmed, in
  // the page's order, without repeats.
  std::vector<std::string> keywords;
};

// html is UTF-8.
PageText ExtractPageText(std::string_view html);

// Plain text with its white space collapsed.
PageText ExtractPlainText(std::string_view text);

}  // namespace bookloom::html
