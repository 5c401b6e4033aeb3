#pragma once
// A project as a static web book: a folder that any web server serves (also
// under a sub-path) as the reader the eBook shows. The reader's interface,
// the book's pages and settings pictures, and the reader's answers (the
// book, the contents, the keyword index, the search index in pieces) as
// files; nothing runs on the server.
//
//   index.html  ui/...      the reader's interface
//   book/...                the pages and their files, under their paths
//   res/...                 the settings archive's pictures
//   data/book.json  data/contents.json  data/index.json  data/export.json
//   data/contents.js        the book and the contents for a page opened
//                           from the disk, where fetch cannot read files
//   search/...              the search index (webbook/static_search.h)
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/shell/project.h"

namespace bookloom {

struct WebExportOptions {
  std::string output_dir;  // native path of the folder to write
  // Replace an output folder that holds other files than a web book
  // written before (which is always replaced).
  bool force = false;
  // The interface language file of the reader's texts; empty for English.
  std::string language_file;
  // The tool's skin folders, each ending with the separator (the project's
  // SkinIndex selects one).
  std::vector<std::string> theme_paths;
  unsigned threads = 0;  // 0: one per core
  // Called with the steps done and the steps in all.
  std::function<void(std::size_t done, std::size_t total)> progress;
  const std::atomic<bool>* cancel = nullptr;
};

struct WebExportReport {
  std::string output_dir;
  std::uint64_t size = 0;        // bytes of every file written
  std::size_t files = 0;         // files written
  std::size_t pages = 0;         // members of the book (pages and their files)
  std::size_t indexed_pages = 0; // pages the search finds
};

// Writes project as a web book into options.output_dir. The folder is made
// beside its final name and takes that name only when everything was
// written; an existing folder is replaced when it is empty, a web book
// written before, or force is set, and is refused (before anything is
// written) otherwise, as is a folder that holds the project's sources.
// Whether writing a web book into dir replaces files that are not a web
// book written before (ExportWeb then needs force).
bool WebFolderNeedsForce(const std::string& dir);

// The project is compiled on the way (its settings stay as they were; its
// contents tree is collapsed, as a compile collapses it).
WebExportReport ExportWeb(Project& project, const WebExportOptions& options);

}  // namespace bookloom
