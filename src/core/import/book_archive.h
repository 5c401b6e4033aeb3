#pragma once
// What the import needs of a book in any format: its files by name, their
// contents, and the book's own contents tree, title, language, home page and
// index keywords. One reader per format fills it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/stream.h"

namespace bookloom::import {

// One entry of the book's own contents, in order (an entry, then those
// below it).
struct TocEntry {
  int level = 0;
  std::string caption;  // UTF-8
  std::string link;     // "/"-separated path of a file of the book, with its "#fragment"; empty for a heading
};

class BookArchive {
 public:
  virtual ~BookArchive() = default;
  // The files to unpack, "/"-separated, relative to the book's base.
  const std::vector<std::string>& Names() const { return names_; }
  // The content of Names()[index]; a damaged entry raises an Error.
  virtual Bytes Read(std::size_t index) = 0;

  std::vector<TocEntry> toc;
  std::string title;     // UTF-8, may be empty
  std::string language;  // a language tag, may be empty
  std::string home;      // the first page, a name of Names()
  // Index keywords by page (a name of Names(), letter case as in Names()).
  std::map<std::string, std::vector<std::string>> keywords;
  // Files left out, with why.
  std::vector<std::string> left_out;

 protected:
  std::vector<std::string> names_;
};

// The book at path, refused with an Error naming it and the reason when it
// is damaged, protected by DRM, hostile (names leaving the folder, sizes
// beyond the import's limits) or not of the format.
std::unique_ptr<BookArchive> OpenEpub(const std::string& path);
std::unique_ptr<BookArchive> OpenChm(const std::string& path);

// Shared by the readers.
// A reference inside the book resolved against a folder ("a/b/" or ""):
// percent-decoded, "." and ".." applied; empty when it climbs out or is not
// relative. The fragment is kept.
std::string ResolveReference(std::string_view folder, std::string_view reference);
// The folder part of a "/"-separated path, with its "/", or "".
std::string FolderOf(std::string_view path);
// text with ASCII letters made small, as names in books are compared.
std::string Lower(std::string_view text);
// text as UTF-8: as it is when it is valid UTF-8, else from code_page.
std::string TextAsUtf8(std::string_view text, int code_page);

}  // namespace bookloom::import
