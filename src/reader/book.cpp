#include "reader/book.h"

#include "reader/platform.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include <zlib.h>

#include "core/archive/crc32.h"
#include "core/archive/deflate.h"
#include "core/contents/contents_tree.h"
#include "core/contents/tree_record.h"
#include "core/platform/error.h"
#include "core/platform/parallel.h"
#include "core/platform/text.h"
#include "reader/charset.h"
#include "reader/codepages.h"
#include "reader/name_forms.h"
#include "reader/pe_image.h"
#include "reader/program_name.h"

namespace bookloom::reader {

namespace {

// Names are compared without regard to letter case and to the Unicode form
// they are written in.
std::string NameKey(std::string_view name) {
  std::string key = UpperName(DecomposedName(name));
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

}  // namespace

// ---- ReadOnlyFile -----------------------------------------------------------

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  if (size_) {
    if (offset >= *size_) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *size_ - offset));
  }
  const std::size_t n = ReadFromFile(offset, buffer, count);
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (const FileRange& range : zeroed_) {
    const std::uint64_t begin = std::max(range.begin, offset);
    const std::uint64_t end = std::min(range.end, offset + n);
    if (begin < end) std::fill(out + (begin - offset), out + (end - offset), std::uint8_t{0});
  }
  return n;
}

void ReadOnlyFile::Restrict(std::uint64_t size, std::vector<FileRange> zeroed) {
  size_ = size;
  zeroed_ = std::move(zeroed);
}

std::size_t ReadOnlyFile::Read(void* buffer, std::size_t count) {
  const std::size_t n = ReadAt(position_, buffer, count);
  position_ += n;
  return n;
}

std::size_t ReadOnlyFile::Write(const void*, std::size_t) { Raise(msg::kStreamWriteError); }

std::uint64_t ReadOnlyFile::Size() const { return size_ ? *size_ : FileSize(); }

void ReadOnlyFile::SetSize(std::uint64_t) { Raise(msg::kStreamWriteError); }

// ---- MemberPieces -----------------------------------------------------------

namespace {

constexpr std::size_t kInflateInput = 64u << 10;

// Member index of zip as the store lists it, named by its stored name.
Member MemberOf(const TLumZip& zip, int index) {
  TArchiveEntry entry;
  zip.GetFileInfo(index, entry);
  Member member;
  member.index = index;
  member.stored_name = std::move(entry.name);
  member.name = member.stored_name;
  member.data_offset = entry.data_offset;
  member.size = entry.size;
  member.stored_size = entry.stored_size;
  member.crc = entry.crc;
  member.deflated = !entry.stored_raw;
  return member;
}

}  // namespace

struct MemberPieces::Inflater {
  Inflater() {
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream z{};
  bool ended = false;
  Bytes input = Bytes(kInflateInput);
  Bytes scratch;  // content inflated only to be checked
};

MemberPieces::MemberPieces(MemberStore& store, const Member& member, Form form)
    : store_(store),
      member_(member),
      stored_form_(!member.deflated || form == Form::kStoredBlock),
      check_(!store.IsVerified(member)) {
  if (member.deflated && (!stored_form_ || check_)) inflater_ = std::make_unique<Inflater>();
}

MemberPieces::~MemberPieces() = default;

std::uint64_t MemberPieces::Size() const { return stored_form_ ? member_.stored_size : member_.size; }

std::uint64_t MemberPieces::Left() const { return Size() - done_; }

std::size_t MemberPieces::Inflate(std::uint8_t* out, std::size_t capacity, bool fetch) {
  z_stream& z = inflater_->z;
  std::size_t have = 0;
  while (have < capacity && !inflater_->ended) {
    if (z.avail_in == 0 && fetch && read_ < member_.stored_size) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(member_.stored_size - read_, kInflateInput));
      store_.ReadRaw(member_, read_, inflater_->input.data(), n);
      read_ += n;
      z.next_in = inflater_->input.data();
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = out + have;
    z.avail_out = static_cast<uInt>(capacity - have);
    const int rc = inflate(&z, Z_NO_FLUSH);
    have = capacity - z.avail_out;
    if (rc == Z_STREAM_END) {
      if (z.avail_in != 0 || read_ != member_.stored_size) Raise(msg::kFileIsCorrupt);
      inflater_->ended = true;
    } else if (rc == Z_BUF_ERROR) {
      // No input left: the stored bytes end inside the zlib stream, or the
      // caller has not handed over the next ones yet.
      if (fetch) Raise(msg::kFileIsCorrupt);
      break;
    } else if (rc != Z_OK) {
      Raise(msg::kFileIsCorrupt);
    }
  }
  if (have > member_.size - produced_) Raise(msg::kFileIsCorrupt);
  produced_ += have;
  return have;
}

void MemberPieces::InflateToEnd() {
  std::uint8_t extra = 0;
  if (Inflate(&extra, 1, true) != 0 || !inflater_->ended) Raise(msg::kFileIsCorrupt);
}

void MemberPieces::Check(const std::uint8_t* content, std::size_t n) {
  if (check_) crc_ = Crc32Update(crc_, content, n);
}

void MemberPieces::CheckEnd() {
  if (!check_) return;
  if (crc_ != member_.crc) Raise(msg::kFailedCrcCheck, member_.index);
  store_.MarkVerified(member_);
}

std::size_t MemberPieces::Next(std::uint8_t* buffer, std::size_t capacity) {
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(Left(), capacity));
  if (n == 0) return 0;
  if (!stored_form_) {
    const std::size_t have = Inflate(buffer, n, true);
    if (have != n) Raise(msg::kFileIsCorrupt);  // the stream ended early
    Check(buffer, n);
    done_ += n;
    if (done_ == member_.size) {
      InflateToEnd();
      CheckEnd();
    }
    return n;
  }
  store_.ReadRaw(member_, done_, buffer, n);
  done_ += n;
  if (!check_) return n;
  if (!member_.deflated) {
    Check(buffer, n);
    if (done_ == member_.size) CheckEnd();
    return n;
  }
  // The stored bytes go out as they are; their content is inflated beside
  // them only to be checked.
  Bytes& scratch = inflater_->scratch;
  if (scratch.empty()) scratch.resize(kInflateInput);
  z_stream& z = inflater_->z;
  z.next_in = buffer;
  z.avail_in = static_cast<uInt>(n);
  read_ += n;
  for (;;) {
    const std::size_t have = Inflate(scratch.data(), scratch.size(), false);
    Check(scratch.data(), have);
    if (have < scratch.size()) break;
  }
  if (z.avail_in > 0) Raise(msg::kFileIsCorrupt);
  if (done_ == member_.stored_size) {
    if (!inflater_->ended || produced_ != member_.size) Raise(msg::kFileIsCorrupt);
    CheckEnd();
  }
  return n;
}

// ---- MemberStore ------------------------------------------------------------

MemberStore::MemberStore(std::unique_ptr<Stream> stream, bool decode) : stream_(std::move(stream)) {
  file_ = dynamic_cast<const ReadOnlyFile*>(stream_.get());
  zip_.SetArchiveStream(stream_.get());
  zip_.OpenArchive();
  trailer_crc_ = zip_.Trailer().crc;
  if (decode) DecodeNames(0);
}

MemberStore::~MemberStore() {
  if (namer_.joinable()) namer_.join();
}

void MemberStore::DecodeNames(int codepage) {
  try {
    // The members are listed, named and keyed on all cores for a large
    // archive, then registered in order so that the first of two equal names
    // wins.
    constexpr std::size_t kParallelCount = 4096;
    constexpr std::size_t kRun = 1024;
    const auto count = static_cast<std::size_t>(zip_.GetFileCount());
    const bool listed = members_.size() == count;
    members_.resize(count);
    std::vector<std::string> keys(count);
    const auto decode = [&](std::size_t run) {
      for (std::size_t i = run * kRun; i < std::min(count, (run + 1) * kRun); ++i) {
        Member& member = members_[i];
        if (!listed) member = MemberOf(zip_, static_cast<int>(i));
        member.name = DecodeBookText(member.stored_name, codepage);
        keys[i] = NameKey(member.name);
      }
    };
    const std::size_t runs = (count + kRun - 1) / kRun;
    if (count >= kParallelCount) {
      ParallelFor(runs, UsableCores(), decode);
    } else {
      for (std::size_t run = 0; run < runs; ++run) decode(run);
    }
    by_name_.clear();
    by_name_.reserve(count);
    twin_by_name_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const auto [it, added] = by_name_.emplace(std::move(keys[i]), static_cast<int>(i));
      const std::string& first = members_[static_cast<std::size_t>(it->second)].name;
      if (added || first == members_[i].name) continue;
      // Names that differ only in letter case: each is found by its own.
      twin_by_name_.emplace(first, it->second);
      twin_by_name_.emplace(members_[i].name, static_cast<int>(i));
    }
  } catch (...) {
    std::lock_guard lock(names_mutex_);
    names_error_ = std::current_exception();
  }
  {
    std::lock_guard lock(names_mutex_);
    named_ = true;
  }
  names_done_.notify_all();
}

void MemberStore::DecodeNamesAside(int codepage) {
  named_ = false;
  namer_ = std::thread([this, codepage] { DecodeNames(codepage); });
}

void MemberStore::WaitForNames() const {
  if (!named_.load(std::memory_order_acquire)) {
    std::unique_lock lock(names_mutex_);
    names_done_.wait(lock, [this] { return named_.load(); });
  }
  if (names_error_) std::rethrow_exception(names_error_);
}

std::optional<Member> MemberStore::FindStored(std::string_view name) const {
  // In the archive's order, which a compiled book begins with its settings:
  // no table of all the names is made for the one looked up at the start.
  const std::string key = UpperName(name);
  const int count = zip_.GetFileCount();
  TArchiveEntry entry;
  int index = 0;
  for (; index < count; ++index) {
    zip_.GetFileInfo(index, entry);
    if (UpperName(entry.name) == key) break;
  }
  if (index == count) return std::nullopt;
  return MemberOf(zip_, index);
}

const Member* MemberStore::Find(std::string_view name) const {
  WaitForNames();
  const auto it = by_name_.find(NameKey(name));
  if (it == by_name_.end()) return nullptr;
  if (!twin_by_name_.empty()) {
    std::string exact(name);
    std::replace(exact.begin(), exact.end(), '/', '\\');
    if (const auto twin = twin_by_name_.find(exact); twin != twin_by_name_.end())
      return &members_[static_cast<std::size_t>(twin->second)];
  }
  return &members_[static_cast<std::size_t>(it->second)];
}

std::shared_ptr<const Bytes> MemberStore::Content(const Member& member) {
  std::lock_guard lock(mutex_);
  if (const auto hit = cached_.find(member.index); hit != cached_.end()) {
    cache_.splice(cache_.begin(), cache_, hit->second);
    return cache_.front().second;
  }
  MemoryStream dest;
  zip_.ExtractStream(dest, member.index);
  auto content = std::make_shared<const Bytes>(std::move(dest.Data()));
  verified_.insert(member.index);
  Remember(member.index, content);
  return content;
}

Bytes MemberStore::ContentOnce(const Member& member) {
  Bytes stored(member.stored_size);
  ReadRaw(member, 0, stored.data(), stored.size());
  Bytes content;
  if (!member.deflated) {
    if (member.stored_size != member.size) Raise(msg::kFileIsCorrupt);
    content = std::move(stored);
  } else {
    content.resize(member.size);
    if (!InflateWhole(stored, content)) Raise(msg::kFileIsCorrupt);
  }
  if (Crc32(content) != member.crc) Raise(msg::kFailedCrcCheck, member.index);
  return content;
}

Bytes MemberStore::ContentOrEmpty(std::string_view name) {
  const Member* member = Find(name);
  if (member == nullptr) return {};
  return *Content(*member);
}

void MemberStore::Remember(int index, const std::shared_ptr<const Bytes>& content) {
  if (content->size() > kCacheBudget / 4) return;
  cache_.emplace_front(index, content);
  cached_[index] = cache_.begin();
  cached_bytes_ += content->size();
  while (cached_bytes_ > kCacheBudget && !cache_.empty()) {
    cached_bytes_ -= cache_.back().second->size();
    cached_.erase(cache_.back().first);
    cache_.pop_back();
  }
}

void MemberStore::ReadRaw(const Member& member, std::uint64_t first, void* buffer, std::size_t count) {
  if (first > member.stored_size || count > member.stored_size - first) Raise(msg::kStreamReadError);
  const std::uint64_t at = std::uint64_t{member.data_offset} + first;
  if (file_ != nullptr) {
    if (file_->ReadAt(at, buffer, count) != count) Raise(msg::kStreamReadError);
    return;
  }
  std::lock_guard lock(mutex_);
  stream_->Seek(at);
  stream_->ReadBuffer(buffer, count);
}

bool MemberStore::IsVerified(const Member& member) {
  std::lock_guard lock(mutex_);
  return verified_.count(member.index) != 0;
}

void MemberStore::MarkVerified(const Member& member) {
  std::lock_guard lock(mutex_);
  verified_.insert(member.index);
}

void MemberStore::VerifyInPlace(const Member& member) {
  // Without mutex_: a large member takes a while, and other requests go on
  // meanwhile. Two first reads at once may both check it, which is harmless.
  if (IsVerified(member)) return;
  MemberPieces pieces(*this, member);
  Bytes buffer(kPieceSize);
  while (pieces.Next(buffer.data(), buffer.size()) > 0) {
  }
}

Bytes MemberStore::ContentRange(const Member& member, std::uint64_t first, std::uint64_t count) {
  if (first > member.size || count > member.size - first) Raise(msg::kStreamReadError);
  if (member.size > kDirectReadSize) {
    VerifyInPlace(member);
    Bytes out(static_cast<std::size_t>(count));
    if (!member.deflated) {
      ReadRaw(member, first, out.data(), out.size());
      return out;
    }
    MemberPieces pieces(*this, member);
    Bytes skipped(static_cast<std::size_t>(std::min<std::uint64_t>(first, kPieceSize)));
    for (std::uint64_t left = first; left > 0;)
      left -= pieces.Next(skipped.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, skipped.size())));
    for (std::size_t at = 0; at < out.size();) at += pieces.Next(out.data() + at, out.size() - at);
    return out;
  }
  const auto content = Content(member);
  const auto begin = content->begin() + static_cast<std::ptrdiff_t>(first);
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(count));
}

void MemberStore::Verify(const Member& member) {
  // A large member is checked piece by piece, a small one read whole, both
  // without holding the store's lock for long.
  if (member.size > kDirectReadSize) {
    VerifyInPlace(member);
    return;
  }
  ContentOnce(member);
  MarkVerified(member);
}

void MemberStore::VerifyAll() {
  WaitForNames();
  std::vector<std::exception_ptr> errors(members_.size());
  ParallelFor(members_.size(), UsableCores(), [&](std::size_t i) {
    try {
      Verify(members_[i]);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  });
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (!errors[i]) continue;
    // The archive's message counts members; the reader's user knows names.
    try {
      std::rethrow_exception(errors[i]);
    } catch (const Error& error) {
      throw Error(std::string(error.what()) + ": " + members_[i].name + " is damaged");
    }
  }
}

Bytes MemberStore::StoredBlock(const Member& member) {
  bool verified = false;
  {
    std::lock_guard lock(mutex_);
    verified = verified_.count(member.index) != 0;
  }
  if (!verified) Verify(member);
  std::lock_guard lock(mutex_);
  MemoryStream dest;
  zip_.ExtractStoredBlock(dest, member.index);
  return std::move(dest.Data());
}

// ---- Book -------------------------------------------------------------------

Book::Book(const std::string& path) : path_(path) {
  auto file = std::make_unique<ReadOnlyFile>(path);
  // An empty archive is a sound one, but as a book it holds nothing at all.
  if (file->Size() == 0) throw Error(DisplayPath(path) + " is empty: there is no book in it");
  if (const auto signed_layout = FindSignedLayout(*file))
    file->Restrict(signed_layout->archive_end, signed_layout->zeroed);
  // The page names are decoded once, with the book's code page, which the
  // settings archive names.
  pages_ = std::make_unique<MemberStore>(std::move(file), false);
  const std::optional<Member> settings = pages_->FindStored(kSettingsArchiveMember);
  if (!settings) throw Error("The book has no settings (" + std::string(kSettingsArchiveMember) + ")");
  settings_ = std::make_unique<MemberStore>(std::make_unique<MemoryStream>(*pages_->Content(*settings)));

  const Bytes language = settings_->ContentOrEmpty(kReaderLanguageMember);
  language_ = ParseReaderLanguage(std::string_view(reinterpret_cast<const char*>(language.data()), language.size()));
  const int codepage = Codepage();
  // The pages are listed and named beside the rest of the start: the
  // address needs none of them.
  pages_->DecodeNamesAside(codepage);
  settings_->DecodeNames(codepage);

  const Bytes config = settings_->ContentOrEmpty(kReaderConfigMember);
  config_ = ParseReaderConfig(std::string_view(reinterpret_cast<const char*>(config.data()), config.size()),
                              language_.codepage);
  // Read and checked now, so that a damaged record stops the book here; its
  // nodes are built on first use.
  if (const Member* tree_member = settings_->Find(kTreeRecordMember)) {
    // Inflated whole into a buffer of its size, and not kept in the cache.
    tree_record_ = settings_->ContentOnce(*tree_member);
    settings_->MarkVerified(*tree_member);
  }
}

const std::vector<ContentsEntry>& Book::Contents() const {
  std::call_once(contents_once_, [this] {
    if (tree_record_.empty()) return;
    ContentsTree tree;
    {
      MemoryStream record(std::move(tree_record_));
      tree_record_ = Bytes();
      try {
        LoadTree(tree, record);
      } catch (const Error& error) {
        // A damaged record still gives the nodes read before the damage.
        std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), error.what());
      }
    }
    // One walk in tree order that carries each node's level and parent
    // along: asking a node for its level climbs to the top, which a record
    // nested very deeply would make quadratic.
    struct Pending {
      const ContentsNode* node;
      int level;
      int parent;
    };
    std::vector<Pending> pending;
    for (std::size_t i = tree.TopLevelCount(); i-- > 0;) pending.push_back({tree.TopLevel(i), 0, -1});
    std::vector<std::size_t> open;  // the path of nodes whose subtree is still being walked
    while (!pending.empty()) {
      const Pending item = pending.back();
      pending.pop_back();
      const ContentsNode* node = item.node;
      for (std::size_t i = node->ChildCount(); i-- > 0;)
        pending.push_back({node->Child(i), item.level + 1, static_cast<int>(contents_.size())});
      while (open.size() > static_cast<std::size_t>(item.level)) {
        contents_[open.back()].end = contents_.size();
        open.pop_back();
      }
      ContentsEntry entry;
      entry.level = item.level;
      entry.parent = item.parent;
      entry.children = node->ChildCount();
      entry.caption = DecodeBookText(node->Caption(), language_.codepage);
      entry.link = DecodeBookText(node->Link(), language_.codepage);
      entry.image = std::clamp(node->ImageIndex(), 0, 7);
      if (!entry.link.empty() && !IsExternalLink(entry.link))
        node_by_page_.emplace(UpperName(LinkPage(entry.link)), contents_.size());
      open.push_back(contents_.size());
      contents_.push_back(std::move(entry));
    }
    for (const std::size_t index : open) contents_[index].end = contents_.size();
  });
  return contents_;
}

std::vector<std::size_t> Book::TopLevel() const {
  std::vector<std::size_t> indices;
  const std::vector<ContentsEntry>& contents = Contents();
  for (std::size_t i = 0; i < contents.size(); i = contents[i].end) indices.push_back(i);
  return indices;
}

std::vector<std::size_t> Book::ChildrenOf(std::size_t index) const {
  std::vector<std::size_t> indices;
  const std::vector<ContentsEntry>& contents = Contents();
  if (index >= contents.size()) return indices;
  for (std::size_t i = index + 1; i < contents[index].end; i = contents[i].end) indices.push_back(i);
  return indices;
}

std::optional<std::size_t> Book::NodeOf(std::string_view page) const {
  Contents();
  const std::string wanted = LinkPage(page);
  const auto it = node_by_page_.find(UpperName(wanted));
  if (it == node_by_page_.end()) return std::nullopt;
  // Of pages whose names differ only in letter case, the node of the one
  // named exactly.
  if (LinkPage(contents_[it->second].link) != wanted)
    for (std::size_t i = 0; i < contents_.size(); ++i)
      if (LinkPage(contents_[i].link) == wanted) return i;
  return it->second;
}

int Book::Codepage() const {
  return language_.codepage > 0 && CanDecode(language_.codepage) ? language_.codepage : kWesternCodepage;
}

std::string Book::IdentityText() const {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", Identity());
  return text;
}

std::string Book::StartPage() const {
  const std::string default_page = LinkPage(config_.default_page);
  if (!default_page.empty() && HasPage(default_page)) return config_.default_page;
  for (const ContentsEntry& entry : Contents())
    if (!entry.link.empty() && !IsExternalLink(entry.link) && HasPage(LinkPage(entry.link))) return entry.link;
  const std::string home = LinkPage(config_.homepage);
  if (!home.empty() && HasPage(home)) return config_.homepage;
  return {};
}

std::string Book::CaptionOf(std::string_view page) const {
  const auto index = NodeOf(page);
  return index ? Contents()[*index].caption : std::string();
}

std::string LinkPage(std::string_view link) {
  std::string page(link.substr(0, link.find('#')));
  std::replace(page.begin(), page.end(), '/', '\\');
  return page;
}

bool IsExternalLink(std::string_view link) {
  const auto colon = link.find(':');
  if (colon == std::string_view::npos) return false;
  // "C:\..." is a path outside the source folder, not an address.
  if (colon == 1) return false;
  const std::string scheme = AsciiLower(link.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp";
}

}  // namespace bookloom::reader
