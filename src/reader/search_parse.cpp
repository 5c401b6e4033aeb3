// The parsing half of a search: a query's text read into the clauses each
// page must hold (words, phrases, alternatives, words left out, title
// words, the word being typed), the marks of what it matches, and the name
// it may ask for.
#include <algorithm>
#include <cstdint>

#include "core/platform/text.h"
#include "reader/search_index.h"
#include "reader/search_marks.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"

namespace bookloom::reader {

namespace {

// The terms a word being typed stands for, at most.
constexpr std::size_t kPrefixTerms = 32;
constexpr std::size_t kMaxClauses = 32;

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::u32string Folded(std::string_view text) {
  const std::vector<char32_t> folded = Fold(text).folded;
  return std::u32string(folded.begin(), folded.end());
}

}  // namespace

bool IsUnspacedTerm(std::string_view term) {
  char32_t first = 0;
  return ReadUtf8(term, 0, first) > 0 && IsUnspacedScript(first);
}

std::vector<std::string> SequenceOf(std::string_view text, StemLanguage language) {
  std::vector<std::string> out;
  for (const Token& token : Tokenize(text))
    if (!token.single) out.push_back(IndexTerm(token, language));
  return out;
}

std::string CaptionName(std::string_view caption) {
  // What follows a separator is the site's or the book's name.
  for (const std::string_view separator : {" - ", " | ", " \xE2\x80\x94 ", " \xE2\x80\x93 "}) {
    const std::size_t at = caption.find(separator);
    if (at != std::string_view::npos && at > 0) caption = caption.substr(0, at);
  }
  std::string name;
  int depth = 0;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (depth == 0 && (name == "operator" || name.ends_with("::operator"))) {
      // An operator's name is its symbols: "operator<<", "operator()".
      for (; i < caption.size() && !IsBlankChar(caption[i]); ++i) name += caption[i];
      if (name.size() > 2 && name.ends_with("()") && !name.ends_with("operator()")) name.resize(name.size() - 2);
      break;
    }
    if (c == '<') {
      ++depth;
    } else if (c == '>' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      if (c == '(') break;  // a function's parameters
      if (!IsBlankChar(c)) name += c;
    }
  }
  return name;
}

SearchIndex::Query SearchIndex::Parse(std::string_view text, bool prefix) const {
  Query query;
  bool join = false;  // the next item joins the last clause ("a OR b")
  bool operators = false;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlankChar(text[i])) ++i;
    if (i >= text.size()) break;
    bool negated = false, title = false;
    if (text[i] == '-' && i + 1 < text.size() && !IsBlankChar(text[i + 1])) {
      negated = true;
      ++i;
    }
    if (text.size() - i > 6 && (text.substr(i, 6) == "title:" || text.substr(i, 6) == "TITLE:") &&
        !IsBlankChar(text[i + 6])) {
      title = true;
      i += 6;
    }
    const bool quoted = text[i] == '"';
    std::string_view item;
    if (quoted) {
      const std::size_t end = text.find('"', i + 1);
      item = text.substr(i + 1, (end == std::string_view::npos ? text.size() : end) - i - 1);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      std::size_t end = i;
      while (end < text.size() && !IsBlankChar(text[end]) && text[end] != '"') ++end;
      item = text.substr(i, end - i);
      i = end;
    }
    if (!quoted && !negated && !title && item == "OR") {
      join = !query.clauses.empty();
      operators = true;
      continue;
    }
    operators = operators || quoted || negated || title;
    // The item's terms: words by their stems, runs of unspaced scripts by
    // their pairs; for marking, the words folded and the runs as typed.
    std::vector<std::string> raw;
    std::vector<std::string> terms = QueryTerms(item, &raw);
    if (terms.empty()) {
      join = false;
      continue;
    }
    Query::Unit unit;
    unit.title = title;
    if (quoted) {
      unit.terms = SequenceOf(item, language_);
      if (unit.terms.empty()) unit.terms = terms;  // one character of an unspaced script
      unit.phrase = unit.terms.size() > 1;
    } else {
      for (std::string& term : terms)
        if (!IsUnspacedTerm(term)) term = StemWord(term, language_);
      unit.terms = std::move(terms);
    }
    std::vector<Query::Unit> units{unit};
    // The last word of a query still being typed: any word it begins.
    const bool typing = prefix && !quoted && !negated && i >= text.size() && !raw.empty() && !IsUnspacedTerm(raw.back());
    if (typing && !unit.phrase) {
      const std::string last = raw.back();
      const std::string last_term = unit.terms.back();
      units.clear();
      for (const std::uint32_t term : TermsWithPrefix(last, kPrefixTerms)) {
        Query::Unit expanded = unit;
        const std::string_view chars(term_chars_.data() + term_at_[term], term_at_[term + 1] - term_at_[term]);
        std::replace(expanded.terms.begin(), expanded.terms.end(), last_term, std::string(chars));
        units.push_back(std::move(expanded));
      }
      if (units.empty()) units.push_back(unit);  // nothing begins so: nothing is found
    }
    if (negated) {
      query.excluded.insert(query.excluded.end(), units.begin(), units.end());
      join = false;
      continue;
    }
    if (join) {
      // Alternatives that ask for the same ("strasse OR straße") count once.
      std::vector<Query::Unit>& clause = query.clauses.back();
      for (Query::Unit& added : units) {
        const bool known = std::any_of(clause.begin(), clause.end(), [&](const Query::Unit& u) {
          return u.terms == added.terms && u.phrase == added.phrase && u.title == added.title;
        });
        if (!known) clause.push_back(std::move(added));
      }
    } else {
      query.clauses.push_back(std::move(units));
    }
    join = false;
    // Marks: the words by their stems (the one being typed by its start),
    // the runs as typed, and the item's words in a row as one.
    std::vector<std::u32string> stems;
    if (quoted && unit.phrase) {
      // A phrase is marked whole, never word by word.
      for (const std::string& word : raw) {
        if (IsUnspacedTerm(word)) query.marks.push_back({Mark::kRun, {Folded(word)}});
        else stems.push_back(Folded(StemWord(word, language_)));
      }
      if (!stems.empty()) query.marks.push_back({Mark::kPhrase, stems});
      continue;
    }
    for (std::size_t k = 0; k < raw.size(); ++k) {
      if (IsUnspacedTerm(raw[k])) {
        query.marks.push_back({Mark::kRun, {Folded(raw[k])}});
        continue;
      }
      const bool start = typing && k + 1 == raw.size();
      query.marks.push_back({start ? Mark::kPrefix : Mark::kWord, {Folded(start ? raw[k] : StemWord(raw[k], language_))}});
      stems.push_back(Folded(StemWord(raw[k], language_)));
    }
    if (stems.size() > 1 && !typing) query.marks.push_back({Mark::kPhrase, stems});
  }
  if (query.clauses.size() > kMaxClauses) query.clauses.resize(kMaxClauses);
  if (!operators && !query.clauses.empty()) {
    query.name = CaptionName(text);
    // One word being typed ("std::vec", "emplace_ba") may be the start of a name.
    const std::size_t begin = text.find_first_not_of(" \t\r\n\f");
    const std::size_t end = text.find_last_not_of(" \t\r\n\f");
    query.name_typed = prefix && begin != std::string_view::npos &&
                       text.substr(begin, end + 1 - begin).find_first_of(" \t\r\n\f") == std::string_view::npos;
  }
  return query;
}

}  // namespace bookloom::reader
