#include "reader/search_index_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "bookloom_version.h"
#include "core/archive/crc32.h"
#include "core/platform/file_status.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "reader/book.h"
#include "reader/platform.h"
#include "reader/program_name.h"
#include "reader/reader_state.h"
#include "reader/search_index.h"

namespace bookloom::reader {

static_assert(std::endian::native == std::endian::little, "the cache holds numbers as the machine does");

namespace {

// The file begins with kHeaderSize bytes:
//   0 magic, 8 format, 12 book CRC, 16 book size, 24 body size, 32 body CRC,
//   36 documents, 40 terms, 44 words, 48 postings, 56 keywords, 60 header CRC
// (of bytes 0 to 59). The body follows: the reader's version and the
// reader that made it (IndexCacheKey::reader), the language
// of the stems, the documents,
// the length totals, the terms, the postings, the words and the keywords.
// Numbers are little-endian; a string is its length (u32 or u64) and bytes.
constexpr char kMagic[8] = {'B', 'L', 'S', 'R', 'C', 'H', '\r', '\n'};
// Changes with every change to what the index keeps or how it reads it.
constexpr std::uint32_t kFormat = 4;
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kPostingSize = 12;
constexpr std::size_t kBufferSize = 1u << 20;
constexpr std::string_view kExtension = ".idx";

struct Header {
  std::uint32_t format = 0;
  IndexCacheKey key;
  std::uint64_t body_size = 0;
  std::uint32_t body_crc = 0;
  std::uint32_t documents = 0;
  std::uint32_t terms = 0;
  std::uint32_t words = 0;
  std::uint64_t postings = 0;
  std::uint32_t keywords = 0;
};

template <class T>
void Put(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}
template <class T>
T Get(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const Header& h) {
  std::array<std::uint8_t, kHeaderSize> raw{};
  std::memcpy(raw.data(), kMagic, sizeof kMagic);
  Put(&raw[8], h.format);
  Put(&raw[12], h.key.crc);
  Put(&raw[16], h.key.size);
  Put(&raw[24], h.body_size);
  Put(&raw[32], h.body_crc);
  Put(&raw[36], h.documents);
  Put(&raw[40], h.terms);
  Put(&raw[44], h.words);
  Put(&raw[48], h.postings);
  Put(&raw[56], h.keywords);
  Put(&raw[60], Crc32Update(0, raw.data(), 60));
  return raw;
}

std::optional<Header> DecodeHeader(const std::array<std::uint8_t, kHeaderSize>& raw) {
  if (std::memcmp(raw.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (Get<std::uint32_t>(&raw[60]) != Crc32Update(0, raw.data(), 60)) return std::nullopt;
  Header h;
  h.format = Get<std::uint32_t>(&raw[8]);
  h.key.crc = Get<std::uint32_t>(&raw[12]);
  h.key.size = Get<std::uint64_t>(&raw[16]);
  h.body_size = Get<std::uint64_t>(&raw[24]);
  h.body_crc = Get<std::uint32_t>(&raw[32]);
  h.documents = Get<std::uint32_t>(&raw[36]);
  h.terms = Get<std::uint32_t>(&raw[40]);
  h.words = Get<std::uint32_t>(&raw[44]);
  h.postings = Get<std::uint64_t>(&raw[48]);
  h.keywords = Get<std::uint32_t>(&raw[56]);
  return h;
}

// What the body of a file cannot be.
struct Refused {};

// Writes the body through a buffer, summing it.
class BodyWriter {
 public:
  BodyWriter(Stream& out, const std::atomic<bool>* cancel) : out_(out), cancel_(cancel) { buffer_.reserve(kBufferSize); }
  template <class T>
  void Number(T value) {
    std::uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    Bytes(raw, sizeof raw);
  }
  void Bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const std::size_t n = std::min(size, kBufferSize - buffer_.size());
      buffer_.insert(buffer_.end(), bytes, bytes + n);
      bytes += n;
      size -= n;
      if (buffer_.size() == kBufferSize) Flush();
    }
  }
  void Text(std::string_view text) {
    Number(static_cast<std::uint32_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  void Flush() {
    if (cancel_ != nullptr && cancel_->load()) throw Refused{};
    crc_ = Crc32Update(crc_, buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    out_.WriteBuffer(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  std::uint32_t Crc() const { return crc_; }
  std::uint64_t Written() const { return written_; }

 private:
  Stream& out_;
  const std::atomic<bool>* cancel_;
  std::vector<std::uint8_t> buffer_;
  std::uint32_t crc_ = 0;
  std::uint64_t written_ = 0;
};

// Reads the body through a buffer, summing it; asking for more than the body
// holds is refused before anything is made of it.
class BodyReader {
 public:
  BodyReader(Stream& in, std::uint64_t size) : in_(in), left_(size) {}
  template <class T>
  T Number() {
    T value;
    Bytes(&value, sizeof value);
    return value;
  }
  // Refused unless count items of item_size bytes can still be in the body.
  void Need(std::uint64_t count, std::uint64_t item_size) const {
    if (item_size != 0 && count > (left_ + (end_ - at_)) / item_size) throw Refused{};
  }
  void Bytes(void* data, std::size_t size) {
    Need(size, 1);
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0) {
      if (at_ == end_) Fill();
      const std::size_t n = std::min(size, end_ - at_);
      std::memcpy(out, buffer_.data() + at_, n);
      at_ += n;
      out += n;
      size -= n;
    }
  }
  std::string Text() {
    const auto size = Number<std::uint32_t>();
    Need(size, 1);
    std::string text(size, '\0');
    Bytes(text.data(), size);
    return text;
  }
  // True when the whole body was read and its sum is crc.
  bool EndsWith(std::uint32_t crc) const { return left_ == 0 && at_ == end_ && crc_ == crc; }

 private:
  void Fill() {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kBufferSize));
    if (n == 0) throw Refused{};
    buffer_.resize(n);
    in_.ReadBuffer(buffer_.data(), n);
    crc_ = Crc32Update(crc_, buffer_.data(), n);
    left_ -= n;
    at_ = 0;
    end_ = n;
  }

  Stream& in_;
  std::uint64_t left_;
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  std::uint32_t crc_ = 0;
};

// Offsets into a run of count items: count + 1 of them, from 0, never
// falling, the last at total.
template <class T>
std::vector<T> ReadOffsets(BodyReader& in, std::size_t count, std::uint64_t total) {
  in.Need(count + 1, sizeof(T));
  std::vector<T> at(count + 1);
  in.Bytes(at.data(), at.size() * sizeof(T));
  if (at.front() != 0 || at.back() != total) throw Refused{};
  for (std::size_t i = 1; i < at.size(); ++i)
    if (at[i] < at[i - 1]) throw Refused{};
  return at;
}

std::string KeyText(const IndexCacheKey& key) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", key.crc);
  return std::string(crc) + "-" + std::to_string(key.size);
}

}  // namespace

IndexCacheKey SearchIndexCache::KeyOf(Book& book) {
  IndexCacheKey key{book.Identity(), book.ArchiveSize()};
  // A reader reading a book other than itself: its own file's size and time.
  const std::string reader = OwnExecutable();
  EntryStatus status;
  if (reader != book.Path() && StatusOf(reader, status))
    key.reader = std::to_string(status.size) + " " + std::to_string(status.time);
  return key;
}

std::string SearchIndexCache::Folder() {
  std::string base = LocalDataFolder();
  if (base.empty()) return {};
  while (base.size() > 1 && base.back() == kNativeSeparator) base.pop_back();
  return base + kNativeSeparator + "bookloom-reader" + kNativeSeparator + "search-index";
}

std::string SearchIndexCache::FileOf(const std::string& folder, const IndexCacheKey& key) {
  return folder + kNativeSeparator + KeyText(key) + std::string(kExtension);
}

bool SearchIndexCache::Save(const SearchIndex& index, const std::string& file, const IndexCacheKey& key,
                            const std::atomic<bool>* cancel) {
  // What the cache keeps of the index: a new part of the index (or of its
  // documents or postings) must be written here and read by Load, and
  // kFormat changed; then these sizes are the new ones.
#if defined(__linux__) && defined(__x86_64__) && defined(__GLIBCXX__)
  static_assert(sizeof(SearchIndex) == 640 && sizeof(SearchIndex::Document) == 96 &&
                    sizeof(SearchIndex::Posting) == 12,
                "the search index changed: keep its new parts in the cache and change kFormat");
#endif
  if (!index.Ready()) return false;
  try {
    AtomicFile atomic(file);
    Stream& out = atomic.stream();
    Header header;
    header.format = kFormat;
    header.key = key;
    header.documents = static_cast<std::uint32_t>(index.documents_.size());
    header.terms = static_cast<std::uint32_t>(index.term_at_.size() - 1);
    header.words = static_cast<std::uint32_t>(index.word_term_.size());
    header.postings = index.lists_.size();
    header.keywords = static_cast<std::uint32_t>(index.keywords_.size());
    out.WriteBuffer(EncodeHeader(header).data(), kHeaderSize);

    BodyWriter body(out, cancel);
    body.Text(BOOKLOOM_VERSION);
    body.Text(key.reader);
    body.Number(static_cast<std::uint8_t>(index.language_));
    for (const SearchIndex::Document& doc : index.documents_) {
      body.Text(doc.page);
      body.Text(doc.caption);
      body.Number(doc.length);
      body.Number(doc.title_length);
      body.Number(doc.heading_length);
      body.Number(static_cast<std::uint8_t>(doc.kept ? 1 : 0));
      body.Number(doc.kept ? doc.text_size : 0);
    }
    body.Number(index.total_length_);
    body.Number(index.total_title_length_);
    body.Number(index.total_heading_length_);
    body.Number(std::uint64_t{index.term_chars_.size()});
    body.Bytes(index.term_chars_.data(), index.term_chars_.size());
    body.Bytes(index.term_at_.data(), index.term_at_.size() * sizeof(std::uint32_t));
    body.Bytes(index.list_at_.data(), index.list_at_.size() * sizeof(std::uint64_t));
    // Field by field, so that the file holds no padding and does not depend
    // on the structure's layout.
    for (const SearchIndex::Posting& posting : index.lists_) {
      std::uint8_t raw[kPostingSize] = {};
      Put(&raw[0], posting.document);
      Put(&raw[4], posting.count);
      raw[6] = posting.fields;
      Put(&raw[8], posting.first);
      body.Bytes(raw, sizeof raw);
    }
    body.Number(std::uint64_t{index.word_chars_.size()});
    body.Bytes(index.word_chars_.data(), index.word_chars_.size());
    body.Bytes(index.word_at_.data(), index.word_at_.size() * sizeof(std::uint32_t));
    body.Bytes(index.word_term_.data(), index.word_term_.size() * sizeof(std::uint32_t));
    for (const auto& [folded, entry] : index.keywords_) {
      body.Number(static_cast<std::uint32_t>(folded.size()));
      body.Bytes(folded.data(), folded.size() * sizeof(char32_t));
      body.Text(entry.first);
      body.Number(static_cast<std::uint32_t>(entry.second.size()));
      body.Bytes(entry.second.data(), entry.second.size() * sizeof(std::uint32_t));
    }
    body.Flush();
    header.body_size = body.Written();
    header.body_crc = body.Crc();
    out.Seek(0);
    out.WriteBuffer(EncodeHeader(header).data(), kHeaderSize);
    atomic.Commit();
    // What was read is the reader's business alone (in a folder that is the
    // user's alone already).
    MakePrivateFile(file);
    return true;
  } catch (const Refused&) {
    // Cancelled: the temporary file goes, and the file as it was stays.
    return false;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: cannot keep the search index in %s (%s)\n", ProgramName().c_str(), file.c_str(),
                 error.what());
    return false;
  }
}

bool SearchIndexCache::Load(SearchIndex& index, const std::string& file, const IndexCacheKey& key, MemberStore& store,
                            int fallback_codepage) {
  if (!FileExists(file)) return false;
  try {
    FileStream in(file, FileStream::Mode::kOpenRead);
    std::array<std::uint8_t, kHeaderSize> raw{};
    if (in.Size() < kHeaderSize || in.Read(raw.data(), raw.size()) != raw.size()) return false;
    const std::optional<Header> header = DecodeHeader(raw);
    if (!header || header->format != kFormat || header->key.crc != key.crc || header->key.size != key.size ||
        header->body_size != in.Size() - kHeaderSize)
      return false;
    BodyReader body(in, header->body_size);
    if (body.Text() != BOOKLOOM_VERSION || body.Text() != key.reader) return false;
    const auto language = static_cast<StemLanguage>(body.Number<std::uint8_t>());
    if (language != StemLanguage::kEnglish && language != StemLanguage::kGerman) return false;

    // Every part is read into a table of its own and checked; the index
    // takes them only once the whole body is read and its sum agrees.
    const std::size_t documents = header->documents;
    body.Need(documents, 4 + 4 + 4 + 2 + 2 + 1 + 8);
    std::vector<SearchIndex::Document> docs(documents);
    for (SearchIndex::Document& doc : docs) {
      doc.page = body.Text();
      doc.caption = body.Text();
      doc.length = body.Number<std::uint32_t>();
      doc.title_length = body.Number<std::uint16_t>();
      doc.heading_length = body.Number<std::uint16_t>();
      doc.kept = body.Number<std::uint8_t>() != 0;
      doc.text_size = body.Number<std::uint64_t>();
      if (doc.kept) doc.text_at = SearchIndex::kFromSource;
    }
    const auto total_length = body.Number<std::uint64_t>();
    const auto total_title_length = body.Number<std::uint64_t>();
    const auto total_heading_length = body.Number<std::uint64_t>();

    const auto term_chars_size = body.Number<std::uint64_t>();
    body.Need(term_chars_size, 1);
    std::string term_chars(static_cast<std::size_t>(term_chars_size), '\0');
    body.Bytes(term_chars.data(), term_chars.size());
    std::vector<std::uint32_t> term_at = ReadOffsets<std::uint32_t>(body, header->terms, term_chars.size());
    std::vector<std::uint64_t> list_at = ReadOffsets<std::uint64_t>(body, header->terms, header->postings);
    body.Need(header->postings, kPostingSize);
    std::vector<SearchIndex::Posting> lists(static_cast<std::size_t>(header->postings));
    for (SearchIndex::Posting& posting : lists) {
      std::uint8_t raw_posting[kPostingSize];
      body.Bytes(raw_posting, sizeof raw_posting);
      posting.document = Get<std::uint32_t>(&raw_posting[0]);
      posting.count = Get<std::uint16_t>(&raw_posting[4]);
      posting.fields = raw_posting[6];
      posting.first = Get<std::uint32_t>(&raw_posting[8]);
      if (posting.document >= documents) return false;
    }

    const auto word_chars_size = body.Number<std::uint64_t>();
    body.Need(word_chars_size, 1);
    std::string word_chars(static_cast<std::size_t>(word_chars_size), '\0');
    body.Bytes(word_chars.data(), word_chars.size());
    std::vector<std::uint32_t> word_at = ReadOffsets<std::uint32_t>(body, header->words, word_chars.size());
    body.Need(header->words, sizeof(std::uint32_t));
    std::vector<std::uint32_t> word_term(header->words);
    body.Bytes(word_term.data(), word_term.size() * sizeof(std::uint32_t));
    for (const std::uint32_t term : word_term)
      if (term >= header->terms) return false;

    SearchIndex::KeywordMap keywords;
    body.Need(header->keywords, 4 + 4 + 4);
    for (std::uint32_t k = 0; k < header->keywords; ++k) {
      const auto length = body.Number<std::uint32_t>();
      body.Need(length, sizeof(char32_t));
      std::u32string folded(length, U'\0');
      body.Bytes(folded.data(), folded.size() * sizeof(char32_t));
      std::string keyword = body.Text();
      const auto count = body.Number<std::uint32_t>();
      body.Need(count, sizeof(std::uint32_t));
      std::vector<std::uint32_t> pages(count);
      body.Bytes(pages.data(), pages.size() * sizeof(std::uint32_t));
      for (const std::uint32_t d : pages)
        if (d >= documents) return false;
      keywords.emplace(std::move(folded), std::make_pair(std::move(keyword), std::move(pages)));
    }
    if (keywords.size() != header->keywords || !body.EndsWith(header->body_crc)) return false;

    // The pages again, for snippets and phrases: each must still be the
    // page of that name that the reader serves.
    std::vector<const Member*> members(documents);
    for (std::size_t d = 0; d < documents; ++d) {
      members[d] = store.Find(docs[d].page);
      if (members[d] == nullptr || members[d]->name != docs[d].page) return false;
    }

    index.language_ = language;
    index.documents_ = std::move(docs);
    index.total_length_ = total_length;
    index.total_title_length_ = total_title_length;
    index.total_heading_length_ = total_heading_length;
    index.term_chars_ = std::move(term_chars);
    index.term_at_ = std::move(term_at);
    index.list_at_ = std::move(list_at);
    index.lists_ = std::move(lists);
    index.word_chars_ = std::move(word_chars);
    index.word_at_ = std::move(word_at);
    index.word_term_ = std::move(word_term);
    index.keywords_ = std::move(keywords);
    index.text_source_ = [&store, members = std::move(members), fallback_codepage](std::size_t document) {
      const Member& member = *members.at(document);
      const auto content = store.Content(member);
      return PageTextFor(member.name, std::string_view(reinterpret_cast<const char*>(content->data()), content->size()),
                         fallback_codepage);
    };
    index.Complete();
    return true;
  } catch (const Refused&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::exception&) {
    // A file that cannot be read is no cache.
    return false;
  }
}

void SearchIndexCache::Prune(const std::string& folder, const std::string& keep, std::size_t kept_files,
                             std::uint64_t kept_bytes) {
  struct Cache {
    std::string name;
    std::int64_t time;
    std::int64_t size;
  };
  std::vector<Cache> caches;
  for (const std::string& name : ListFolder(folder)) {
    if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) continue;
    EntryStatus status;
    if (!StatusOf(folder + kNativeSeparator + name, status) || status.kind != EntryKind::kRegular) continue;
    caches.push_back({name, status.time, status.size});
  }
  // The newest first; the one to keep before all.
  std::sort(caches.begin(), caches.end(), [&keep](const Cache& a, const Cache& b) {
    if ((a.name == keep) != (b.name == keep)) return a.name == keep;
    return a.time != b.time ? a.time > b.time : a.name < b.name;
  });
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < caches.size(); ++i) {
    bytes += static_cast<std::uint64_t>(caches[i].size);
    if (caches[i].name == keep || (i < kept_files && bytes <= kept_bytes)) continue;
    RemoveFile(folder + kNativeSeparator + caches[i].name);
  }
}

void SearchIndexCache::LoadOrBuild(SearchIndex& index, Book& book, const std::string& folder,
                                   const std::atomic<bool>* cancel) {
  const IndexCacheKey key = KeyOf(book);
  const std::string file = folder.empty() ? std::string() : FileOf(folder, key);
  if (!file.empty() && Load(index, file, key, book.Pages(), book.Codepage())) {
    TouchFile(file);
    return;
  }
  index.BuildFrom(book.Pages(), book.Codepage(), [&book](std::string_view page) { return book.CaptionOf(page); },
                  cancel);
  if (file.empty() || (cancel != nullptr && cancel->load())) return;
  CreateReaderFolders(folder);
  if (Save(index, file, key, cancel)) Prune(folder, FileNamePart(file));
}

}  // namespace bookloom::reader
