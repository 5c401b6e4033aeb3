#pragma once
// Full-text search over the book's HTML and text pages. The index is built
// once, in the background and on all cores, from the pages as the archive
// holds them (each decoded by its own charset), words by their stems in the
// book's language (German when most pages say so, else English).
// A query is a list of words and "quoted phrases", each required; "a OR b"
// takes either, -word leaves out the pages that hold it, title:word looks in
// titles and captions only; the last word may count as the start of a word
// still being typed. Pages are ranked by a field-weighted BM25 (title and
// caption over headings over body), and a page whose caption is what was
// asked for (an API name with or without its namespace, or its last part)
// comes first. Each hit has a snippet around the first word found.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reader/search_stem.h"

namespace bookloom::reader {

class MemberStore;
class ScratchFile;
struct Member;
struct SearchMark;  // what a query marks in a text

struct SnippetPart {
  std::string text;
  bool mark = false;
};

struct SearchHit {
  std::string page;     // member name
  std::string caption;  // contents caption, else the page title, else the file name
  std::vector<SnippetPart> snippet;
  double score = 0;
  std::size_t matches = 0;  // occurrences of what was asked for in the page
};

struct SearchResult {
  bool ready = false;            // false while the index is still being built
  std::size_t total = 0;         // pages found, also those beyond the limit
  std::vector<SearchHit> hits;   // best first
  // The deadline passed before every page was looked at: the pages found
  // so far are all there is.
  bool cut_short = false;
};

// One page handed to the index: its name, its caption in the contents, and
// its text (already decoded and stripped).
struct IndexedPage {
  std::string page;
  std::string caption;
  std::string title;
  std::string body;
  std::vector<std::string> keywords;  // of its <meta name="keywords">
  std::string headings{};             // the text of its headings (also in body)
  std::vector<std::size_t> blocks{};  // where each block of body ends (html::PageText::blocks)
};

// One entry of the book's index: a keyword and the pages that carry it.
struct KeywordEntry {
  std::string keyword;  // as the first page that has it writes it
  std::vector<std::string> pages;     // member names, in the order of the book
  std::vector<std::string> captions;  // of those pages
};

class SearchIndex {
 public:
  // Reads the text of a page again for its snippet and for phrases, when the
  // index could not keep the page's text aside (see Add).
  using TextSource = std::function<IndexedPage(std::size_t document)>;

  SearchIndex();
  ~SearchIndex();
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  // The language whose stems the index keeps: set before the first Add
  // (BuildFrom chooses it from the pages); English unless set.
  void SetLanguage(StemLanguage language) { language_ = language; }
  StemLanguage Language() const { return language_; }

  // Adds pages one by one (any thread but one at a time), then Finish().
  // The body text goes to a temporary file that nothing else can see and
  // that goes with the index, so that a snippet is read from there in a small
  // window around the first word found, never by reading the page again.
  void Add(const IndexedPage& page);
  void Finish(TextSource source = nullptr);
  // Builds from every HTML and text page of store, outside "BookAbout\",
  // reading and indexing runs of pages on all cores; the result is the same
  // as that of adding the pages one by one in the archive's order.
  // fallback_codepage decodes pages that declare no charset and are not
  // UTF-8; caption_of gives a page's contents caption.
  // A set cancel flag stops the build early; the index is then ready with
  // the pages read so far.
  void BuildFrom(MemberStore& store, int fallback_codepage,
                 const std::function<std::string(std::string_view)>& caption_of,
                 const std::atomic<bool>* cancel = nullptr);

  bool Ready() const { return ready_.load(); }
  // Waits until the index is ready or timeout passed; returns Ready().
  bool WaitReady(std::chrono::milliseconds timeout) const;
  std::size_t DocumentCount() const;

  // The hits from offset on, at most limit of them. prefix: the query's last
  // word may be the start of a longer one (results as the reader types). A
  // search still looking at pages when deadline comes stops there and gives
  // what it found (cut_short).
  struct Options {
    std::size_t offset = 0;
    bool prefix = false;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  };
  SearchResult Search(std::string_view query, std::size_t limit, const Options& options) const;
  SearchResult Search(std::string_view query, std::size_t limit,
                      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) const {
    return Search(query, limit, Options{0, false, deadline});
  }
  // What to highlight in page for query: each distinct stretch of its text
  // that the query matched (a word by its stem or prefix, a phrase whole), as
  // the page writes it; at most a few hundred.
  std::vector<std::string> PageMarks(std::string_view query, std::string_view page, bool prefix = false) const;
  // The keywords of every page, in alphabetical order (letter case aside);
  // empty until the index is ready.
  std::vector<KeywordEntry> Keywords() const;

 private:
  // Writes the frozen tables out as the static web book's search files.
  friend class StaticSearchWriter;
  // Keeps the frozen tables in the user's data folder and reads them back
  // (search_index_cache.cpp): a change to what Freeze and Finish keep changes
  // its format number.
  friend class SearchIndexCache;
  static constexpr std::uint32_t kNowhere = 0xFFFFFFFF;
  // text_at of a kept body that is read from the page again (an index read
  // back from its cache keeps no text file).
  static constexpr std::uint64_t kFromSource = ~std::uint64_t{0};

  struct Posting {
    std::uint32_t document;
    std::uint16_t count;   // occurrences in the body
    // bits 0-1 occurrences in the title (at most 3), 2 caption, 3-5 in
    // headings (at most 7), 6-7 in the book's boilerplate (at most 3)
    std::uint8_t fields;
    std::uint32_t first;   // byte offset of the first occurrence in the body, kNowhere for none
  };
  struct Document {
    std::string page;
    std::string caption;
    std::uint32_t length = 0;  // tokens of the body
    std::uint16_t title_length = 0;
    std::uint16_t heading_length = 0;
    bool kept = false;         // the body lies in the text file, or at kFromSource
    std::uint64_t text_at = 0;
    std::uint64_t text_size = 0;
  };
  // A document's length part of each field's weight, set by Finish.
  struct Norms {
    float body = 1;
    float title = 1;
    float headings = 1;
  };
  using KeywordMap = std::map<std::u32string, std::pair<std::string, std::vector<std::uint32_t>>>;
  // The pages of a run of documents, indexed apart from the others; document
  // numbers count from the run's first.
  struct Part {
    std::unordered_map<std::string, std::vector<Posting>> postings;
    std::unordered_set<std::string> words;  // folded words as written whose stem differs
    std::vector<Document> documents;
    KeywordMap keywords;
    std::uint64_t total_length = 0;
    std::uint64_t total_title_length = 0;
    std::uint64_t total_heading_length = 0;
  };
  struct Query;
  struct Row;  // what a search found out about one page
  using Mark = SearchMark;

  // Indexes page into part; may run on many threads at once, each with a
  // part of its own. The text file must have been opened.
  void AddTo(Part& part, const IndexedPage& page);
  // Reads a sample of the book's pages before they are indexed: the
  // language most of them declare, and the blocks of text (navigation bars,
  // footers) that more than half of them hold, which count little and are
  // kept out of snippets.
  void StudySample(MemberStore& store, const std::vector<const Member*>& pages, int fallback_codepage);
  // page's body without its boilerplate blocks; those go to weak.
  std::string WithoutBoilerplate(const IndexedPage& page, std::string& weak) const;
  // Appends part's documents after the ones already indexed.
  void Merge(Part&& part);
  void OpenTextFile();
  // Lays the terms and words out in sorted arrays, for lookups by prefix and
  // in a fraction of a hash map's memory.
  void Freeze();
  // What Finish makes of the frozen tables and documents (the length norms,
  // the captions' names); then the index is ready.
  void Complete();

  // The index of term among the sorted terms, or kNowhere.
  std::uint32_t FindTerm(std::string_view term) const;
  // The terms of the indexed words that begin with prefix, the most common
  // first, at most max_terms.
  std::vector<std::uint32_t> TermsWithPrefix(std::string_view prefix, std::size_t max_terms) const;
  Query Parse(std::string_view text, bool prefix) const;
  std::vector<Mark> MarksOf(const Query& query) const;
  // The documents whose caption is what the query names, with how well (3
  // the whole caption, 2 without a namespace, 1 the last part); typed: the
  // name may be the start of a longer one, which then counts less than any
  // whole name, the more the less of it is typed.
  std::vector<std::pair<std::uint32_t, double>> NamedDocuments(std::string_view name, bool typed) const;
  double Weight(const Posting& posting, double idf) const;

  // The phases of Search after Parse. EachPage calls visit(document,
  // postings, idf) for every page that holds all of unit's terms, walking
  // their postings; ScorePages scores every page that holds a unit of a
  // clause and marks those left out; MatchingPages gives the pages that hold
  // every clause and none left out, phrases looked up in their text, in the
  // order of the book; RankPages adds the bonus of pages the query names
  // and puts the best count pages first; HitFor makes a hit with its
  // snippet. A phase that meets the deadline sets cut_short.
  template <typename Unit, typename Visit>
  void EachPage(const Unit& unit, const Options& options, bool& cut_short, const Visit& visit) const;
  std::vector<Row> ScorePages(const Query& query, const Options& options, bool& cut_short) const;
  std::vector<std::uint32_t> MatchingPages(const Query& query, std::vector<Row>& rows, const Options& options,
                                           bool& cut_short) const;
  void RankPages(const Query& query, std::vector<Row>& rows, std::vector<std::uint32_t>& pages, std::size_t count) const;
  SearchHit HitFor(std::uint32_t document, const Row& row, const std::vector<Mark>& marks) const;
  // The bits of all the query's clauses.
  static std::uint32_t AllClauses(const Query& query);

  // more_before and more_after: text is a window of a longer body.
  std::vector<SnippetPart> Snippet(std::string_view body, const std::vector<Mark>& marks, bool more_before = false,
                                   bool more_after = false) const;
  // The body text of a document: the kept one, else the text source's;
  // nothing when neither can give it.
  std::optional<std::string> BodyOf(std::uint32_t document) const;
  // The snippet of a kept body around the byte offset first.
  std::vector<SnippetPart> KeptSnippet(const Document& doc, std::uint32_t first, const std::vector<Mark>& marks) const;
  void KeepText(Document& doc, std::string_view body);

  // While building: the parts' postings (term -> postings), and the words as
  // written whose stem differs.
  std::vector<std::unordered_map<std::string, std::vector<Posting>>> postings_;
  std::unordered_set<std::string> words_;
  // Once frozen: the terms in order, each the run lists_[list_at_[i]] ..
  // lists_[list_at_[i + 1]]; the words in order, each with its term.
  std::string term_chars_;
  std::vector<std::uint32_t> term_at_;
  std::vector<std::uint64_t> list_at_;
  std::vector<Posting> lists_;
  std::string word_chars_;
  std::vector<std::uint32_t> word_at_;
  std::vector<std::uint32_t> word_term_;
  // The captions' names, whole and without each namespace in turn, in
  // order: each name_chars_[name_at_[i]] .. name_chars_[name_at_[i + 1]],
  // with document * 4 + how well (3 whole, 2 without a namespace).
  std::string name_chars_;
  std::vector<std::uint32_t> name_at_;
  std::vector<std::uint32_t> name_ids_;

  StemLanguage language_ = StemLanguage::kEnglish;
  // Hashes of the blocks of text on most pages, sorted; empty for a book of
  // a few pages.
  std::vector<std::uint64_t> boilerplate_;
  std::vector<Document> documents_;
  // Folded keyword -> its entry, documents as indexes into documents_.
  KeywordMap keywords_;
  std::uint64_t total_length_ = 0;
  std::uint64_t total_title_length_ = 0;
  std::uint64_t total_heading_length_ = 0;
  std::vector<Norms> norms_;
  TextSource text_source_;
  // The kept bodies, each where KeepText reserved room for it.
  std::unique_ptr<ScratchFile> text_file_;
  std::atomic<std::uint64_t> text_size_{0};
  std::atomic<bool> ready_{false};
  mutable std::mutex ready_mutex_;
  mutable std::condition_variable ready_changed_;
};

// The name a caption gives (folded, without template arguments, blanks and
// what follows " - " or " | "): "std::vector<T,Allocator>::emplace_back -
// site" gives "std::vector::emplace_back".
std::string CaptionName(std::string_view caption);

// The text of one page for the index: decoded by its charset (fallback for
// pages without one that are not UTF-8) and stripped of markup.
IndexedPage PageTextFor(std::string_view name, std::string_view bytes, int fallback_codepage);

}  // namespace bookloom::reader
