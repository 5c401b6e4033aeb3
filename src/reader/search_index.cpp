#include "reader/search_index.h"

#include <libdeflate.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "core/platform/parallel.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "reader/book.h"
#include "reader/charset.h"
#include "reader/codepages.h"
#include "reader/html_text.h"
#include "reader/http_rules.h"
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

struct FoldedText {
  std::vector<char32_t> folded;
  std::vector<std::size_t> offsets;  // byte offset of each code point, plus the end
};

FoldedText Fold(std::string_view text) {
  FoldedText out;
  out.folded.reserve(text.size());
  out.offsets.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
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

// Occurrences of every mark in text, left to right, not overlapping. Marks
// of words must stand as whole words; runs of unspaced scripts match
// anywhere.
std::vector<Occurrence> FindMarks(const std::vector<char32_t>& text, const std::vector<std::vector<char32_t>>& marks,
                                  std::size_t from, std::size_t to, std::size_t max_count) {
  std::vector<Occurrence> out;
  for (std::size_t i = from; i < to && out.size() < max_count;) {
    std::size_t best = 0;
    for (const auto& mark : marks) {
      if (mark.empty() || mark.size() <= best || i + mark.size() > text.size()) continue;
      if (!std::equal(mark.begin(), mark.end(), text.begin() + static_cast<std::ptrdiff_t>(i))) continue;
      if (!IsUnspacedScript(mark.front())) {
        const bool left_ok = i == 0 || !IsWordCodePoint(text[i - 1]) || IsUnspacedScript(text[i - 1]);
        const std::size_t after = i + mark.size();
        const bool right_ok =
            after >= text.size() || !IsWordCodePoint(text[after]) || IsUnspacedScript(text[after]);
        if (!left_ok || !right_ok) continue;
      }
      best = mark.size();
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

// Page texts are kept as raw deflate at libdeflate's fastest level: text
// shrinks to about a third and comes back in microseconds.
std::string DeflateText(std::string_view text) {
  struct Compressor {
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    ~Compressor() { libdeflate_free_compressor(c); }
  };
  thread_local Compressor compressor;
  if (compressor.c == nullptr) throw std::bad_alloc();
  std::string out(libdeflate_deflate_compress_bound(compressor.c, text.size()), '\0');
  out.resize(libdeflate_deflate_compress(compressor.c, text.data(), text.size(), out.data(), out.size()));
  out.shrink_to_fit();
  return out;
}

std::string InflateText(const std::string& deflated, std::size_t size) {
  struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
  };
  thread_local Decompressor decompressor;
  std::string out(size, '\0');
  if (decompressor.d == nullptr ||
      libdeflate_deflate_decompress(decompressor.d, deflated.data(), deflated.size(), out.data(), size, nullptr) !=
          LIBDEFLATE_SUCCESS) {
    return {};
  }
  return out;
}

}  // namespace

void SearchIndex::AddTo(Part& part, const IndexedPage& page) {
  const auto document = static_cast<std::uint32_t>(part.documents.size());
  std::unordered_map<std::string, std::pair<std::uint32_t, std::uint8_t>> terms;
  std::uint32_t length = 0;
  for (Token& token : Tokenize(page.body)) {
    ++terms[std::move(token.text)].first;
    ++length;
  }
  for (Token& token : Tokenize(page.title)) terms[std::move(token.text)].second |= 1;
  for (Token& token : Tokenize(page.caption)) terms[std::move(token.text)].second |= 2;
  for (auto& [term, value] : terms)
    part.postings[term].push_back({document, static_cast<std::uint16_t>(std::min<std::uint32_t>(value.first, 0xFFFF)),
                                   value.second});
  Document doc;
  doc.page = page.page;
  doc.caption = !page.caption.empty() ? page.caption : !page.title.empty() ? page.title : FileNamePart(page.page);
  doc.length = length;
  doc.body_size = static_cast<std::uint32_t>(std::min<std::size_t>(page.body.size(), UINT32_MAX));
  doc.body = DeflateText(std::string_view(page.body).substr(0, doc.body_size));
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
  for (const Document& doc : part.documents) documents_.push_back(doc);
  total_length_ += part.total_length;
}

void SearchIndex::Add(const IndexedPage& page) {
  Part part;
  AddTo(part, page);
  Merge(std::move(part));
}

void SearchIndex::Finish() {
  // Lists grew by doubling; what is left over is given back.
  for (auto& [term, list] : postings_) list.shrink_to_fit();
  documents_.shrink_to_fit();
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

std::size_t SearchIndex::DocumentCount() const { return Ready() ? documents_.size() : 0; }

void SearchIndex::BuildFrom(MemberStore& store, int fallback_codepage,
                            const std::function<std::string(std::string_view)>& caption_of,
                            const std::atomic<bool>* cancel) {
  std::vector<const Member*> indexed;
  for (const Member& member : store.Members()) {
    if (!IsHtmlName(member.name) && !IsTextName(member.name)) continue;
    if (UpperName(member.name.substr(0, kAboutFolder.size())) == UpperName(kAboutFolder)) continue;
    // The first member of a name is the one the reader serves.
    if (store.Find(member.name) != &member) continue;
    indexed.push_back(&member);
  }
  // Runs of pages are read and indexed on all cores, each into a part of its
  // own; the parts are joined in order, so documents keep the archive's order.
  // A few parts per core even out the work without many small term maps.
  const unsigned cores = UsableCores();
  const std::size_t parts_count = std::min<std::size_t>(indexed.size(), std::size_t{cores} * 2);
  std::vector<Part> parts(parts_count);
  ParallelFor(parts_count, cores, [&](std::size_t p) {
    const std::size_t begin = indexed.size() * p / parts_count;
    const std::size_t end = indexed.size() * (p + 1) / parts_count;
    for (std::size_t i = begin; i < end; ++i) {
      if (cancel != nullptr && cancel->load()) return;
      const Member& member = *indexed[i];
      try {
        const Bytes content = store.ContentOnce(member);
        IndexedPage page = PageTextFor(
            member.name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()),
            fallback_codepage);
        page.caption = caption_of(member.name);
        AddTo(parts[p], page);
      } catch (const std::exception&) {
        // A damaged page is left out of the index; opening it reports the damage.
      }
    }
  });
  for (Part& part : parts) {
    Merge(std::move(part));
    part = Part();
  }
  Finish();
#ifdef __GLIBC__
  // The parts were built in the arenas of many threads; what they held is
  // free now and goes back to the system rather than stay with the reader.
  malloc_trim(0);
#endif
}

SearchResult SearchIndex::Search(std::string_view query, std::size_t limit) const {
  SearchResult result;
  if (!Ready()) return result;
  result.ready = true;
  const std::vector<std::string> terms = QueryTerms(query, &result.marks);
  if (terms.empty() || documents_.empty()) return result;

  std::vector<const std::vector<Posting>*> lists;
  for (const std::string& term : terms) {
    const auto it = postings_.find(term);
    if (it == postings_.end()) return result;
    lists.push_back(&it->second);
  }
  std::sort(lists.begin(), lists.end(), [](auto* a, auto* b) { return a->size() < b->size(); });

  const double documents = static_cast<double>(documents_.size());
  const double average = std::max(1.0, static_cast<double>(total_length_) / documents);
  std::vector<double> idf;
  for (const auto* list : lists) {
    const auto df = static_cast<double>(list->size());
    idf.push_back(std::log(1.0 + (documents - df + 0.5) / (df + 0.5)));
  }

  std::vector<std::pair<double, std::uint32_t>> scored;
  std::vector<std::size_t> cursor(lists.size(), 0);
  for (const Posting& first : *lists[0]) {
    double score = 0;
    bool all = true;
    for (std::size_t k = 0; k < lists.size() && all; ++k) {
      const std::vector<Posting>& list = *lists[k];
      const Posting* posting = &first;
      if (k > 0) {
        auto it = std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(cursor[k]), list.end(), first.document,
                                   [](const Posting& p, std::uint32_t d) { return p.document < d; });
        cursor[k] = static_cast<std::size_t>(it - list.begin());
        if (it == list.end() || it->document != first.document) {
          all = false;
          break;
        }
        posting = &*it;
      }
      const double tf = posting->count;
      const double length = documents_[posting->document].length;
      score += idf[k] * (tf * (kK1 + 1)) / (tf + kK1 * (1 - kB + kB * length / average));
      if (posting->fields & 1) score += kTitleWeight * idf[k];
      if (posting->fields & 2) score += kCaptionWeight * idf[k];
    }
    if (all) scored.emplace_back(score, first.document);
  }
  std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  result.total = scored.size();
  for (std::size_t i = 0; i < scored.size() && i < limit; ++i) {
    const Document& doc = documents_[scored[i].second];
    SearchHit hit;
    hit.page = doc.page;
    hit.caption = doc.caption;
    hit.score = scored[i].first;
    hit.snippet = Snippet(doc, result.marks);
    result.hits.push_back(std::move(hit));
  }
  return result;
}

std::vector<SnippetPart> SearchIndex::Snippet(const Document& document, const std::vector<std::string>& marks) const {
  const std::string text = InflateText(document.body, document.body_size);
  const FoldedText body = Fold(text);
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
    return text.substr(body.offsets[from], body.offsets[to] - body.offsets[from]);
  };
  std::vector<SnippetPart> parts;
  std::string lead = start > 0 ? "\xE2\x80\xA6" : "";
  std::size_t at = start;
  for (const Occurrence& occurrence : found) {
    if (occurrence.end > end) break;
    if (occurrence.begin > at || !lead.empty()) parts.push_back({lead + bytes(at, occurrence.begin), false});
    lead.clear();
    parts.push_back({bytes(occurrence.begin, occurrence.end), true});
    at = occurrence.end;
  }
  std::string tail = bytes(at, end);
  if (end < n) tail += "\xE2\x80\xA6";
  if (!lead.empty() || !tail.empty()) parts.push_back({lead + tail, false});
  return parts;
}

IndexedPage PageTextFor(std::string_view name, std::string_view bytes, int fallback_codepage) {
  const bool html = IsHtmlName(name);
  const int codepage = DetectPageCodepage(bytes, html, fallback_codepage);
  const std::string text = DecodeToUtf8(bytes, codepage);
  const PageText extracted = html ? ExtractHtmlText(text) : ExtractPlainText(text);
  IndexedPage page;
  page.page = std::string(name);
  page.title = extracted.title;
  page.body = extracted.body;
  return page;
}

}  // namespace bookloom::reader
