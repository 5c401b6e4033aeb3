#pragma once
// What a query marks in a text (snippets, pages), and the parsed query the
// index evaluates: shared by the index's building and querying halves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/search_index.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"

namespace bookloom::reader {

// A text folded code point by code point, with where each came from.
struct FoldedText {
  std::vector<char32_t> folded;
  std::vector<std::size_t> offsets;  // byte offset of each code point, plus the end
};
FoldedText Fold(std::string_view text);

struct SearchMark {
  enum Kind {
    kWord,    // words whose stem is texts[0]
    kPrefix,  // words that begin with texts[0]
    kPhrase,  // words in a row whose stems are texts
    kRun,     // texts[0] anywhere (a run of a script without spaces)
  };
  Kind kind = kWord;
  std::vector<std::u32string> texts;
};

struct Occurrence {
  std::size_t begin;
  std::size_t end;
};

// Occurrences of the marks in text[from, to), left to right, not
// overlapping, the longest where several begin at one place; at most
// max_count. Words are compared by their stems in language.
std::vector<Occurrence> FindMarks(const std::vector<char32_t>& text, const std::vector<SearchMark>& marks,
                                  std::size_t from, std::size_t to, std::size_t max_count, StemLanguage language);

// The term a token is indexed and looked up by: words by their stem.
std::string IndexTerm(const Token& token, StemLanguage language);

// The tokens of text that stand in sequence for phrases: words and pairs.
std::vector<std::string> SequenceOf(std::string_view text, StemLanguage language);

// Whether term is of a script written without spaces (a pair or a character).
bool IsUnspacedTerm(std::string_view term);

// A query as the index evaluates it.
struct SearchIndex::Query {
  struct Unit {
    std::vector<std::string> terms;  // all required
    bool phrase = false;             // terms in a row, checked in the text
    bool title = false;              // in the title or the caption
  };
  std::vector<std::vector<Unit>> clauses;  // each required; one of its units is enough
  std::vector<Unit> excluded;
  std::vector<Mark> marks;
  std::string name;  // the query read as a caption's name, for a query without operators
  bool name_typed = false;  // the name is being typed: it may be the start of one
};

}  // namespace bookloom::reader
