#include "reader/search_index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/html/html_text.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "reader/book.h"
#include "reader/charset.h"
#include "reader/codepages.h"
#include "reader/http_rules.h"
#include "reader/platform.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"
#include "reader/utf8.h"

namespace bookloom::reader {

namespace {

constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
constexpr double kTitleWeight = 1.5;
constexpr double kCaptionWeight = 1.5;
constexpr std::size_t kSnippetBefore = 60;   // code points before the first word found
constexpr std::size_t kSnippetLength = 220;  // code points in all
// The window of a kept body read for a snippet, around the first word found:
// room for kSnippetBefore and kSnippetLength code points of up to four bytes,
// and for the words cut at its edges.
constexpr std::size_t kWindowBefore = 512;
constexpr std::size_t kWindowAfter = 1280;
// A long body is cut into pieces of about this size, at a blank, for the
// tokenizer, so that its tokens never all exist at once.
constexpr std::size_t kTokenizePiece = 1u << 20;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The term a token is indexed and looked up by: English words by their stem.
std::string IndexTerm(const Token& token) { return token.cjk ? token.text : StemWord(token.text); }

struct FoldedText {
  std::vector<char32_t> folded;
  std::vector<std::size_t> offsets;  // byte offset of each code point, plus the end
};

FoldedText Fold(std::string_view text) {
  FoldedText out;
  out.folded.reserve(text.size());
  out.offsets.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out.offsets.push_back(i++);
      out.folded.push_back(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte);
      continue;
    }
    char32_t c = 0;
    std::size_t n = ReadUtf8(text, i, c);
    if (n == 0) {
      c = kReplacementCharacter;
      n = 1;
    }
    out.offsets.push_back(i);
    out.folded.push_back(FoldCodePoint(c));
    i += n;
  }
  out.offsets.push_back(text.size());
  return out;
}

std::vector<char32_t> FoldedCodePoints(std::string_view text) { return Fold(text).folded; }

struct Occurrence {
  std::size_t begin;
  std::size_t end;
};

// Occurrences of every mark in text, left to right, not overlapping. A mark
// of a word is a stem: it matches a whole word that begins with it and has
// it as its stem; runs of unspaced scripts match anywhere.
std::vector<Occurrence> FindMarks(const std::vector<char32_t>& text, const std::vector<std::vector<char32_t>>& marks,
                                  std::size_t from, std::size_t to, std::size_t max_count) {
  std::vector<Occurrence> out;
  for (std::size_t i = from; i < to && out.size() < max_count;) {
    std::size_t best = 0;
    for (const auto& mark : marks) {
      if (mark.empty() || i + mark.size() > text.size()) continue;
      if (!std::equal(mark.begin(), mark.end(), text.begin() + static_cast<std::ptrdiff_t>(i))) continue;
      std::size_t length = mark.size();
      if (!IsUnspacedScript(mark.front())) {
        const bool left_ok = i == 0 || !IsWordCodePoint(text[i - 1]) || IsUnspacedScript(text[i - 1]);
        if (!left_ok) continue;
        std::size_t after = i + mark.size();
        while (after < text.size() && IsWordCodePoint(text[after]) && !IsUnspacedScript(text[after])) ++after;
        if (after > i + mark.size()) {
          std::string word;
          for (std::size_t k = i; k < after; ++k) AppendUtf8(word, text[k]);
          std::string stem;
          for (const char32_t c : mark) AppendUtf8(stem, c);
          if (StemWord(word) != stem) continue;
        }
        length = after - i;
      }
      if (length <= best) continue;
      best = length;
    }
    if (best > 0) {
      out.push_back({i, i + best});
      i += best;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

SearchIndex::SearchIndex() = default;
SearchIndex::~SearchIndex() = default;

void SearchIndex::AddTo(Part& part, const IndexedPage& page) {
  const auto document = static_cast<std::uint32_t>(part.documents.size());
  struct Term {
    std::uint32_t count = 0;
    std::uint8_t fields = 0;
    std::uint32_t first = kNowhere;
  };
  std::unordered_map<std::string, Term> terms;
  std::uint32_t length = 0;
  const std::string_view body = page.body;
  for (std::size_t from = 0; from < body.size();) {
    // A blank ends every word and every run, so no token spans two pieces.
    std::size_t to = from + kTokenizePiece;
    to = to >= body.size() ? body.size() : std::min(body.size(), body.find_first_of(" \t\r\n", to));
    for (const Token& token : Tokenize(body.substr(from, to - from))) {
      Term& term = terms[IndexTerm(token)];
      if (term.count++ == 0) term.first = static_cast<std::uint32_t>(std::min<std::size_t>(from + token.offset, kNowhere));
      ++length;
    }
    from = to;
  }
  for (const Token& token : Tokenize(page.title)) terms[IndexTerm(token)].fields |= 1;
  for (const Token& token : Tokenize(page.caption)) terms[IndexTerm(token)].fields |= 2;
  for (auto& [text, term] : terms)
    part.postings[text].push_back(
        {document, static_cast<std::uint16_t>(std::min<std::uint32_t>(term.count, 0xFFFF)), term.fields, term.first});
  for (const std::string& keyword : page.keywords) {
    const std::vector<char32_t> folded = Fold(keyword).folded;
    auto& entry = part.keywords[std::u32string(folded.begin(), folded.end())];
    if (entry.first.empty()) entry.first = keyword;
    if (entry.second.empty() || entry.second.back() != document) entry.second.push_back(document);
  }
  Document doc;
  doc.page = page.page;
  doc.caption = !page.caption.empty() ? page.caption : !page.title.empty() ? page.title : FileNamePart(page.page);
  doc.length = length;
  KeepText(doc, body);
  part.documents.push_back(std::move(doc));
  part.total_length += length;
}

void SearchIndex::Merge(Part&& part) {
  // Everything is copied rather than moved: a part may have been built on
  // another thread, and what the index keeps is better allocated apart from
  // the part's scratch, which can then be given back whole.
  const auto first = static_cast<std::uint32_t>(documents_.size());
  for (const auto& [term, list] : part.postings) {
    std::vector<Posting>& into = postings_[term];
    into.reserve(into.size() + list.size());
    for (Posting posting : list) {
      posting.document += first;
      into.push_back(posting);
    }
  }
  for (const auto& [folded, entry] : part.keywords) {
    auto& into = keywords_[folded];
    if (into.first.empty()) into.first = entry.first;
    for (const std::uint32_t document : entry.second) into.second.push_back(first + document);
  }
  for (const Document& doc : part.documents) documents_.push_back(doc);
  total_length_ += part.total_length;
}

void SearchIndex::Add(const IndexedPage& page) {
  OpenTextFile();
  Part part;
  AddTo(part, page);
  Merge(std::move(part));
}

void SearchIndex::OpenTextFile() {
  if (!text_file_) text_file_ = std::make_unique<ScratchFile>();
}

void SearchIndex::KeepText(Document& doc, std::string_view body) {
  if (!text_file_->Valid()) return;
  // Each body gets room of its own, so bodies can be written from many
  // threads at once; a failed write leaves its room unused.
  const std::uint64_t at = text_size_.fetch_add(body.size());
  if (!text_file_->WriteAt(at, body)) return;
  doc.kept = true;
  doc.text_at = at;
  doc.text_size = body.size();
}

void SearchIndex::Finish(TextSource source) {
  text_source_ = std::move(source);
  // Lists grew by doubling; what is left over is given back.
  for (auto& [term, list] : postings_) list.shrink_to_fit();
  documents_.shrink_to_fit();
  // The length part of each page's BM25 weight, which is the same for every
  // query.
  const double documents = static_cast<double>(std::max<std::size_t>(1, documents_.size()));
  const double average = std::max(1.0, static_cast<double>(total_length_) / documents);
  length_norms_.resize(documents_.size());
  for (std::size_t d = 0; d < documents_.size(); ++d)
    length_norms_[d] = kK1 * (1 - kB + kB * documents_[d].length / average);
  {
    std::lock_guard lock(ready_mutex_);
    ready_.store(true);
  }
  ready_changed_.notify_all();
}

bool SearchIndex::WaitReady(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(ready_mutex_);
  return ready_changed_.wait_for(lock, timeout, [this] { return ready_.load(); });
}

std::vector<KeywordEntry> SearchIndex::Keywords() const {
  std::vector<KeywordEntry> out;
  if (!Ready()) return out;
  for (const auto& [folded, entry] : keywords_) {
    KeywordEntry item;
    item.keyword = entry.first;
    for (const std::uint32_t document : entry.second) {
      item.pages.push_back(documents_[document].page);
      item.captions.push_back(documents_[document].caption);
    }
    out.push_back(std::move(item));
  }
  return out;
}

std::size_t SearchIndex::DocumentCount() const { return Ready() ? documents_.size() : 0; }

void SearchIndex::BuildFrom(MemberStore& store, int fallback_codepage,
                            const std::function<std::string(std::string_view)>& caption_of,
                            const std::atomic<bool>* cancel) {
  std::vector<const Member*> pages;
  for (const Member& member : store.Members()) {
    if (!IsHtmlName(member.name) && !IsTextName(member.name)) continue;
    if (UpperName(member.name.substr(0, kAboutFolder.size())) == UpperName(kAboutFolder)) continue;
    // The first member of a name is the one the reader serves.
    if (store.Find(member.name) != &member) continue;
    pages.push_back(&member);
  }
  // Runs of pages are read and indexed on all cores, each into a part of its
  // own; the parts are joined in order, so documents keep the archive's order.
  // A few parts per core even out the work without many small term maps.
  OpenTextFile();
  const unsigned cores = UsableCores();
  const std::size_t parts_count = std::min<std::size_t>(pages.size(), std::size_t{cores} * 2);
  std::vector<Part> parts(parts_count);
  std::vector<std::vector<const Member*>> indexed(parts_count);  // the pages of each part's documents
  // A large page is read in pieces into one buffer of its size, not kept by
  // the store's cache, and one at a time, so that memory stays at one large
  // page however many threads meet one.
  std::mutex large_page;
  ParallelFor(parts_count, cores, [&](std::size_t p) {
    const std::size_t begin = pages.size() * p / parts_count;
    const std::size_t end = pages.size() * (p + 1) / parts_count;
    for (std::size_t i = begin; i < end; ++i) {
      if (cancel != nullptr && cancel->load()) return;
      const Member& member = *pages[i];
      try {
        std::unique_lock<std::mutex> one_large;
        Bytes content;
        if (member.size > MemberStore::kDirectReadSize) {
          one_large = std::unique_lock(large_page);
          content.resize(member.size);
          MemberPieces pieces(store, member);
          for (std::size_t at = 0; at < content.size();) at += pieces.Next(content.data() + at, content.size() - at);
        } else {
          content = store.ContentOnce(member);
        }
        IndexedPage page = PageTextFor(
            member.name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()),
            fallback_codepage);
        Bytes().swap(content);
        page.caption = caption_of(member.name);
        AddTo(parts[p], page);
        indexed[p].push_back(&member);
      } catch (const std::exception&) {
        // A damaged page is left out of the index; opening it reports the damage.
      }
    }
  });
  std::vector<const Member*> documents;
  for (std::size_t p = 0; p < parts_count; ++p) {
    Merge(std::move(parts[p]));
    parts[p] = Part();
    documents.insert(documents.end(), indexed[p].begin(), indexed[p].end());
  }
  Finish([&store, documents = std::move(documents), fallback_codepage](std::size_t document) {
    const Member& member = *documents.at(document);
    const auto content = store.Content(member);
    return PageTextFor(member.name, std::string_view(reinterpret_cast<const char*>(content->data()), content->size()),
                       fallback_codepage);
  });
#if defined(__GLIBC__)
  // The pages' texts and the parts were large, short-lived and built in the
  // arenas of many threads: hand their memory back to the system.
  ::malloc_trim(0);
#endif
}

namespace {

// One thing a query asks for: a word (as its stem), a run of an unspaced
// script (as its pairs), or a quoted phrase (its words in order).
struct QueryUnit {
  std::vector<std::string> terms;
  bool phrase = false;
  bool run = false;
};

// The tokens of text that stand in sequence for phrases: words and pairs.
std::vector<std::string> SequenceOf(std::string_view text) {
  std::vector<std::string> out;
  for (const Token& token : Tokenize(text))
    if (!token.single) out.push_back(IndexTerm(token));
  return out;
}

std::vector<QueryUnit> ParseQuery(std::string_view query) {
  std::vector<QueryUnit> units;
  std::size_t segment = 0;
  for (std::size_t start = 0; start <= query.size(); ++segment) {
    auto end = query.find('"', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view text = query.substr(start, end - start);
    start = end + 1;
    const std::vector<Token> tokens = Tokenize(text);
    if (segment % 2 == 1) {
      QueryUnit phrase;
      phrase.phrase = true;
      phrase.terms = SequenceOf(text);
      if (phrase.terms.size() == 1 && !tokens.empty() && !tokens.front().cjk) phrase.phrase = false;
      if (phrase.terms.empty() && !tokens.empty()) phrase.terms.push_back(tokens.front().text);  // one character
      if (!phrase.terms.empty()) units.push_back(std::move(phrase));
      continue;
    }
    for (std::size_t i = 0; i < tokens.size();) {
      QueryUnit unit;
      if (!tokens[i].cjk) {
        unit.terms.push_back(IndexTerm(tokens[i++]));
      } else {
        // A run: single, pair, single, ... single; the next run starts with
        // a single right after a single.
        unit.run = true;
        std::string only = tokens[i].text;
        ++i;
        while (i < tokens.size() && tokens[i].cjk && !tokens[i].single) {
          unit.terms.push_back(tokens[i].text);
          ++i;
          if (i < tokens.size() && tokens[i].single) ++i;
        }
        if (unit.terms.empty()) unit.terms.push_back(only);
      }
      units.push_back(std::move(unit));
    }
  }
  return units;
}

// How often sequence holds phrase.
std::size_t CountPhrase(const std::vector<std::string>& sequence, const std::vector<std::string>& phrase) {
  if (phrase.empty() || sequence.size() < phrase.size()) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i + phrase.size() <= sequence.size(); ++i)
    if (std::equal(phrase.begin(), phrase.end(), sequence.begin() + static_cast<std::ptrdiff_t>(i))) ++count;
  return count;
}

}  // namespace

SearchResult SearchIndex::Search(std::string_view query, std::size_t limit,
                                 std::chrono::steady_clock::time_point deadline) const {
  // The clock is read once per so many pages looked at.
  constexpr std::size_t kPagesPerLook = 16;
  const auto past_deadline = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
  SearchResult result;
  if (!Ready()) return result;
  result.ready = true;
  std::string unquoted(query);
  std::replace(unquoted.begin(), unquoted.end(), '"', ' ');
  // Words are marked in pages by their stems.
  std::vector<std::string> raw_marks;
  QueryTerms(unquoted, &raw_marks);
  for (std::string& mark : raw_marks) {
    char32_t first = 0;
    ReadUtf8(mark, 0, first);
    std::string stem = IsUnspacedScript(first) ? mark : StemWord(mark);
    if (std::find(result.marks.begin(), result.marks.end(), stem) == result.marks.end()) result.marks.push_back(std::move(stem));
  }
  const std::vector<QueryUnit> units = ParseQuery(query);
  std::vector<std::string> terms;
  for (const QueryUnit& unit : units)
    for (const std::string& term : unit.terms)
      if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(term);
  if (terms.empty() || documents_.empty()) return result;
  const bool phrases = std::any_of(units.begin(), units.end(), [](const QueryUnit& u) { return u.phrase; });
  if (phrases && !(text_file_ && text_file_->Valid()) && !text_source_) return result;

  // lists[k] belongs to terms[order[k]]; the shortest list leads.
  std::vector<const std::vector<Posting>*> lists;
  for (const std::string& term : terms) {
    const auto it = postings_.find(term);
    if (it == postings_.end()) return result;
    lists.push_back(&it->second);
  }
  std::vector<std::size_t> order(terms.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lists[a]->size() < lists[b]->size(); });

  const double documents = static_cast<double>(documents_.size());
  std::vector<double> idf(terms.size());
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const auto df = static_cast<double>(lists[k]->size());
    idf[k] = std::log(1.0 + (documents - df + 0.5) / (df + 0.5));
  }
  // Every page that holds all the terms, with its score; its counts per term
  // (in the order of terms) lie in counts from index * terms.size().
  struct Candidate {
    double score;
    std::uint32_t document;
    std::uint32_t first;  // the earliest first occurrence of the terms in the body
  };
  std::vector<Candidate> found;
  std::vector<std::uint32_t> counts;
  found.reserve(lists[order[0]]->size());
  std::vector<std::uint32_t> row(terms.size());
  std::vector<std::size_t> cursor(terms.size(), 0);
  std::size_t looked = 0;
  for (const Posting& lead : *lists[order[0]]) {
    if (looked++ % (kPagesPerLook * 256) == 0 && past_deadline()) {
      result.cut_short = true;
      break;
    }
    Candidate candidate{0, lead.document, kNowhere};
    bool all = true;
    for (std::size_t step = 0; step < order.size(); ++step) {
      const std::size_t k = order[step];
      const std::vector<Posting>& list = *lists[k];
      const Posting* posting = &lead;
      if (step > 0) {
        auto it = std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(cursor[k]), list.end(), lead.document,
                                   [](const Posting& p, std::uint32_t d) { return p.document < d; });
        cursor[k] = static_cast<std::size_t>(it - list.begin());
        if (it == list.end() || it->document != lead.document) {
          all = false;
          break;
        }
        posting = &*it;
      }
      candidate.first = std::min(candidate.first, posting->first);
      const double tf = posting->count;
      candidate.score += idf[k] * (tf * (kK1 + 1)) / (tf + length_norms_[posting->document]);
      if (posting->fields & 1) candidate.score += kTitleWeight * idf[k];
      if (posting->fields & 2) candidate.score += kCaptionWeight * idf[k];
      row[k] = posting->count;
    }
    if (!all) continue;
    found.push_back(candidate);
    counts.insert(counts.end(), row.begin(), row.end());
  }

  // The matches of a page: a word's occurrences, a run's rarest pair, a
  // phrase's occurrences in the page's text (none drops the page).
  auto matches_of = [&](std::size_t index, const std::vector<std::string>& sequence) {
    std::size_t matches = 0;
    for (const QueryUnit& unit : units) {
      std::size_t count = SIZE_MAX;
      if (unit.phrase) {
        count = CountPhrase(sequence, unit.terms);
        if (count == 0) return std::size_t{0};
      } else {
        for (const std::string& term : unit.terms) {
          const auto k = static_cast<std::size_t>(std::find(terms.begin(), terms.end(), term) - terms.begin());
          count = std::min<std::size_t>(count, counts[index * terms.size() + k]);
        }
      }
      matches += count;
    }
    return matches;
  };
  // Pages found, with their matches where already known: a query with
  // phrases reads every page's text to keep only those that hold them;
  // otherwise the matches are counted for the pages shown only.
  std::vector<std::pair<std::size_t, std::size_t>> kept;  // index into found, matches
  kept.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!phrases) {
      kept.emplace_back(i, 0);
      continue;
    }
    if (i % kPagesPerLook == 0 && past_deadline()) {
      result.cut_short = true;
      break;
    }
    const std::optional<std::string> body = BodyOf(found[i].document);
    if (!body) continue;
    const std::size_t matches = matches_of(i, SequenceOf(*body));
    if (matches > 0) kept.emplace_back(i, matches);
  }
  result.total = kept.size();
  const std::size_t shown = std::min(limit, kept.size());
  std::partial_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(shown), kept.end(),
                    [&](const auto& a, const auto& b) {
                      const Candidate& x = found[a.first];
                      const Candidate& y = found[b.first];
                      return x.score != y.score ? x.score > y.score : x.document < y.document;
                    });
  for (std::size_t i = 0; i < shown; ++i) {
    const Candidate& candidate = found[kept[i].first];
    const Document& doc = documents_[candidate.document];
    SearchHit hit;
    hit.page = doc.page;
    hit.caption = doc.caption;
    hit.score = candidate.score;
    hit.matches = phrases ? kept[i].second : matches_of(kept[i].first, {});
    if (doc.kept) {
      hit.snippet = KeptSnippet(doc, candidate.first, result.marks);
    } else if (text_source_) {
      try {
        hit.snippet = Snippet(text_source_(candidate.document), result.marks);
      } catch (const std::exception&) {
        // No snippet for a page that cannot be read again.
      }
    }
    result.hits.push_back(std::move(hit));
  }
  return result;
}

std::optional<std::string> SearchIndex::BodyOf(std::uint32_t document) const {
  const Document& doc = documents_[document];
  if (doc.kept) {
    std::string body(static_cast<std::size_t>(doc.text_size), '\0');
    if (text_file_->ReadAt(doc.text_at, body.data(), body.size())) return body;
    return std::nullopt;
  }
  if (!text_source_) return std::nullopt;
  try {
    return text_source_(document).body;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<SnippetPart> SearchIndex::KeptSnippet(const Document& doc, std::uint32_t first,
                                                  const std::vector<std::string>& marks) const {
  const std::uint64_t anchor = first == kNowhere ? 0 : std::min<std::uint64_t>(first, doc.text_size);
  const std::uint64_t from = anchor > kWindowBefore ? anchor - kWindowBefore : 0;
  const std::uint64_t to = std::min<std::uint64_t>(doc.text_size, anchor + kWindowAfter);
  std::string window(static_cast<std::size_t>(to - from), '\0');
  if (!text_file_->ReadAt(doc.text_at + from, window.data(), window.size())) return {};
  // Begin after a blank, so that the window starts with a whole word, and
  // end before a code point cut short.
  std::size_t begin = 0;
  if (from > 0) {
    const std::size_t blank = window.find_first_of(" \t\r\n");
    if (blank != std::string::npos && blank < anchor - from) begin = blank + 1;
    while (begin < window.size() && IsContinuationByte(window[begin])) ++begin;
  }
  std::size_t end = window.size();
  if (to < doc.text_size) {
    std::size_t lead = end;
    while (lead > begin && IsContinuationByte(window[lead - 1])) --lead;
    if (lead > begin) end = lead - 1;  // drop the last code point whole, it may be cut
  }
  IndexedPage text;
  text.body = window.substr(begin, end - begin);
  return Snippet(text, marks, from + begin > 0, from + end < doc.text_size);
}

std::vector<SnippetPart> SearchIndex::Snippet(const IndexedPage& text, const std::vector<std::string>& marks,
                                              bool more_before, bool more_after) const {
  const FoldedText body = Fold(text.body);
  std::vector<std::vector<char32_t>> folded_marks;
  for (const std::string& mark : marks) folded_marks.push_back(FoldedCodePoints(mark));
  const std::size_t n = body.folded.size();

  const std::vector<Occurrence> first = FindMarks(body.folded, folded_marks, 0, n, 1);
  std::size_t start = 0;
  if (!first.empty() && first[0].begin > kSnippetBefore) {
    start = first[0].begin - kSnippetBefore;
    // Begin at a word's start.
    for (std::size_t k = start; k < first[0].begin; ++k) {
      if (body.folded[k] == U' ') {
        start = k + 1;
        break;
      }
    }
  }
  std::size_t end = std::min(n, start + kSnippetLength);
  if (end < n) {
    for (std::size_t k = end; k > start + kSnippetLength / 2; --k) {
      if (body.folded[k] == U' ') {
        end = k;
        break;
      }
    }
  }
  const std::vector<Occurrence> found = FindMarks(body.folded, folded_marks, start, end, 64);
  auto bytes = [&](std::size_t from, std::size_t to) {
    return text.body.substr(body.offsets[from], body.offsets[to] - body.offsets[from]);
  };
  std::vector<SnippetPart> parts;
  std::string lead = start > 0 || more_before ? "\xE2\x80\xA6" : "";
  std::size_t at = start;
  for (const Occurrence& occurrence : found) {
    if (occurrence.end > end) break;
    if (occurrence.begin > at || !lead.empty()) parts.push_back({lead + bytes(at, occurrence.begin), false});
    lead.clear();
    parts.push_back({bytes(occurrence.begin, occurrence.end), true});
    at = occurrence.end;
  }
  std::string tail = bytes(at, end);
  if (end < n || more_after) tail += "\xE2\x80\xA6";
  if (!lead.empty() || !tail.empty()) parts.push_back({lead + tail, false});
  return parts;
}

IndexedPage PageTextFor(std::string_view name, std::string_view bytes, int fallback_codepage) {
  const bool is_html = IsHtmlName(name);
  const int codepage = DetectPageCodepage(bytes, is_html, fallback_codepage);
  const std::string text = DecodeToUtf8(bytes, codepage);
  html::PageText extracted = is_html ? html::ExtractPageText(text) : html::ExtractPlainText(text);
  IndexedPage page;
  page.page = std::string(name);
  page.title = std::move(extracted.title);
  page.body = std::move(extracted.body);
  page.keywords = std::move(extracted.keywords);
  return page;
}

}  // namespace bookloom::reader
