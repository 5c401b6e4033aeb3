#pragma once
// Full-text search over the book's HTML and text pages. The index is built
// once, in the background and on all cores, from the pages as the archive
// holds them (each decoded by its own charset); a query returns the pages
// that hold every term, ranked by BM25 with extra weight for words of the
// page's title and contents caption, each with a snippet around the first
// word found. The index keeps each page's text deflated for the snippets, so
// a query reads nothing from the archive.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bookloom::reader {

class MemberStore;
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
};

struct SearchResult {
  bool ready = false;            // false while the index is still being built
  std::size_t total = 0;         // pages found, also those beyond the limit
  std::vector<SearchHit> hits;   // best first
  std::vector<std::string> marks;  // what to highlight in the pages
};

// One page handed to the index: its name, its caption in the contents, and
// its text (already decoded and stripped).
struct IndexedPage {
  std::string page;
  std::string caption;
  std::string title;
  std::string body;
};

class SearchIndex {
 public:
  // Adds pages one by one (any thread but one at a time), then Finish().
  void Add(const IndexedPage& page);
  void Finish();
  // Builds from every HTML and text page of store, outside "BookAbout\";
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

  SearchResult Search(std::string_view query, std::size_t limit) const;

 private:
  struct Posting {
    std::uint32_t document;
    std::uint16_t count;   // occurrences in the body
    std::uint8_t fields;   // 1 title, 2 caption
  };
  struct Document {
    std::string page;
    std::string caption;
    std::uint32_t length = 0;     // tokens
    std::uint32_t body_size = 0;  // bytes of the text
    std::string body;             // the text, raw deflate
  };
  // The pages of a run of documents, indexed apart from the others.
  struct Part {
    std::unordered_map<std::string, std::vector<Posting>> postings;
    std::vector<Document> documents;
    std::uint64_t total_length = 0;
  };

  static void AddTo(Part& part, const IndexedPage& page);
  // Appends part's documents after the ones already indexed.
  void Merge(Part&& part);
  std::vector<SnippetPart> Snippet(const Document& document, const std::vector<std::string>& marks) const;

  std::unordered_map<std::string, std::vector<Posting>> postings_;
  std::vector<Document> documents_;
  std::uint64_t total_length_ = 0;
  std::atomic<bool> ready_{false};
  mutable std::mutex ready_mutex_;
  mutable std::condition_variable ready_changed_;
};

// The text of one page for the index: decoded by its charset (fallback for
// pages without one that are not UTF-8) and stripped of markup.
IndexedPage PageTextFor(std::string_view name, std::string_view bytes, int fallback_codepage);

}  // namespace bookloom::reader
