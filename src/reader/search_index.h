#pragma once
// Full-text search over the book's HTML and text pages. The index is built
// once, in the background and on all cores, from the pages as the archive
// holds them (each decoded by its own charset), English words by their stems;
// a query returns the pages that hold every term and every "quoted phrase",
// ranked by BM25 with extra weight for words of the page's title and
// contents caption, each with a snippet around the first word found.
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
#include <vector>

namespace bookloom::reader {

class MemberStore;
class ScratchFile;
struct Member;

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
  std::vector<std::string> marks;  // what to highlight in the pages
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

  // A search that is still looking at pages when deadline comes stops there
  // and gives what it found (cut_short).
  SearchResult Search(std::string_view query, std::size_t limit,
                      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) const;
  // The keywords of every page, in alphabetical order (letter case aside);
  // empty until the index is ready.
  std::vector<KeywordEntry> Keywords() const;

 private:
  static constexpr std::uint32_t kNowhere = 0xFFFFFFFF;

  struct Posting {
    std::uint32_t document;
    std::uint16_t count;   // occurrences in the body
    std::uint8_t fields;   // 1 title, 2 caption
    std::uint32_t first;   // byte offset of the first occurrence in the body, kNowhere for none
  };
  struct Document {
    std::string page;
    std::string caption;
    std::uint32_t length = 0;  // tokens
    bool kept = false;         // the body lies in the text file
    std::uint64_t text_at = 0;
    std::uint64_t text_size = 0;
  };
  using KeywordMap = std::map<std::u32string, std::pair<std::string, std::vector<std::uint32_t>>>;
  // The pages of a run of documents, indexed apart from the others; document
  // numbers count from the run's first.
  struct Part {
    std::unordered_map<std::string, std::vector<Posting>> postings;
    std::vector<Document> documents;
    KeywordMap keywords;
    std::uint64_t total_length = 0;
  };

  // Indexes page into part; may run on many threads at once, each with a
  // part of its own. The text file must have been opened.
  void AddTo(Part& part, const IndexedPage& page);
  // Appends part's documents after the ones already indexed.
  void Merge(Part&& part);
  void OpenTextFile();

  // more_before and more_after: text is a window of a longer body.
  std::vector<SnippetPart> Snippet(const IndexedPage& text, const std::vector<std::string>& marks,
                                   bool more_before = false, bool more_after = false) const;
  // The body text of a document: the kept one, else the text source's;
  // nothing when neither can give it.
  std::optional<std::string> BodyOf(std::uint32_t document) const;
  // The snippet of a kept body around the byte offset first.
  std::vector<SnippetPart> KeptSnippet(const Document& doc, std::uint32_t first,
                                       const std::vector<std::string>& marks) const;
  void KeepText(Document& doc, std::string_view body);

  std::unordered_map<std::string, std::vector<Posting>> postings_;
  std::vector<Document> documents_;
  // Folded keyword -> its entry, documents as indexes into documents_.
  KeywordMap keywords_;
  std::uint64_t total_length_ = 0;
  // Per document, set by Finish: k1 * (1 - b + b * length / average length).
  std::vector<double> length_norms_;
  TextSource text_source_;
  // The kept bodies, each where KeepText reserved room for it.
  std::unique_ptr<ScratchFile> text_file_;
  std::atomic<std::uint64_t> text_size_{0};
  std::atomic<bool> ready_{false};
  mutable std::mutex ready_mutex_;
  mutable std::condition_variable ready_changed_;
};

// The text of one page for the index: decoded by its charset (fallback for
// pages without one that are not UTF-8) and stripped of markup.
IndexedPage PageTextFor(std::string_view name, std::string_view bytes, int fallback_codepage);

}  // namespace bookloom::reader
