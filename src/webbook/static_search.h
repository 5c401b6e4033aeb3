#pragma once
// The reader's search index written out as static files, for the web book's
// search in the browser: the same terms, postings, field norms and page
// texts the reader's own search ranks by, in pieces a browser loads on
// demand.
//
//   search/pages.json     the pages: name, caption, the three field norms,
//                         the size of the text; the caption names; the term
//                         count and the list of term shards
//   search/fold.json      how each code point folds and which class it is
//   search/terms/K.json   the terms (and the words as written that stand for
//                         another term) whose first one or two code points
//                         are K, each with its rank among all terms and its
//                         postings
//   search/text/N.json    the text of page N, for snippets, phrases and
//                         marks, with the stems of its words
#include <cstddef>
#include <functional>
#include <string>

namespace bookloom::reader {

class SearchIndex;

// The shard key of a term or word: its first two code points as hexadecimal
// numbers joined by "-" ("0074-0068" for "the"), one for a one-character term.
std::string SearchShardKey(const std::string& term);

// Writes index (ready) into folder (which exists). write(relative, bytes)
// stores one file; it may be called from many threads at once.
class StaticSearchWriter {
 public:
  using WriteFile = std::function<void(const std::string& relative, std::string bytes)>;
  static void Write(const SearchIndex& index, const WriteFile& write, unsigned threads);
};

}  // namespace bookloom::reader
