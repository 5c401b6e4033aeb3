#pragma once
// A project as an EPUB 3 book for e-readers: its pages made XHTML content
// documents, the contents tree as the navigation document (and an NCX for
// older readers), the spine in contents order with the other pages after it
// as non-linear items, every other file of the book with its media type.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/project.h"

namespace bookloom {

struct EpubExportOptions {
  std::string output_path;  // native path of the .epub to write
  // The book's language (BCP 47); empty takes the home page's lang, else "en".
  std::string language;
  // A picture (JPEG, PNG, GIF or bitmap) to be the cover; without one the
  // home page is the cover.
  std::optional<std::string> cover_picture;
  // The modification date, seconds since 1970; without one SOURCE_DATE_EPOCH,
  // else the newest time of the book's files, so the same sources give the
  // same bytes.
  std::optional<std::int64_t> modified;
  unsigned threads = 0;  // 0: one per core
  // Called with the files done and the files in all, from any thread.
  std::function<void(std::size_t done, std::size_t total)> progress;
  const std::atomic<bool>* cancel = nullptr;  // raises CompileCancelled-like Error when set
};

struct EpubExportReport {
  std::string output_path;
  std::uint64_t size = 0;
  std::size_t pages = 0;        // content documents made of pages and text files
  std::size_t other_files = 0;  // pictures, style sheets, scripts and the rest
  // Pages the HTML parser could not read, kept as plain text.
  std::vector<std::string> unparsed_pages;
  // Contents nodes the navigation document leaves out (a link to no page of
  // the book, or an empty group), by caption.
  std::vector<std::string> left_out_nodes;
  // Links to files that are not in the book, removed: "page -> link".
  std::vector<std::string> removed_links;
};

// Writes project as an EPUB 3 file. Errors of reading the pages or writing
// the file are raised; an existing output stays as it was when one is.
EpubExportReport ExportEpub(const Project& project, const EpubExportOptions& options);

}  // namespace bookloom
