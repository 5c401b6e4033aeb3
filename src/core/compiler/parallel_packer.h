#pragma once
// The pages of a book read and deflated on several threads and appended to
// its archive strictly in their order.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/lum_zip.h"
#include "core/sources/file_list.h"

namespace bookloom {

// One file of the outer archive after "ebookInfo.dat": an about page or a
// page of the book, a row of the project's lists, which outlive it. Its path
// and member name are made when needed: a large book has tens of thousands.
struct PageJob {
  const std::string* folder = nullptr;  // the about or the source folder
  const FileEntry* row = nullptr;
  TFileCompressionLevel level = TFileCompressionLevel::fcNone;
  bool about = false;  // an about page, packed under "BookAbout\"

  std::string Path() const { return FullPath(*folder, *row); }  // full native path
  std::string Name() const;                                     // member name
};

// Packs pages on several threads while the caller appends them strictly in
// order. Units of work (a run of small pages, or a piece of a large one) are
// started in order and at most a ring's worth ahead of the one being
// appended; the bytes they hold are bounded by window_bytes (the unit the
// caller waits for is always let through, and no unit holds more than twice
// the pieced threshold), so memory stays bounded whatever the size of the
// book. With one thread the caller packs each unit as it takes it, which
// gives the same units in the same order. When the caller keeps a core to
// itself, one thread fewer packs. The bytes appended depend only on the
// pages, never on the number of threads.
class ParallelPacker {
 public:
  // Starts packing jobs, which must outlive the packer.
  ParallelPacker(const std::vector<PageJob>& jobs, unsigned threads, std::size_t window_bytes, bool caller_keeps_core);
  ~ParallelPacker();
  ParallelPacker(const ParallelPacker&) = delete;
  ParallelPacker& operator=(const ParallelPacker&) = delete;

  // Appends the next pages in order to book's archive: a run of small pages
  // or one page (nothing for a page that is gone). Returns how many jobs that
  // was. A failure in reading or packing them is raised here.
  std::size_t AppendNext(TLumZip& book);

  class State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace bookloom
