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
#include "reader/search_marks.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"

namespace bookloom::reader {

namespace {

constexpr double kB = 0.75;         // body length normalisation
constexpr double kTitleB = 0.5;     // title length normalisation
constexpr double kHeadingB = 0.5;   // headings length normalisation
// A long body is cut into pieces of about this size, at a blank, for the
// tokenizer, so that its tokens never all exist at once.
constexpr std::size_t kTokenizePiece = 1u << 20;

// The language a page declares on its <html> element (lang, else
// xml:lang), read from its start; empty when it declares none.
std::string DeclaredLanguage(std::string_view start) {
  html::Tokenizer tokenizer(start);
  html::Token token;
  while (tokenizer.Next(token)) {
    if (token.kind != html::TokenKind::kStartTag) continue;
    if (!token.Is("html")) return {};  // the element comes first or not at all
    if (const auto lang = token.Attribute("lang"); lang && !lang->empty()) return std::string(*lang);
    if (const auto lang = token.Attribute("xml:lang"); lang && !lang->empty()) return std::string(*lang);
    return {};
  }
  return {};
}

// Calls visit(text) for each block of page's body that holds more than
// blanks, trimmed.
template <typename Visit>
void EachBlock(const IndexedPage& page, const Visit& visit) {
  const std::string_view body = page.body;
  std::size_t begin = 0;
  const auto block = [&](std::size_t end) {
    std::size_t from = begin, to = end;
    while (from < to && body[from] == ' ') ++from;
    while (to > from && body[to - 1] == ' ') --to;
    if (to > from) visit(body.substr(from, to - from));
    begin = end;
  };
  for (const std::size_t end : page.blocks)
    if (end > begin && end <= body.size()) block(end);
  if (begin < body.size()) block(body.size());
}

std::uint64_t BlockHash(std::string_view text) { return std::hash<std::string_view>()(text); }

}  // namespace

std::string IndexTerm(const Token& token, StemLanguage language) {
  return token.cjk ? token.text : StemWord(token.text, language);
}

SearchIndex::SearchIndex() = default;
SearchIndex::~SearchIndex() = default;

void SearchIndex::StudySample(MemberStore& store, const std::vector<const Member*>& pages, int fallback_codepage) {
  constexpr std::size_t kSample = 64;
  // A book of no more pages than this has no boilerplate: every page is too
  // large a part of it.
  constexpr std::size_t kFewPages = 8;
  const std::size_t count = std::min(kSample, pages.size());
  std::size_t german = 0, other = 0, sampled = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> pages_with;
  for (std::size_t k = 0; k < count; ++k) {
    const Member& member = *pages[k * pages.size() / count];
    if (!IsHtmlName(member.name) || member.size > MemberStore::kDirectReadSize) continue;
    try {
      const Bytes content = store.ContentOnce(member);
      const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
      const std::string tag = DeclaredLanguage(bytes.substr(0, 4096));
      if (!tag.empty()) (StemLanguageOf(tag) == StemLanguage::kGerman ? german : other) += 1;
      std::vector<std::uint64_t> hashes;
      EachBlock(PageTextFor(member.name, bytes, fallback_codepage), [&](std::string_view text) { hashes.push_back(BlockHash(text)); });
      std::sort(hashes.begin(), hashes.end());
      hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
      for (const std::uint64_t hash : hashes) ++pages_with[hash];
      ++sampled;
    } catch (const std::exception&) {
      // A damaged page tells nothing.
    }
  }
  language_ = german > other ? StemLanguage::kGerman : StemLanguage::kEnglish;
  boilerplate_.clear();
  if (pages.size() <= kFewPages || sampled <= kFewPages / 2) return;
  for (const auto& [hash, with] : pages_with)
    if (with * 2 > sampled) boilerplate_.push_back(hash);
  std::sort(boilerplate_.begin(), boilerplate_.end());
}

std::string SearchIndex::WithoutBoilerplate(const IndexedPage& page, std::string& weak) const {
  if (boilerplate_.empty() || page.blocks.empty()) return page.body;
  std::string kept;
  kept.reserve(page.body.size());
  EachBlock(page, [&](std::string_view text) {
    std::string& into = std::binary_search(boilerplate_.begin(), boilerplate_.end(), BlockHash(text)) ? weak : kept;
    if (!into.empty()) into += ' ';
    into += text;
  });
  return kept;
}

void SearchIndex::AddTo(Part& part, const IndexedPage& page) {
  const auto document = static_cast<std::uint32_t>(part.documents.size());
  struct Term {
    std::uint32_t count = 0;
    std::uint8_t fields = 0;
    std::uint32_t first = kNowhere;
  };
  std::unordered_map<std::string, Term> terms;
  std::uint32_t length = 0;
  std::string weak;
  const std::string kept_body = WithoutBoilerplate(page, weak);
  const std::string_view body = kept_body;
  for (std::size_t from = 0; from < body.size();) {
    // A blank ends every word and every run, so no token spans two pieces.
    std::size_t to = from + kTokenizePiece;
    to = to >= body.size() ? body.size() : std::min(body.size(), body.find_first_of(" \t\r\n", to));
    for (const Token& token : Tokenize(body.substr(from, to - from))) {
      std::string index_term = IndexTerm(token, language_);
      // Words are also kept as written, for the start of a word being typed.
      if (!token.cjk && index_term != token.text) part.words.insert(token.text);
      Term& term = terms[index_term];
      if (term.count++ == 0) term.first = static_cast<std::uint32_t>(std::min<std::size_t>(from + token.offset, kNowhere));
      ++length;
    }
    from = to;
  }
  std::uint32_t title_length = 0;
  for (const Token& token : Tokenize(page.title)) {
    std::uint8_t& fields = terms[IndexTerm(token, language_)].fields;
    if ((fields & 3) < 3) ++fields;
    ++title_length;
  }
  for (const Token& token : Tokenize(page.caption)) terms[IndexTerm(token, language_)].fields |= 4;
  for (const Token& token : Tokenize(weak)) {
    std::uint8_t& fields = terms[IndexTerm(token, language_)].fields;
    if ((fields >> 6) < 3) fields = static_cast<std::uint8_t>(fields + 64);
  }
  std::uint32_t heading_length = 0;
  for (const Token& token : Tokenize(page.headings)) {
    std::uint8_t& fields = terms[IndexTerm(token, language_)].fields;
    if (((fields >> 3) & 7) < 7) fields = static_cast<std::uint8_t>(fields + 8);
    ++heading_length;
  }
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
  doc.title_length = static_cast<std::uint16_t>(std::min<std::uint32_t>(title_length, 0xFFFF));
  doc.heading_length = static_cast<std::uint16_t>(std::min<std::uint32_t>(heading_length, 0xFFFF));
  KeepText(doc, body);
  part.total_length += length;
  part.total_title_length += doc.title_length;
  part.total_heading_length += doc.heading_length;
  part.documents.push_back(std::move(doc));
}

void SearchIndex::Merge(Part&& part) {
  // The postings wait in their part's lists, numbered as the index numbers
  // documents, until Freeze lays them out once; the rest is copied, so that
  // what the index keeps is allocated apart from the part's scratch.
  const auto first = static_cast<std::uint32_t>(documents_.size());
  for (auto& [term, list] : part.postings)
    for (Posting& posting : list) posting.document += first;
  postings_.push_back(std::move(part.postings));
  for (const auto& [folded, entry] : part.keywords) {
    auto& into = keywords_[folded];
    if (into.first.empty()) into.first = entry.first;
    for (const std::uint32_t document : entry.second) into.second.push_back(first + document);
  }
  for (const Document& doc : part.documents) documents_.push_back(doc);
  for (const std::string& word : part.words) words_.insert(word);
  total_length_ += part.total_length;
  total_title_length_ += part.total_title_length;
  total_heading_length_ += part.total_heading_length;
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
  documents_.shrink_to_fit();
  Freeze();
  Complete();
}

void SearchIndex::Complete() {
  // The length part of each field's weight, the same for every query.
  const double documents = static_cast<double>(std::max<std::size_t>(1, documents_.size()));
  const double average = std::max(1.0, static_cast<double>(total_length_) / documents);
  const double average_title = std::max(1.0, static_cast<double>(total_title_length_) / documents);
  const double average_headings = std::max(1.0, static_cast<double>(total_heading_length_) / documents);
  norms_.resize(documents_.size());
  std::vector<std::pair<std::string, std::uint32_t>> names;
  for (std::size_t d = 0; d < documents_.size(); ++d) {
    const Document& doc = documents_[d];
    norms_[d].body = static_cast<float>(1 - kB + kB * doc.length / average);
    norms_[d].title = static_cast<float>(1 - kTitleB + kTitleB * doc.title_length / average_title);
    norms_[d].headings = static_cast<float>(1 - kHeadingB + kHeadingB * doc.heading_length / average_headings);
    // The caption's name whole (3), without each namespace in turn (2).
    const std::string name = CaptionName(doc.caption);
    if (name.empty()) continue;
    const auto id = static_cast<std::uint32_t>(d * 4);
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 2))
      if (at + 2 < name.size()) names.emplace_back(name.substr(at + 2), id + 2);
    names.emplace_back(name, id + 3);
  }
  std::sort(names.begin(), names.end());
  name_chars_.clear();
  name_at_.assign(1, 0);
  name_ids_.clear();
  for (const auto& [name, id] : names) {
    name_chars_ += name;
    name_at_.push_back(static_cast<std::uint32_t>(name_chars_.size()));
    name_ids_.push_back(id);
  }
  name_chars_.shrink_to_fit();
  {
    std::lock_guard lock(ready_mutex_);
    ready_.store(true);
  }
  ready_changed_.notify_all();
}

void SearchIndex::Freeze() {
  // Each part's terms in order; then every term once, its lists taken from
  // the parts in turn (so in the order of documents) and given back as they go.
  using Entry = std::pair<std::string_view, std::vector<Posting>*>;
  std::vector<std::vector<Entry>> parts(postings_.size());
  std::vector<std::string_view> terms;
  std::size_t postings = 0;
  for (std::size_t p = 0; p < postings_.size(); ++p) {
    for (auto& [term, list] : postings_[p]) {
      parts[p].emplace_back(term, &list);
      terms.push_back(term);
      postings += list.size();
    }
    std::sort(parts[p].begin(), parts[p].end());
  }
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  std::size_t chars = 0;
  for (const std::string_view term : terms) chars += term.size();
  term_chars_.clear();
  term_chars_.reserve(chars);
  term_at_.assign(1, 0);
  term_at_.reserve(terms.size() + 1);
  list_at_.assign(1, 0);
  list_at_.reserve(terms.size() + 1);
  lists_.clear();
  lists_.reserve(postings);
  std::vector<std::size_t> cursor(parts.size(), 0);
  for (const std::string_view term : terms) {
    term_chars_ += term;
    term_at_.push_back(static_cast<std::uint32_t>(term_chars_.size()));
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (cursor[p] == parts[p].size() || parts[p][cursor[p]].first != term) continue;
      std::vector<Posting>& list = *parts[p][cursor[p]++].second;
      lists_.insert(lists_.end(), list.begin(), list.end());
      std::vector<Posting>().swap(list);
    }
    list_at_.push_back(lists_.size());
  }
  terms.clear();
  parts.clear();
  postings_.clear();
  postings_.shrink_to_fit();
  // The words as written that are no term of their own, each with its term.
  std::vector<std::string_view> words(words_.begin(), words_.end());
  std::sort(words.begin(), words.end());
  word_chars_.clear();
  word_at_.assign(1, 0);
  word_term_.clear();
  for (const std::string_view word : words) {
    const std::uint32_t term = FindTerm(StemWord(word, language_));
    if (term == kNowhere) continue;
    word_chars_ += word;
    word_at_.push_back(static_cast<std::uint32_t>(word_chars_.size()));
    word_term_.push_back(term);
  }
  words.clear();
  words_ = {};
  word_chars_.shrink_to_fit();
  word_at_.shrink_to_fit();
  word_term_.shrink_to_fit();
}

std::uint32_t SearchIndex::FindTerm(std::string_view term) const {
  const std::size_t count = term_at_.empty() ? 0 : term_at_.size() - 1;
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    const std::string_view at(term_chars_.data() + term_at_[mid], term_at_[mid + 1] - term_at_[mid]);
    if (at < term) low = mid + 1;
    else high = mid;
  }
  if (low < count && std::string_view(term_chars_.data() + term_at_[low], term_at_[low + 1] - term_at_[low]) == term)
    return static_cast<std::uint32_t>(low);
  return kNowhere;
}

std::vector<std::uint32_t> SearchIndex::TermsWithPrefix(std::string_view prefix, std::size_t max_terms) const {
  std::vector<std::uint32_t> found;
  // The first entry of a sorted table at or after prefix, then all that begin with it.
  const auto scan = [&](const std::string& chars, const std::vector<std::uint32_t>& at,
                        const std::vector<std::uint32_t>* term_of) {
    const std::size_t count = at.empty() ? 0 : at.size() - 1;
    std::size_t low = 0, high = count;
    const auto entry = [&](std::size_t i) { return std::string_view(chars.data() + at[i], at[i + 1] - at[i]); };
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (entry(mid) < prefix) low = mid + 1;
      else high = mid;
    }
    for (std::size_t i = low; i < count && entry(i).starts_with(prefix); ++i)
      found.push_back(term_of ? (*term_of)[i] : static_cast<std::uint32_t>(i));
  };
  scan(term_chars_, term_at_, nullptr);
  scan(word_chars_, word_at_, &word_term_);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  const auto pages = [&](std::uint32_t term) { return list_at_[term + 1] - list_at_[term]; };
  std::stable_sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) { return pages(a) > pages(b); });
  if (found.size() > max_terms) found.resize(max_terms);
  return found;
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
  StudySample(store, pages, fallback_codepage);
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
  Finish([this, &store, documents = std::move(documents), fallback_codepage](std::size_t document) {
    const Member& member = *documents.at(document);
    const auto content = store.Content(member);
    IndexedPage page = PageTextFor(
        member.name, std::string_view(reinterpret_cast<const char*>(content->data()), content->size()), fallback_codepage);
    std::string weak;
    page.body = WithoutBoilerplate(page, weak);
    return page;
  });
#if defined(__GLIBC__)
  // The pages' texts and the parts were large, short-lived and built in the
  // arenas of many threads: hand their memory back to the system.
  ::malloc_trim(0);
#endif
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
  page.headings = std::move(extracted.headings);
  page.blocks = std::move(extracted.blocks);
  return page;
}

}  // namespace bookloom::reader
