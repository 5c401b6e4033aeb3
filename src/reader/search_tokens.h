#pragma once
// Words for the search index. Text is cut into words of letters and digits,
// folded: lower case, compatibility forms as plain letters (fullwidth Latin
// as ASCII), Latin and Greek letters without accents ("Äpfel" is "apfel"). Scripts written without
// spaces between words (Chinese, Japanese, Korean, Thai) are cut into
// overlapping character pairs, plus single characters, so that any run of
// two or more characters is found as the pairs it is made of.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom::reader {

struct Token {
  std::string text;   // folded, UTF-8
  bool cjk = false;   // a character or a pair of a script without spaces
  bool single = false;  // a single character of such a script
  std::size_t offset = 0;  // of its first byte in the text
};

// Every token of text, in order; pairs and single characters of one run
// interleaved.
std::vector<Token> Tokenize(std::string_view text);

// The query's terms: words as Tokenize gives them, and for each run of a
// script without spaces its pairs (the character itself for a run of one).
// marks receives what to highlight in pages: the folded words and the runs
// as typed.
std::vector<std::string> QueryTerms(std::string_view query, std::vector<std::string>* marks);

// The folded form of a code point (one code point for one, so that a text
// and its folded form line up), and its class.
char32_t FoldCodePoint(char32_t c);
bool IsWordCodePoint(char32_t c);
bool IsUnspacedScript(char32_t c);

}  // namespace bookloom::reader
