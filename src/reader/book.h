#pragma once
// The book as the reader sees it: the archive at the end of a file (the
// reader's own executable, or a file named with --book), verified as
// OpenArchive verifies it, and the settings archive "ebookInfo.dat" inside
// it. Members are read only when asked for, each checked against its CRC;
// every other part of the reader reads through MemberStore, so the server
// never touches the file system.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/archive/lum_zip.h"
#include "core/compiler/ebook_layout.h"
#include "core/platform/stream.h"
#include "reader/reader_config.h"

namespace bookloom::reader {

// The folder of the about pages in the book's archive.
inline constexpr std::string_view kAboutFolder = kAboutPagesPrefix;

struct Member {
  int index = 0;            // in its archive
  std::string stored_name;  // the registry's bytes
  std::string name;         // UTF-8 (decoded with the book's code page when not UTF-8)
  std::uint32_t data_offset = 0;
  std::uint32_t size = 0;
  std::uint32_t stored_size = 0;
  std::uint32_t crc = 0;
  bool deflated = false;
};

// Bytes [begin, end) of a file.
struct FileRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// A file opened for reading at given offsets. A read at an offset keeps no
// position, so ReadAt may run on many threads at once, beside the archive
// reading the same file through Read and Seek. Opening and reading are the
// platform's (platform_posix.cpp, platform_win32.cpp).
class ReadOnlyFile final : public Stream {
 public:
  explicit ReadOnlyFile(const std::string& path);  // "Cannot open file %s"
  ~ReadOnlyFile() override;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Up to count bytes from offset; fewer only at the end of the file.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;
  bool CanReadAt() const override { return true; }
  // From now on the file looks size bytes long, and the bytes of every range
  // read as zeros (a signed eBook as it was before signing, pe_image.h).
  void Restrict(std::uint64_t size, std::vector<FileRange> zeroed);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;  // "Stream write error"
  std::uint64_t Size() const override;
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t position) override { position_ = position; }
  void SetSize(std::uint64_t size) override;  // "Stream write error"

 private:
  // The file as it is on disk.
  std::size_t ReadFromFile(std::uint64_t offset, void* buffer, std::size_t count) const;
  std::uint64_t FileSize() const;

  int fd_ = -1;
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> size_;  // set by Restrict
  std::vector<FileRange> zeroed_;
};

class MemberStore;

// A member read piece by piece in order straight from the archive, without
// holding the store's lock between pieces (nor, when the archive is a
// ReadOnlyFile, during them): its content (a deflated member inflated on the
// way), or the stored zlib stream of a deflated member, which is HTTP's
// "deflate" coding. Memory stays at a few buffers however large the member.
// Unless the member was checked before in this run, it is checked on the way
// and the last piece is handed out only when it is sound: Next raises "File
// is corrupt" or "File (%d) failed CRC check" instead, so a reader of the
// pieces never gets the whole of a damaged member.
class MemberPieces {
 public:
  enum class Form { kContent, kStoredBlock };

  MemberPieces(MemberStore& store, const Member& member, Form form = Form::kContent);
  ~MemberPieces();
  MemberPieces(const MemberPieces&) = delete;
  MemberPieces& operator=(const MemberPieces&) = delete;

  // Bytes handed out in all: the content's size, or the stored size.
  std::uint64_t Size() const;
  std::uint64_t Left() const;
  // Fills buffer with the next piece, at most capacity bytes; 0 once all was
  // read.
  std::size_t Next(std::uint8_t* buffer, std::size_t capacity);

 private:
  struct Inflater;

  // Inflates into out, at most capacity bytes, from the stored bytes handed
  // over; with fetch, reads the next ones from the archive when those run out.
  std::size_t Inflate(std::uint8_t* out, std::size_t capacity, bool fetch);
  // Inflates to the end of the zlib stream, which must give nothing more.
  void InflateToEnd();
  void Check(const std::uint8_t* content, std::size_t n);
  // Called with the last piece in hand: raises unless the member is sound.
  void CheckEnd();

  MemberStore& store_;
  const Member& member_;
  bool stored_form_ = true;  // pieces are the stored bytes
  std::uint64_t done_ = 0;   // bytes handed out
  std::uint64_t read_ = 0;   // stored bytes read
  std::uint64_t produced_ = 0;  // content bytes seen
  std::uint32_t crc_ = 0;
  bool check_ = true;
  std::unique_ptr<Inflater> inflater_;  // for a deflated member's content, or its check
};

// The members of one archive, readable from many threads at once.
class MemberStore {
 public:
  // Members larger than this are read piece by piece straight from the
  // archive's stream (deflated ones inflated on the way) instead of whole
  // into memory.
  static constexpr std::uint32_t kDirectReadSize = 4u << 20;
  // The piece read at once from a large raw member.
  static constexpr std::size_t kPieceSize = 256u << 10;
  // Bytes of extracted content kept for the next request.
  static constexpr std::size_t kCacheBudget = 64u << 20;

  // Binds stream (which the store keeps) and opens the archive in it
  // ("Unable To Read Stream" and the stream's own errors). With decode, the
  // members are listed and named as by DecodeNames(0); without, Members and
  // Find wait until DecodeNames or DecodeNamesAside has run.
  explicit MemberStore(std::unique_ptr<Stream> stream, bool decode = true);
  ~MemberStore();
  MemberStore(const MemberStore&) = delete;
  MemberStore& operator=(const MemberStore&) = delete;

  // Lists the members and names them in UTF-8: stored names that are not
  // UTF-8 are decoded with codepage (0: windows-1252). Run before Find, by
  // one thread; a large archive's members are listed and named on all cores.
  void DecodeNames(int codepage);
  // DecodeNames on a thread of its own, so that the caller goes on at once;
  // Members and Find wait until it is done. A large book's address needs
  // none of its page names.
  void DecodeNamesAside(int codepage);
  // The first member whose stored name equals name without regard to letter
  // case, before and after DecodeNames (a copy: the members are listed only
  // once their names are decoded), or nothing.
  std::optional<Member> FindStored(std::string_view name) const;

  const std::vector<Member>& Members() const {
    WaitForNames();
    return members_;
  }
  // The member whose UTF-8 name is name ("\" or "/" separators) when two
  // names differ only in letter case; else the first whose name equals name
  // without regard to letter case and Unicode normalisation form; or nullptr.
  const Member* Find(std::string_view name) const;
  std::uint32_t TrailerCrc() const { return trailer_crc_; }
  // Bytes of the archive's stream: for a book, its file up to the trailer's
  // end.
  std::uint64_t ArchiveSize() const { return stream_->Size(); }

  // The whole content, checked against its CRC ("File is corrupt",
  // "File (%d) failed CRC check").
  std::shared_ptr<const Bytes> Content(const Member& member);
  // Content for reading every page once on many threads: the stored block is
  // read without the store's lock (where the archive reads at offsets),
  // inflated and checked outside it, and not kept in the cache. The same
  // errors as Content.
  Bytes ContentOnce(const Member& member);
  // The content of a missing member is empty; no error.
  Bytes ContentOrEmpty(std::string_view name);
  // count bytes of the content from first. Large members are checked against
  // their CRC once, on their first read, and then read in place (a deflated
  // one inflated from its start each time, in pieces).
  Bytes ContentRange(const Member& member, std::uint64_t first, std::uint64_t count);
  // Checks the member against its CRC without keeping its content.
  void Verify(const Member& member);
  // Verifies every member, on all cores; the error raised is that of the
  // first damaged member in the archive's order, with its name.
  void VerifyAll();
  // The stored zlib stream of a deflated member, handed out only after its
  // content was checked once (a large one is checked in pieces).
  Bytes StoredBlock(const Member& member);

  // count bytes of a member's stored data from first, as they are in the
  // archive, unchecked ("Stream read error").
  void ReadRaw(const Member& member, std::uint64_t first, void* buffer, std::size_t count);
  bool IsVerified(const Member& member);
  void MarkVerified(const Member& member);

 private:
  void VerifyInPlace(const Member& member);
  void Remember(int index, const std::shared_ptr<const Bytes>& content);
  // Returns once the members are listed and named (raising what naming them
  // raised).
  void WaitForNames() const;

  std::unique_ptr<Stream> stream_;
  const ReadOnlyFile* file_ = nullptr;  // stream_, when it can be read at an offset without mutex_
  TLumZip zip_;
  std::uint32_t trailer_crc_ = 0;
  // Written by DecodeNames alone; read by others once named_ is set.
  std::vector<Member> members_;
  std::unordered_map<std::string, int> by_name_;  // upper-cased UTF-8 name -> position in members_
  // Exact UTF-8 names of members whose upper-cased names are alike -> the
  // first member of each.
  std::unordered_map<std::string, int> twin_by_name_;
  std::atomic<bool> named_{false};
  mutable std::mutex names_mutex_;
  mutable std::condition_variable names_done_;
  std::exception_ptr names_error_;  // guarded by names_mutex_
  std::thread namer_;               // DecodeNamesAside's

  std::mutex mutex_;  // guards zip_, stream_ and everything below
  std::unordered_set<int> verified_;
  using CacheList = std::list<std::pair<int, std::shared_ptr<const Bytes>>>;
  CacheList cache_;  // most recent first
  std::unordered_map<int, CacheList::iterator> cached_;
  std::size_t cached_bytes_ = 0;
};

// One node of the contents, in tree order.
struct ContentsEntry {
  int level = 0;
  std::string caption;  // UTF-8
  std::string link;     // UTF-8; a member name of the outer archive, or an address
  int image = 0;
  int parent = -1;          // index of the parent node, -1 at the top level
  std::size_t end = 0;      // index just past the node's subtree
  std::size_t children = 0;  // number of child nodes
};

class Book {
 public:
  // Opens the archive at the end of path and its settings archive; raises
  // bookloom::Error with the reason.
  explicit Book(const std::string& path);

  const std::string& Path() const { return path_; }
  MemberStore& Pages() { return *pages_; }
  MemberStore& Settings() { return *settings_; }
  const ReaderConfig& Config() const { return config_; }
  const ReaderLanguage& Language() const { return language_; }
  // The contents in tree order. The record is read (and its CRC checked)
  // when the book opens, its nodes only on the first call, which another
  // thread may make early (PrepareContents): a large book's address is
  // given out before its tree is built.
  const std::vector<ContentsEntry>& Contents() const;
  void PrepareContents() const { Contents(); }
  // Indices of the top-level nodes, and of the children of node index.
  std::vector<std::size_t> TopLevel() const;
  std::vector<std::size_t> ChildrenOf(std::size_t index) const;
  // The first contents node that links to page (its page part) as it is
  // spelled, else the first that links to it without regard to letter case,
  // or nothing.
  std::optional<std::size_t> NodeOf(std::string_view page) const;
  // Code page of the book's texts that are not UTF-8 (language.ini's
  // Codepage, else windows-1252).
  int Codepage() const;
  // The book's identity: the CRC of its whole archive.
  std::uint32_t Identity() const { return pages_->TrailerCrc(); }
  std::uint64_t ArchiveSize() const { return pages_->ArchiveSize(); }
  // Eight hexadecimal digits of Identity, naming the book's data folder.
  std::string IdentityText() const;

  // The first page: Default when it is a member; else the first contents
  // node whose link is a member; else Home when it is a member; else empty.
  std::string StartPage() const;
  // True when name is a member of the outer archive.
  bool HasPage(std::string_view name) const { return pages_->Find(name) != nullptr; }

  // The caption of the first contents node that links to page, or empty.
  std::string CaptionOf(std::string_view page) const;

 private:
  std::string path_;
  std::unique_ptr<MemberStore> pages_;
  std::unique_ptr<MemberStore> settings_;
  ReaderConfig config_;
  ReaderLanguage language_;
  mutable Bytes tree_record_;  // "tree.dat", until the contents are built from it
  mutable std::once_flag contents_once_;
  mutable std::vector<ContentsEntry> contents_;
  mutable std::unordered_map<std::string, std::size_t> node_by_page_;  // upper-cased link -> contents index
};

// The page part of a contents link: "a\b.htm#top" -> "a\b.htm"; "/" taken
// as "\".
std::string LinkPage(std::string_view link);
// True for links that name an address rather than a member ("http://...").
bool IsExternalLink(std::string_view link);

}  // namespace bookloom::reader
