// The querying half of the search index: a query parsed into what each page
// must hold, the pages that hold it scored field by field, and what to mark.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>

#include "reader/platform.h"
#include "reader/search_index.h"
#include "reader/search_marks.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"
#include "reader/utf8.h"

namespace bookloom::reader {

namespace {

constexpr double kK1 = 1.2;
// How much one occurrence weighs in each field, against one in the body.
constexpr double kTitleWeight = 8;
constexpr double kCaptionWeight = 8;
constexpr double kHeadingWeight = 3;
constexpr double kBoilerplateWeight = 0.1;
// Far above any sum of term weights: a page named by the query comes first.
constexpr double kNameBonus = 1000;
// A name being typed: at least this many code points of it, begun by at most
// so many names, and its bonus at most twice this share of kNameBonus.
constexpr std::size_t kMinTypedName = 3;
constexpr std::size_t kMaxTypedNames = 4096;
constexpr double kTypedNameShare = 0.3;
// The terms a word being typed stands for, at most.
constexpr std::size_t kPrefixTerms = 32;
constexpr std::size_t kMaxClauses = 32;
constexpr std::size_t kMaxPageMarks = 200;

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::u32string Folded(std::string_view text) {
  const std::vector<char32_t> folded = Fold(text).folded;
  return std::u32string(folded.begin(), folded.end());
}

bool IsUnspacedTerm(std::string_view term) {
  char32_t first = 0;
  return ReadUtf8(term, 0, first) > 0 && IsUnspacedScript(first);
}

// The tokens of text that stand in sequence for phrases: words and pairs.
std::vector<std::string> SequenceOf(std::string_view text, StemLanguage language) {
  std::vector<std::string> out;
  for (const Token& token : Tokenize(text))
    if (!token.single) out.push_back(IndexTerm(token, language));
  return out;
}

// How often sequence holds phrase.
std::size_t CountPhrase(const std::vector<std::string>& sequence, const std::vector<std::string>& phrase) {
  if (phrase.empty() || sequence.size() < phrase.size()) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i + phrase.size() <= sequence.size(); ++i)
    if (std::equal(phrase.begin(), phrase.end(), sequence.begin() + static_cast<std::ptrdiff_t>(i))) ++count;
  return count;
}

std::size_t CodePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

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

std::vector<std::pair<std::uint32_t, double>> SearchIndex::NamedDocuments(std::string_view name, bool typed) const {
  std::vector<std::pair<std::uint32_t, double>> out;
  const std::size_t count = name_ids_.size();
  const auto entry = [&](std::size_t i) {
    return std::string_view(name_chars_.data() + name_at_[i], name_at_[i + 1] - name_at_[i]);
  };
  // The first name at or after key.
  const auto lower = [&](std::string_view key) {
    std::size_t low = 0, high = count;
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (entry(mid) < key) low = mid + 1;
      else high = mid;
    }
    return low;
  };
  const auto add = [&](std::string_view key, int cap) {
    for (std::size_t i = lower(key); i < count && entry(i) == key; ++i)
      out.emplace_back(name_ids_[i] / 4, std::min<int>(cap, static_cast<int>(name_ids_[i] % 4)));
  };
  if (name.empty()) return out;
  add(name, 3);
  // A qualified name also finds the page named by its last part alone.
  const std::size_t last = name.rfind("::");
  if (last != std::string_view::npos && last + 2 < name.size()) add(name.substr(last + 2), 1);
  const std::size_t typed_length = CodePoints(name);
  if (!typed || typed_length < kMinTypedName) return out;
  // The names that begin so; none when too many do (nothing is told yet).
  const std::size_t first = lower(name);
  std::size_t end = first;
  while (end < count && end - first <= kMaxTypedNames && entry(end).starts_with(name)) ++end;
  if (end - first > kMaxTypedNames) return out;
  for (std::size_t i = first; i < end; ++i) {
    if (entry(i).size() == name.size()) continue;  // the whole name, above
    const double level = static_cast<double>(name_ids_[i] % 4);
    out.emplace_back(name_ids_[i] / 4, kTypedNameShare * (level / 3 + static_cast<double>(typed_length) /
                                                                         static_cast<double>(CodePoints(entry(i)))));
  }
  return out;
}

double SearchIndex::Weight(const Posting& posting, double idf) const {
  const Norms& norms = norms_[posting.document];
  const double tf = posting.count / double{norms.body} + kTitleWeight * (posting.fields & 3) / double{norms.title} +
                    kCaptionWeight * ((posting.fields >> 2) & 1) +
                    kHeadingWeight * ((posting.fields >> 3) & 7) / double{norms.headings} +
                    kBoilerplateWeight * (posting.fields >> 6);
  return idf * tf * (kK1 + 1) / (kK1 + tf);
}

SearchResult SearchIndex::Search(std::string_view text, std::size_t limit, const Options& options) const {
  // The clock is read once per so many pages looked at.
  constexpr std::size_t kPagesPerLook = 4096;
  constexpr std::size_t kBodiesPerLook = 16;
  const auto past_deadline = [&options] { return std::chrono::steady_clock::now() >= options.deadline; };
  const std::size_t offset = options.offset;
  SearchResult result;
  if (!Ready()) return result;
  result.ready = true;
  const Query query = Parse(text, options.prefix);
  if (query.clauses.empty() || documents_.empty()) return result;
  const std::size_t n = documents_.size();
  const double documents = static_cast<double>(n);
  const bool phrases = std::any_of(query.clauses.begin(), query.clauses.end(),
                                   [](const auto& c) { return std::any_of(c.begin(), c.end(), [](const auto& u) { return u.phrase; }); }) ||
                       std::any_of(query.excluded.begin(), query.excluded.end(), [](const auto& u) { return u.phrase; });
  if (phrases && !(text_file_ && text_file_->Valid()) && !text_source_) return result;

  // Per page: its score, the clauses it surely holds, those it holds if a
  // phrase is found in its text, its matches and its first word found.
  struct Row {
    float score = 0;
    std::uint32_t sure = 0;
    std::uint32_t pending = 0;
    std::uint32_t matches = 0;
    std::uint32_t first = kNowhere;
    std::uint8_t out = 0;  // 1 left out, 2 left out if its phrase is there
  };
  std::vector<Row> rows(n);
  // Calls visit(document, postings) for every page that holds all of
  // unit's terms.
  const auto each_page = [&](const Query::Unit& unit, const auto& visit) {
    std::vector<std::pair<const Posting*, const Posting*>> lists;
    std::vector<double> idf;
    for (const std::string& term : unit.terms) {
      const std::uint32_t t = FindTerm(term);
      if (t == kNowhere) return;
      lists.emplace_back(lists_.data() + list_at_[t], lists_.data() + list_at_[t + 1]);
    }
    std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.second - a.first < b.second - b.first; });
    for (const auto& [begin, end] : lists) {
      const auto df = static_cast<double>(end - begin);
      idf.push_back(std::log(1.0 + (documents - df + 0.5) / (df + 0.5)));
    }
    std::vector<const Posting*> cursor;
    for (const auto& list : lists) cursor.push_back(list.first);
    std::vector<const Posting*> found(lists.size());
    std::size_t looked = 0;
    for (const Posting* lead = lists[0].first; lead != lists[0].second; ++lead) {
      if (looked++ % kPagesPerLook == 0 && past_deadline()) {
        result.cut_short = true;
        return;
      }
      found[0] = lead;
      bool all = true;
      for (std::size_t k = 1; k < lists.size() && all; ++k) {
        cursor[k] = std::lower_bound(cursor[k], lists[k].second, lead->document,
                                     [](const Posting& p, std::uint32_t d) { return p.document < d; });
        all = cursor[k] != lists[k].second && cursor[k]->document == lead->document;
        found[k] = cursor[k];
      }
      if (!all) continue;
      if (unit.title && std::any_of(found.begin(), found.end(), [](const Posting* p) { return (p->fields & 7) == 0; }))
        continue;
      visit(lead->document, found, idf);
    }
  };
  for (std::size_t c = 0; c < query.clauses.size(); ++c) {
    const std::uint32_t bit = 1u << c;
    for (const Query::Unit& unit : query.clauses[c]) {
      each_page(unit, [&](std::uint32_t d, const std::vector<const Posting*>& found, const std::vector<double>& idf) {
        Row& row = rows[d];
        double score = 0;
        std::uint32_t matches = UINT32_MAX;
        for (std::size_t k = 0; k < found.size(); ++k) {
          score += Weight(*found[k], idf[k]);
          matches = std::min<std::uint32_t>(matches, found[k]->count);
          row.first = std::min(row.first, found[k]->first);
        }
        row.score += static_cast<float>(score);
        row.matches += matches;
        (unit.phrase ? row.pending : row.sure) |= bit;
      });
    }
  }
  for (const Query::Unit& unit : query.excluded) {
    each_page(unit, [&](std::uint32_t d, const auto&, const auto&) {
      rows[d].out = std::max<std::uint8_t>(rows[d].out, unit.phrase ? 2 : 1);
    });
  }
  const std::uint32_t all = query.clauses.size() == 32 ? 0xFFFFFFFFu : (1u << query.clauses.size()) - 1;
  std::vector<std::uint32_t> found;
  std::size_t bodies = 0;
  for (std::uint32_t d = 0; d < n; ++d) {
    const Row& row = rows[d];
    if ((row.sure | row.pending) != all || row.out == 1) continue;
    if ((row.pending & ~row.sure) == 0 && row.out == 0) {
      found.push_back(d);
      continue;
    }
    if (bodies++ % kBodiesPerLook == 0 && past_deadline()) {
      result.cut_short = true;
      break;
    }
    // A phrase needs the page's text: its words in a row.
    const std::optional<std::string> body = BodyOf(d);
    if (!body) continue;
    const std::vector<std::string> sequence = SequenceOf(*body, language_);
    bool keep = true;
    std::uint32_t matches = 0;
    for (std::size_t c = 0; c < query.clauses.size() && keep; ++c) {
      if ((row.sure >> c) & 1) continue;
      std::size_t count = 0;
      for (const Query::Unit& unit : query.clauses[c])
        if (unit.phrase) count += CountPhrase(sequence, unit.terms);
      keep = count > 0;
      matches += static_cast<std::uint32_t>(count);
    }
    for (const Query::Unit& unit : query.excluded)
      if (keep && unit.phrase && CountPhrase(sequence, unit.terms) > 0) keep = false;
    if (!keep) continue;
    if (row.sure == 0) rows[d].matches = matches;
    found.push_back(d);
  }
  for (const auto& [d, level] : NamedDocuments(query.name, query.name_typed))
    if (d < n && (rows[d].sure | rows[d].pending) == all) rows[d].score += static_cast<float>(kNameBonus * level);

  result.total = found.size();
  if (offset >= found.size()) return result;
  const std::size_t shown = std::min(found.size(), offset + limit);
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(shown), found.end(),
                    [&](std::uint32_t a, std::uint32_t b) {
                      return rows[a].score != rows[b].score ? rows[a].score > rows[b].score : a < b;
                    });
  for (std::size_t i = offset; i < shown; ++i) {
    const std::uint32_t d = found[i];
    const Document& doc = documents_[d];
    SearchHit hit;
    hit.page = doc.page;
    hit.caption = doc.caption;
    hit.score = rows[d].score;
    hit.matches = rows[d].matches;
    if (doc.kept) {
      hit.snippet = KeptSnippet(doc, rows[d].first, query.marks);
    } else if (text_source_) {
      try {
        hit.snippet = Snippet(text_source_(d).body, query.marks);
      } catch (const std::exception&) {
        // No snippet for a page that cannot be read again.
      }
    }
    result.hits.push_back(std::move(hit));
  }
  return result;
}

std::vector<std::string> SearchIndex::PageMarks(std::string_view text, std::string_view page, bool prefix) const {
  std::vector<std::string> out;
  if (!Ready()) return out;
  const auto doc = std::find_if(documents_.begin(), documents_.end(), [&](const Document& d) { return d.page == page; });
  if (doc == documents_.end()) return out;
  const std::optional<std::string> body = BodyOf(static_cast<std::uint32_t>(doc - documents_.begin()));
  if (!body) return out;
  const Query query = Parse(text, prefix);
  const FoldedText folded = Fold(*body);
  for (const Occurrence& occurrence : FindMarks(folded.folded, query.marks, 0, folded.folded.size(), 4096, language_)) {
    std::string mark = body->substr(folded.offsets[occurrence.begin],
                                    folded.offsets[occurrence.end] - folded.offsets[occurrence.begin]);
    if (std::find(out.begin(), out.end(), mark) != out.end()) continue;
    out.push_back(std::move(mark));
    if (out.size() == kMaxPageMarks) break;
  }
  return out;
}

}  // namespace bookloom::reader
