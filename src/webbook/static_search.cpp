#include "webbook/static_search.h"

#include <cstdio>
#include <functional>
#include <map>
#include <unordered_set>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/platform/parallel.h"
#include "core/platform/text.h"
#include "reader/search_index.h"
#include "reader/search_marks.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"

namespace bookloom::reader {

namespace {

using Json = nlohmann::json;

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The class of a code point as the tokenizer sees it once folded: 0 neither
// letter nor digit, 1 part of a word, 2 a script written without spaces.
int CodePointClass(char32_t c) {
  if (IsUnspacedScript(c)) return 2;
  return IsWordCodePoint(c) ? 1 : 0;
}

Json FoldTables() {
  Json classes = Json::array();
  Json fold = Json::array();
  int last = -1;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const int cls = CodePointClass(c);
    if (cls != last) classes.push_back({c, cls});
    last = cls;
    const char32_t folded = FoldCodePoint(c);
    if (folded != c) fold.push_back({c, folded});
  }
  return {{"classes", classes}, {"fold", fold}};
}

// The text of a page with the stem of each of its words that is not its own
// stem: the browser marks words by their stems without a stemmer of its own.
// A word longer than the tokenizer keeps is also there cut as it cuts it.
// stem_of gives a word's stem.
std::string PageTextFile(const std::string& body, const std::function<std::string(const std::string&)>& stem_of) {
  constexpr std::size_t kMaxWordBytes = 64;
  const FoldedText folded = Fold(body);
  std::map<std::string, std::string> stems;
  std::unordered_set<std::string> seen;
  const auto is_letter = [](char32_t c) { return IsWordCodePoint(c) && !IsUnspacedScript(c); };
  const std::size_t n = folded.folded.size();
  for (std::size_t i = 0; i < n;) {
    if (!is_letter(folded.folded[i])) {
      ++i;
      continue;
    }
    std::string word, cut;
    for (; i < n && is_letter(folded.folded[i]); ++i) {
      AppendUtf8(word, folded.folded[i]);
      if (cut.size() < kMaxWordBytes) AppendUtf8(cut, folded.folded[i]);
    }
    for (const std::string* w : {&word, &cut}) {
      if (!seen.insert(*w).second) continue;
      std::string stem = stem_of(*w);
      if (stem != *w) stems.emplace(*w, std::move(stem));
    }
  }
  Json list = Json::array();
  for (const auto& [word, stem] : stems) list.push_back({word, stem});
  return Dump({{"text", body}, {"stems", list}}) + "\n";
}

}  // namespace

std::string SearchShardKey(const std::string& term) {
  std::string key;
  for (std::size_t i = 0, n = 0; i < term.size() && n < 2; ++n) {
    char32_t c = 0;
    const std::size_t length = ReadUtf8(term, i, c);
    if (length == 0) c = kReplacementCharacter;
    i += length == 0 ? 1 : length;
    char hex[16];
    std::snprintf(hex, sizeof hex, n == 0 ? "%04x" : "-%04x", static_cast<unsigned>(c));
    key += hex;
  }
  return key;
}

void StaticSearchWriter::Write(const SearchIndex& index, const WriteFile& write, unsigned threads) {
  const std::size_t documents = index.documents_.size();
  const std::size_t terms = index.term_at_.empty() ? 0 : index.term_at_.size() - 1;
  const auto term_text = [&](std::size_t t) {
    return std::string(index.term_chars_.data() + index.term_at_[t], index.term_at_[t + 1] - index.term_at_[t]);
  };

  // The shards: terms and words by key, each list in the tables' order.
  struct Shard {
    std::vector<std::uint32_t> terms;
    std::vector<std::size_t> words;
  };
  std::map<std::string, Shard> shards;
  for (std::size_t t = 0; t < terms; ++t) shards[SearchShardKey(term_text(t))].terms.push_back(static_cast<std::uint32_t>(t));
  const std::size_t words = index.word_term_.size();
  const auto word_text = [&](std::size_t w) {
    return std::string_view(index.word_chars_.data() + index.word_at_[w], index.word_at_[w + 1] - index.word_at_[w]);
  };
  for (std::size_t w = 0; w < words; ++w) shards[SearchShardKey(std::string(word_text(w)))].words.push_back(w);

  // A word of a page's text is a word of the index: its stem is in the
  // index's table of words whose stem differs, or it is its own. Only a word
  // the tokenizer cut is stemmed again.
  const auto stem_of = [&](const std::string& word) -> std::string {
    if (word.size() >= 64) return StemWord(word, index.Language());
    std::size_t low = 0, high = words;
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (word_text(mid) < word) low = mid + 1;
      else high = mid;
    }
    if (low < words && word_text(low) == word) return term_text(index.word_term_[low]);
    return word;
  };
  // The pages' texts, as the reader's snippets and phrases read them.
  std::vector<std::uint64_t> text_sizes(documents, 0);
  ParallelFor(documents, threads, [&](std::size_t d) {
    std::optional<std::string> body = index.BodyOf(static_cast<std::uint32_t>(d));
    if (!body) return;
    text_sizes[d] = body->size();
    write("search/text/" + std::to_string(d) + ".json", PageTextFile(*body, stem_of));
  });

  Json pages = Json::array();
  Json names = Json::array();
  for (std::size_t d = 0; d < documents; ++d) {
    const auto& doc = index.documents_[d];
    const auto& norms = index.norms_[d];
    pages.push_back({doc.page, doc.caption, norms.body, norms.title, norms.headings, text_sizes[d], doc.kept ? 1 : 0});
    // The caption's name whole (3), and without each namespace in turn (2),
    // as the index's own table of names holds them.
    const std::string name = CaptionName(doc.caption);
    if (name.empty()) continue;
    names.push_back({name, d * 4 + 3});
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 2))
      if (at + 2 < name.size()) names.push_back({name.substr(at + 2), d * 4 + 2});
  }
  Json keys = Json::array();
  for (const auto& [key, shard] : shards) keys.push_back(key);
  write("search/pages.json", Dump({{"format", 1},
                                   {"pages", pages},
                                   {"names", names},
                                   {"termCount", terms},
                                   {"shards", keys}}) + "\n");
  write("search/fold.json", Dump(FoldTables()) + "\n");

  std::vector<const std::pair<const std::string, Shard>*> list;
  for (const auto& entry : shards) list.push_back(&entry);
  ParallelFor(list.size(), threads, [&](std::size_t s) {
    const auto& [key, shard] = *list[s];
    Json out_terms = Json::array();
    for (const std::uint32_t t : shard.terms) {
      // Postings as runs of four numbers: the page (after the one before
      // it), occurrences in the body, the field bits, the first occurrence.
      Json postings = Json::array();
      std::uint32_t previous = 0;
      for (std::uint64_t p = index.list_at_[t]; p < index.list_at_[t + 1]; ++p) {
        const auto& posting = index.lists_[p];
        postings.push_back(posting.document - previous);
        postings.push_back(posting.count);
        postings.push_back(posting.fields);
        postings.push_back(posting.first == SearchIndex::kNowhere ? -1 : static_cast<std::int64_t>(posting.first));
        previous = posting.document;
      }
      out_terms.push_back({term_text(t), t, postings});
    }
    Json out_words = Json::array();
    for (const std::size_t w : shard.words) {
      const std::uint32_t t = index.word_term_[w];
      out_words.push_back({std::string(word_text(w)), term_text(t), t, index.list_at_[t + 1] - index.list_at_[t]});
    }
    write("search/terms/" + key + ".json", Dump({{"terms", out_terms}, {"words", out_words}}) + "\n");
  });
}

}  // namespace bookloom::reader
