// The searching half of the index, in its phases: the pages that hold each
// clause found by walking the postings of its terms and scored field by
// field, phrases and words left out checked in the pages' text, pages named
// by the query put first, and the hits of the page asked for with their
// snippets. Parsing is in search_parse.cpp, snippets in search_snippets.cpp.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/platform/text.h"
#include "reader/platform.h"
#include "reader/search_index.h"
#include "reader/search_marks.h"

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
// What each code point of a page's caption takes from its bonus, in shares of
// kNameBonus: a tie-breaker between pages named alike.
constexpr double kNameLengthShare = 0.001;
constexpr std::size_t kMaxPageMarks = 200;
// The clock is read once per so many pages looked at, or texts read.
constexpr std::size_t kPagesPerLook = 4096;
constexpr std::size_t kBodiesPerLook = 16;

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

bool PastDeadline(const SearchIndex::Options& options) { return std::chrono::steady_clock::now() >= options.deadline; }

}  // namespace

// What a search found out about one page: its score, the clauses it surely
// holds, those it holds if a phrase is found in its text, its matches and
// its first word found.
struct SearchIndex::Row {
  float score = 0;
  std::uint32_t sure = 0;
  std::uint32_t pending = 0;
  std::uint32_t matches = 0;
  std::uint32_t first = kNowhere;
  std::uint8_t out = 0;  // 1 left out, 2 left out if its phrase is there
};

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
  // Of pages named alike, the one of the shortest caption comes first
  // ("vector" names std::vector before std::vector::vector and
  // std::vector<bool>).
  const auto add = [&](std::string_view key, int cap) {
    for (std::size_t i = lower(key); i < count && entry(i) == key; ++i) {
      const std::uint32_t d = name_ids_[i] / 4;
      const double level = std::min<int>(cap, static_cast<int>(name_ids_[i] % 4));
      out.emplace_back(d, level - kNameLengthShare * static_cast<double>(CodePoints(documents_[d].caption)));
    }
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
  // Each page once, by the best of its names, and not when one of them is
  // the name itself.
  const std::size_t whole = out.size();
  for (std::size_t i = first; i < end; ++i) {
    if (entry(i).size() == name.size()) continue;  // the whole name, above
    const std::uint32_t d = name_ids_[i] / 4;
    const double level = static_cast<double>(name_ids_[i] % 4);
    const double bonus =
        kTypedNameShare * (level / 3 + static_cast<double>(typed_length) / static_cast<double>(CodePoints(entry(i))));
    if (std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(whole), [&](const auto& e) { return e.first == d; }))
      continue;
    const auto known = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(whole), out.end(), [&](const auto& e) { return e.first == d; });
    if (known == out.end()) out.emplace_back(d, bonus);
    else known->second = std::max(known->second, bonus);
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

template <typename Unit, typename Visit>
void SearchIndex::EachPage(const Unit& unit, const Options& options, bool& cut_short, const Visit& visit) const {
  const auto documents = static_cast<double>(documents_.size());
  std::vector<std::pair<const Posting*, const Posting*>> lists;
  for (const std::string& term : unit.terms) {
    const std::uint32_t t = FindTerm(term);
    if (t == kNowhere) return;
    lists.emplace_back(lists_.data() + list_at_[t], lists_.data() + list_at_[t + 1]);
  }
  // The shortest list leads; the others are searched for its pages.
  std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.second - a.first < b.second - b.first; });
  std::vector<double> idf;
  for (const auto& [begin, end] : lists) {
    const auto df = static_cast<double>(end - begin);
    idf.push_back(std::log(1.0 + (documents - df + 0.5) / (df + 0.5)));
  }
  std::vector<const Posting*> cursor;
  for (const auto& list : lists) cursor.push_back(list.first);
  std::vector<const Posting*> found(lists.size());
  std::size_t looked = 0;
  for (const Posting* lead = lists[0].first; lead != lists[0].second; ++lead) {
    if (looked++ % kPagesPerLook == 0 && PastDeadline(options)) {
      cut_short = true;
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
}

std::vector<SearchIndex::Row> SearchIndex::ScorePages(const Query& query, const Options& options, bool& cut_short) const {
  std::vector<Row> rows(documents_.size());
  for (std::size_t c = 0; c < query.clauses.size(); ++c) {
    const std::uint32_t bit = 1u << c;
    for (const Query::Unit& unit : query.clauses[c]) {
      EachPage(unit, options, cut_short,
               [&](std::uint32_t d, const std::vector<const Posting*>& found, const std::vector<double>& idf) {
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
    EachPage(unit, options, cut_short, [&](std::uint32_t d, const auto&, const auto&) {
      rows[d].out = std::max<std::uint8_t>(rows[d].out, unit.phrase ? 2 : 1);
    });
  }
  return rows;
}

std::vector<std::uint32_t> SearchIndex::MatchingPages(const Query& query, std::vector<Row>& rows, const Options& options,
                                                      bool& cut_short) const {
  const std::uint32_t all = AllClauses(query);
  std::vector<std::uint32_t> found;
  std::size_t bodies = 0;
  for (std::uint32_t d = 0; d < rows.size(); ++d) {
    Row& row = rows[d];
    if ((row.sure | row.pending) != all || row.out == 1) continue;
    if ((row.pending & ~row.sure) == 0 && row.out == 0) {
      found.push_back(d);
      continue;
    }
    if (bodies++ % kBodiesPerLook == 0 && PastDeadline(options)) {
      cut_short = true;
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
    if (row.sure == 0) row.matches = matches;
    found.push_back(d);
  }
  return found;
}

std::uint32_t SearchIndex::AllClauses(const Query& query) {
  return query.clauses.size() >= 32 ? 0xFFFFFFFFu : (1u << query.clauses.size()) - 1;
}

void SearchIndex::RankPages(const Query& query, std::vector<Row>& rows, std::vector<std::uint32_t>& pages,
                            std::size_t count) const {
  const std::uint32_t all = AllClauses(query);
  for (const auto& [d, level] : NamedDocuments(query.name, query.name_typed))
    if (d < rows.size() && (rows[d].sure | rows[d].pending) == all) rows[d].score += static_cast<float>(kNameBonus * level);
  std::partial_sort(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(std::min(count, pages.size())), pages.end(),
                    [&](std::uint32_t a, std::uint32_t b) {
                      return rows[a].score != rows[b].score ? rows[a].score > rows[b].score : a < b;
                    });
}

SearchHit SearchIndex::HitFor(std::uint32_t document, const Row& row, const std::vector<Mark>& marks) const {
  const Document& doc = documents_[document];
  SearchHit hit;
  hit.page = doc.page;
  hit.caption = doc.caption;
  hit.score = row.score;
  hit.matches = row.matches;
  if (doc.kept) {
    hit.snippet = KeptSnippet(doc, row.first, marks);
  } else if (text_source_) {
    try {
      hit.snippet = Snippet(text_source_(document).body, marks);
    } catch (const std::exception&) {
      // No snippet for a page that cannot be read again.
    }
  }
  return hit;
}

SearchResult SearchIndex::Search(std::string_view text, std::size_t limit, const Options& options) const {
  SearchResult result;
  if (!Ready()) return result;
  result.ready = true;
  const Query query = Parse(text, options.prefix);
  if (query.clauses.empty() || documents_.empty()) return result;
  const auto has_phrase = [](const std::vector<Query::Unit>& units) {
    return std::any_of(units.begin(), units.end(), [](const Query::Unit& u) { return u.phrase; });
  };
  const bool phrases = std::any_of(query.clauses.begin(), query.clauses.end(), has_phrase) || has_phrase(query.excluded);
  if (phrases && !(text_file_ && text_file_->Valid()) && !text_source_) return result;

  std::vector<Row> rows = ScorePages(query, options, result.cut_short);
  std::vector<std::uint32_t> found = MatchingPages(query, rows, options, result.cut_short);
  result.total = found.size();
  if (options.offset >= found.size()) return result;
  const std::size_t shown = std::min(found.size(), options.offset + limit);
  RankPages(query, rows, found, shown);
  for (std::size_t i = options.offset; i < shown; ++i) result.hits.push_back(HitFor(found[i], rows[found[i]], query.marks));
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
