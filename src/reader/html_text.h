#pragma once
// The readable text of a page, for searching: tags, comments, scripts and
// style sheets left out, character references resolved, blanks collapsed.
#include <string>
#include <string_view>
#include <vector>

namespace bookloom::reader {

struct PageText {
  std::string title;  // the <title>, empty when there is none
  std::string body;   // everything readable, the title excluded
  // Of <meta name="keywords" content="a, b; c">: each keyword, trimmed, in
  // the page's order, without repeats.
  std::vector<std::string> keywords;
};

// html is UTF-8.
PageText ExtractHtmlText(std::string_view html);

// Plain text with blanks collapsed.
PageText ExtractPlainText(std::string_view text);

}  // namespace bookloom::reader
