#include "reader/search_index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "reader/book.h"
#include "reader/charset.h"
#include "reader/codepages.h"
#include "reader/html_text.h"
#include "reader/http_rules.h"
#include "reader/platform.h"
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
// room for kSnippetBefore and kSnippetLength code points of up to four bytes.
constexpr std::size_t kWindowBefore = 1024;
constexpr std::size_t kWindowAfter = 4096;
// A long body is cut into pieces of about this size, at a blank, for the
// tokenizer, so that its tokens never all exist at once.
constexpr std::size_t kTokenizePiece = 1u << 20;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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

}  // namespace

SearchIndex::SearchIndex() = default;
SearchIndex::~SearchIndex() = default;

void SearchIndex::Add(const IndexedPage& page) {
  const auto document = static_cast<std::uint32_t>(documents_.size());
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
    for (Token& token : Tokenize(body.substr(from, to - from))) {
      Term& term = terms[std::move(token.text)];
      if (term.count++ == 0) term.first = static_cast<std::uint32_t>(std::min<std::size_t>(from + token.offset, kNowhere));
      ++length;
    }
    from = to;
  }
  for (Token& token : Tokenize(page.title)) terms[std::move(token.text)].fields |= 1;
  for (Token& token : Tokenize(page.caption)) terms[std::move(token.text)].fields |= 2;
  for (auto& [text, term] : terms)
    postings_[text].push_back(
        {document, static_cast<std::uint16_t>(std::min<std::uint32_t>(term.count, 0xFFFF)), term.fields, term.first});
  Document doc;
  doc.page = page.page;
  doc.caption = !page.caption.empty() ? page.caption : !page.title.empty() ? page.title : FileNamePart(page.page);
  doc.length = length;
  KeepText(doc, body);
  documents_.push_back(std::move(doc));
  total_length_ += length;
}

void SearchIndex::KeepText(Document& doc, std::string_view body) {
  if (!text_file_) text_file_ = std::make_unique<ScratchFile>();
  if (!text_file_->Valid() || !text_file_->WriteAt(text_size_, body)) return;
  doc.kept = true;
  doc.text_at = text_size_;
  doc.text_size = body.size();
  text_size_ += body.size();
}

void SearchIndex::Finish(TextSource source) {
  text_source_ = std::move(source);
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
    if (cancel != nullptr && cancel->load()) break;
    if (!IsHtmlName(member.name) && !IsTextName(member.name)) continue;
    if (UpperName(member.name.substr(0, kAboutFolder.size())) == UpperName(kAboutFolder)) continue;
    // The first member of a name is the one the reader serves.
    if (store.Find(member.name) != &member) continue;
    try {
      std::shared_ptr<const Bytes> content;
      if (member.size > MemberStore::kDirectReadSize) {
        // Read in pieces into one buffer of its size, and not kept by the
        // store's cache.
        auto whole = std::make_shared<Bytes>(member.size);
        MemberPieces pieces(store, member);
        for (std::size_t at = 0; at < whole->size();) at += pieces.Next(whole->data() + at, whole->size() - at);
        content = std::move(whole);
      } else {
        content = store.Content(member);
      }
      IndexedPage page = PageTextFor(
          member.name, std::string_view(reinterpret_cast<const char*>(content->data()), content->size()),
          fallback_codepage);
      content.reset();
      page.caption = caption_of(member.name);
      Add(page);
      indexed.push_back(&member);
    } catch (const std::exception&) {
      // A damaged page is left out of the index; opening it reports the damage.
    }
  }
#if defined(__GLIBC__)
  // The pages' texts were large and short-lived: hand their memory back.
  ::malloc_trim(0);
#endif
  Finish([&store, indexed, fallback_codepage](std::size_t document) {
    const Member& member = *indexed.at(document);
    const auto content = store.Content(member);
    return PageTextFor(member.name, std::string_view(reinterpret_cast<const char*>(content->data()), content->size()),
                       fallback_codepage);
  });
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

  struct Scored {
    double score;
    std::uint32_t document;
    std::uint32_t first;  // the earliest first occurrence of the terms
  };
  std::vector<Scored> scored;
  std::vector<std::size_t> cursor(lists.size(), 0);
  for (const Posting& first : *lists[0]) {
    double score = 0;
    std::uint32_t earliest = kNowhere;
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
      earliest = std::min(earliest, posting->first);
      const double tf = posting->count;
      const double length = documents_[posting->document].length;
      score += idf[k] * (tf * (kK1 + 1)) / (tf + kK1 * (1 - kB + kB * length / average));
      if (posting->fields & 1) score += kTitleWeight * idf[k];
      if (posting->fields & 2) score += kCaptionWeight * idf[k];
    }
    if (all) scored.push_back({score, first.document, earliest});
  }
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return a.score != b.score ? a.score > b.score : a.document < b.document;
  });
  result.total = scored.size();
  for (std::size_t i = 0; i < scored.size() && i < limit; ++i) {
    const Document& doc = documents_[scored[i].document];
    SearchHit hit;
    hit.page = doc.page;
    hit.caption = doc.caption;
    hit.score = scored[i].score;
    if (doc.kept) {
      hit.snippet = KeptSnippet(doc, scored[i].first, result.marks);
    } else if (text_source_) {
      try {
        hit.snippet = Snippet(text_source_(scored[i].document), result.marks);
      } catch (const std::exception&) {
        // No snippet for a page that cannot be read again.
      }
    }
    result.hits.push_back(std::move(hit));
  }
  return result;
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
  const bool html = IsHtmlName(name);
  const int codepage = DetectPageCodepage(bytes, html, fallback_codepage);
  const std::string text = DecodeToUtf8(bytes, codepage);
  PageText extracted = html ? ExtractHtmlText(text) : ExtractPlainText(text);
  IndexedPage page;
  page.page = std::string(name);
  page.title = std::move(extracted.title);
  page.body = std::move(extracted.body);
  return page;
}

}  // namespace bookloom::reader
