#pragma once
// The search index of a book kept between runs, so that the second opening
// answers its first search at once: one file per book in the reader's cache
// folder of the user's data folder ($XDG_DATA_HOME or ~/.local/share on
// Linux, %LOCALAPPDATA% on Windows; then bookloom-reader/search-index/),
// named by the book's archive CRC and size. A file is taken only when its
// header names this format, this reader and this book, every count fits the
// file, the checksums of header and body agree and every page it lists is in
// the book; anything else is built afresh and written over it. Files are
// written through a temporary file and renamed; the oldest go when there are
// too many or they take too much room.
#include <atomic>
#include <cstdint>
#include <string>

namespace bookloom::reader {

class Book;
class MemberStore;
class SearchIndex;

// The book a cache belongs to: its archive's CRC (the trailer's, which
// covers every byte of the file before it) and the archive's size.
struct IndexCacheKey {
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  // The reader that made the index when it is not the book itself (a book
  // read with --book): a rebuilt reader may index otherwise.
  std::string reader{};
};

class SearchIndexCache {
 public:
  // At most this many caches are kept, and at most this many bytes of them;
  // the one just written always stays.
  static constexpr std::size_t kKeptFiles = 6;
  static constexpr std::uint64_t kKeptBytes = std::uint64_t{1} << 30;

  // The key of book as this reader reads it.
  static IndexCacheKey KeyOf(Book& book);
  // The cache folder (without a trailing separator); empty when the user's
  // data folder is unknown.
  static std::string Folder();
  // The file of the book key in folder.
  static std::string FileOf(const std::string& folder, const IndexCacheKey& key);

  // Fills index (which must be empty) from file and makes it ready, when
  // file is a sound cache of book key whose pages are all in store; false,
  // and index left as it was, otherwise. Snippets and phrases read the pages
  // of store again, decoded as BuildFrom decodes them with fallback_codepage.
  static bool Load(SearchIndex& index, const std::string& file, const IndexCacheKey& key, MemberStore& store,
                   int fallback_codepage);
  // Writes the ready index as the cache of book key; false when it cannot be
  // written or cancel was set meanwhile (the file as it was stays).
  static bool Save(const SearchIndex& index, const std::string& file, const IndexCacheKey& key,
                   const std::atomic<bool>* cancel = nullptr);
  // Removes the caches of folder beyond the newest kept_files or beyond
  // kept_bytes in all, oldest first, never keep (a file name of folder).
  static void Prune(const std::string& folder, const std::string& keep, std::size_t kept_files = kKeptFiles,
                    std::uint64_t kept_bytes = kKeptBytes);

  // The reader's way to its index: the cache of book in folder when it is
  // sound (its time set to now, so that it counts as used), else the index
  // built from the pages and then kept there, replacing what was there. An
  // empty folder keeps nothing. A set cancel stops a build, and nothing is
  // kept of it.
  static void LoadOrBuild(SearchIndex& index, Book& book, const std::string& folder,
                          const std::atomic<bool>* cancel = nullptr);
};

}  // namespace bookloom::reader
