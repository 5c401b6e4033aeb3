// Snippets and marks: where a query's words, starts of words, phrases and
// runs occur in a text (compared folded and by their stems), and the window
// of a page's text around the first of them, with each marked.
#include <algorithm>
#include <optional>

#include "core/platform/text.h"
#include "reader/platform.h"
#include "reader/search_index.h"
#include "reader/search_marks.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"

namespace bookloom::reader {

namespace {

constexpr std::size_t kSnippetBefore = 60;   // code points before the first word found
constexpr std::size_t kSnippetLength = 220;  // code points in all
// The window of a kept body read for a snippet, around the first word found:
// room for kSnippetBefore and kSnippetLength code points of up to four bytes,
// and for the words cut at its edges.
constexpr std::size_t kWindowBefore = 512;
constexpr std::size_t kWindowAfter = 1280;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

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

std::vector<Occurrence> FindMarks(const std::vector<char32_t>& text, const std::vector<SearchMark>& marks,
                                  std::size_t from, std::size_t to, std::size_t max_count, StemLanguage language) {
  using Mark = SearchMark;
  std::vector<Occurrence> out;
  const auto is_letter = [](char32_t c) { return IsWordCodePoint(c) && !IsUnspacedScript(c); };
  // The end of the word that begins at i.
  const auto word_end = [&](std::size_t i) {
    while (i < text.size() && is_letter(text[i])) ++i;
    return i;
  };
  const auto stem_of = [&](std::size_t begin, std::size_t end) {
    std::string word;
    for (std::size_t k = begin; k < end; ++k) AppendUtf8(word, text[k]);
    std::u32string stem;
    const std::string stemmed = StemWord(word, language);
    for (std::size_t k = 0; k < stemmed.size();) {
      char32_t c = 0;
      const std::size_t n = ReadUtf8(stemmed, k, c);
      stem += n == 0 ? kReplacementCharacter : c;
      k += n == 0 ? 1 : n;
    }
    return stem;
  };
  bool any_word_marks = false;
  for (const Mark& mark : marks) any_word_marks = any_word_marks || mark.kind != Mark::kRun;
  for (std::size_t i = from; i < to && out.size() < max_count;) {
    std::size_t best = 0;
    const bool word_start = any_word_marks && is_letter(text[i]) && (i == 0 || !is_letter(text[i - 1]));
    std::size_t end = word_start ? word_end(i) : i;
    std::u32string stem;
    bool stemmed = false;
    for (const Mark& mark : marks) {
      if (mark.texts.empty() || mark.texts[0].empty()) continue;
      const std::u32string& first = mark.texts[0];
      if (mark.kind == Mark::kRun) {
        if (i + first.size() <= text.size() && std::equal(first.begin(), first.end(), text.begin() + static_cast<std::ptrdiff_t>(i)))
          best = std::max(best, first.size());
        continue;
      }
      if (!word_start || text[i] != first[0]) continue;
      if (mark.kind == Mark::kPrefix) {
        if (end - i >= first.size() && std::equal(first.begin(), first.end(), text.begin() + static_cast<std::ptrdiff_t>(i)))
          best = std::max(best, end - i);
        continue;
      }
      if (!stemmed) {
        stem = stem_of(i, end);
        stemmed = true;
      }
      if (stem != first) continue;
      if (mark.kind == Mark::kWord) {
        best = std::max(best, end - i);
        continue;
      }
      // A phrase: the following words, whatever parts them but a letter.
      std::size_t at = end;
      bool whole = true;
      for (std::size_t w = 1; w < mark.texts.size() && whole; ++w) {
        while (at < text.size() && !is_letter(text[at]) && !IsUnspacedScript(text[at])) ++at;
        const std::size_t next_end = word_end(at);
        whole = next_end > at && stem_of(at, next_end) == mark.texts[w];
        at = next_end;
      }
      if (whole) best = std::max(best, at - i);
    }
    if (best > 0) {
      out.push_back({i, i + best});
      i += best;
    } else {
      i = word_start ? std::max(end, i + 1) : i + 1;
    }
  }
  return out;
}

std::optional<std::string> SearchIndex::BodyOf(std::uint32_t document) const {
  const Document& doc = documents_[document];
  if (doc.kept && doc.text_at != kFromSource) {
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
                                                  const std::vector<Mark>& marks) const {
  const std::uint64_t anchor = first == kNowhere ? 0 : std::min<std::uint64_t>(first, doc.text_size);
  const std::uint64_t from = anchor > kWindowBefore ? anchor - kWindowBefore : 0;
  const std::uint64_t to = std::min<std::uint64_t>(doc.text_size, anchor + kWindowAfter);
  std::string window(static_cast<std::size_t>(to - from), '\0');
  if (doc.text_at == kFromSource) {
    // The same window of the body read from the page again.
    const std::optional<std::string> body = BodyOf(static_cast<std::uint32_t>(&doc - documents_.data()));
    if (!body || body->size() != doc.text_size) return {};
    window.assign(*body, static_cast<std::size_t>(from), window.size());
  } else if (!text_file_->ReadAt(doc.text_at + from, window.data(), window.size())) {
    return {};
  }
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
  return Snippet(std::string_view(window).substr(begin, end - begin), marks, from + begin > 0,
                 from + end < doc.text_size);
}

std::vector<SnippetPart> SearchIndex::Snippet(std::string_view text, const std::vector<Mark>& marks,
                                              bool more_before, bool more_after) const {
  const FoldedText body = Fold(text);
  const std::size_t n = body.folded.size();

  const std::vector<Occurrence> first = FindMarks(body.folded, marks, 0, n, 1, language_);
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
  const std::vector<Occurrence> found = FindMarks(body.folded, marks, start, end, 64, language_);
  auto bytes = [&](std::size_t from, std::size_t to) {
    return std::string(text.substr(body.offsets[from], body.offsets[to] - body.offsets[from]));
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
}  // namespace bookloom::reader
