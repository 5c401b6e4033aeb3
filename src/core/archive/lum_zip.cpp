#include "core/archive/lum_zip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "core/archive/crc32.h"
#include "core/archive/deflate.h"
#include "core/platform/error.h"
#include "core/platform/parallel.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

// Block through which a stream is summed and member blocks are copied.
constexpr std::size_t kCopyBlock = 64 * 1024;
// A stream at least this long is summed on all cores, in parts of kCrcPart.
constexpr std::uint64_t kParallelCrcSize = std::uint64_t{16} << 20;
constexpr std::uint64_t kCrcPart = std::uint64_t{4} << 20;
// The registry is read and inflated in pieces of this size.
constexpr std::size_t kRegistryBlock = 4096;
// Deflate emits at least 2 bits for a 258-byte match, so no zlib stream
// inflates to more than 1032 times its own length.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Registries up to this size (about 240,000 members), stored and inflated,
// are read and inflated whole; larger ones, which mostly a damaged trailer
// claims, block by block, so that memory follows what the stream holds.
constexpr std::uint64_t kWholeRegistryLimit = std::uint64_t{64} << 20;
// Members without a byte of their own that an archive may list beyond one
// per byte of member data.
constexpr std::uint64_t kMaxEmptyMembers = 65536;
// From this many members a registry read whole is decoded on all cores.
constexpr std::size_t kParallelDecodeCount = 4096;

constexpr std::size_t kTrailerReservedAt = 29;

// ---- Byte forms -----------------------------------------------------------

void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void EncodeEntry(const TArchiveEntry& entry, std::uint8_t* out) {
  std::memset(out, 0, kArchiveEntrySize);
  const std::size_t length = std::min(entry.name.size(), kMaxMemberNameLength);
  out[0] = static_cast<std::uint8_t>(length);
  std::memcpy(out + 1, entry.name.data(), length);
  out[256] = entry.mark;
  Put32(out + 260, entry.data_offset);
  Put32(out + 264, entry.size);
  Put32(out + 268, entry.stored_size);
  out[272] = entry.stored_raw ? 1 : 0;
  out[273] = entry.level;
  Put32(out + 276, entry.crc);
}

TArchiveEntry DecodeEntry(const std::uint8_t* in) {
  TArchiveEntry entry;
  entry.name.assign(reinterpret_cast<const char*>(in + 1), in[0]);
  entry.mark = in[256];
  entry.data_offset = Get32(in + 260);
  entry.size = Get32(in + 264);
  entry.stored_size = Get32(in + 268);
  entry.stored_raw = in[272] != 0;
  entry.level = in[273];
  entry.crc = Get32(in + 276);
  return entry;
}

void EncodeTrailer(const TArchiveTrailer& trailer, std::uint8_t* out) {
  std::memset(out, 0, kArchiveTrailerSize);
  Put32(out + 0, trailer.crc);
  Put32(out + 4, trailer.count);
  Put32(out + 8, trailer.format);
  Put32(out + 12, trailer.registry_size);
  Put32(out + 16, trailer.registry_offset);
  out[20] = trailer.registry_compressed;
  std::memcpy(out + 21, trailer.signature.data(), trailer.signature.size());
}

TArchiveTrailer DecodeTrailer(const std::uint8_t* in) {
  TArchiveTrailer trailer;
  trailer.crc = Get32(in + 0);
  trailer.count = Get32(in + 4);
  trailer.format = Get32(in + 8);
  trailer.registry_size = Get32(in + 12);
  trailer.registry_offset = Get32(in + 16);
  trailer.registry_compressed = in[20];
  std::memcpy(trailer.signature.data(), in + 21, trailer.signature.size());
  return trailer;
}

// The first 255 bytes of a name. A UTF-8 name is cut before a character
// rather than through it, so the stored name stays valid text.
std::string CutName(std::string_view name) {
  if (name.size() <= kMaxMemberNameLength) return std::string(name);
  std::size_t cut = kMaxMemberNameLength;
  if (IsValidUtf8(name)) {
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  return std::string(name.substr(0, cut));
}

// ---- Deflate --------------------------------------------------------------

// A failure of packing itself, as opposed to one of the streams involved.
// AddStream names the member in its message.
class PackError : public Error {
 public:
  explicit PackError(const std::string& reason)
      : Error(FormatMessage(msg::kUnableToAddMember, "a member") + ": " + reason), reason_(reason) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

using PackProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Sums content and deflates it at level, keeping the zlib stream only when it
// is shorter than the content. Level fcNone and empty content are stored raw
// without deflating: a level-0 zlib stream is always longer than what it
// holds. Content above the pieced threshold is deflated in pieces on up to
// threads threads.
TPackedMember PackSpan(std::span<const std::uint8_t> content, TFileCompressionLevel level,
                       const PackProgress* progress, unsigned threads) {
  if (content.size() > kMaxArchivePosition) throw PackError("it is larger than 4 GiB");
  TPackedMember packed;
  packed.size = static_cast<std::uint32_t>(content.size());
  if (progress != nullptr) (*progress)(0, content.size());
  bool deflated = false;
  if (level == TFileCompressionLevel::fcNone || content.empty()) {
    packed.crc = Crc32(content);
  } else if (content.size() <= kPiecedDeflateThreshold) {
    packed.crc = Crc32(content);
    deflated = DeflateWhole(content, ZlibLevel(level), content.size(), packed.block);
  } else {
    packed.block = DeflateInPieces(content, ZlibLevel(level), threads, packed.crc);
    deflated = packed.block.size() < content.size();
    if (!deflated) Bytes().swap(packed.block);
  }
  if (deflated) {
    packed.stored_raw = false;
    packed.level = static_cast<std::uint8_t>(level);
  }
  if (progress != nullptr) (*progress)(content.size(), content.size());
  return packed;
}

// PackSpan over a stream that is not held in memory. A small one is read
// whole; a large one piece by piece, each deflated after the 32 KiB before it,
// which gives the same bytes as PackSpan over the whole content.
TPackedMember PackStream(Stream& source, TFileCompressionLevel level, const PackProgress* progress,
                         unsigned threads) {
  if (const auto* memory = dynamic_cast<const MemoryStream*>(&source)) {
    return PackSpan(memory->Data(), level, progress, threads);
  }
  const std::uint64_t size = source.Size();
  if (size > kMaxArchivePosition) throw PackError("it is larger than 4 GiB");
  source.Seek(0);
  if (size <= kPiecedDeflateThreshold || level == TFileCompressionLevel::fcNone) {
    if (size <= kPiecedDeflateThreshold) {
      Bytes content(static_cast<std::size_t>(size));
      source.ReadBuffer(content.data(), content.size());
      return PackSpan(content, level, progress, threads);
    }
    // Stored raw: only the checksum is needed.
    TPackedMember packed;
    packed.size = static_cast<std::uint32_t>(size);
    Bytes buffer(kDeflatePieceSize);
    for (std::uint64_t done = 0; done < size;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer.size()));
      source.ReadBuffer(buffer.data(), n);
      packed.crc = Crc32Update(packed.crc, buffer.data(), n);
      done += n;
      if (progress != nullptr) (*progress)(done, size);
    }
    return packed;
  }
  TPackedMember packed;
  packed.size = static_cast<std::uint32_t>(size);
  const int zlib_level = ZlibLevel(level);
  ZlibStreamJoiner joiner(zlib_level);
  packed.block.assign(joiner.Header().begin(), joiner.Header().end());
  bool deflating = true;
  // window holds the dictionary (up to 32 KiB) followed by the piece.
  Bytes window(kDeflateDictionarySize + kDeflatePieceSize);
  std::size_t kept = 0;
  for (std::uint64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kDeflatePieceSize));
    source.ReadBuffer(window.data() + kept, n);
    const std::span<const std::uint8_t> piece(window.data() + kept, n);
    done += n;
    if (deflating) {
      const DeflatedPiece d = DeflatePiece(std::span<const std::uint8_t>(window.data(), kept), piece, done == size,
                                           zlib_level);
      joiner.Add(d);
      deflating = packed.block.size() + d.data.size() + kZlibAdlerSize < size;
      if (deflating) {
        packed.block.insert(packed.block.end(), d.data.begin(), d.data.end());
      } else {
        Bytes().swap(packed.block);
        packed.crc = joiner.Crc();
      }
    } else {
      packed.crc = Crc32Update(packed.crc, piece.data(), piece.size());
    }
    // Keep the last 32 KiB of content as the next piece's dictionary.
    const std::size_t have = kept + n;
    const std::size_t next_kept = std::min(have, kDeflateDictionarySize);
    std::memmove(window.data(), window.data() + have - next_kept, next_kept);
    kept = next_kept;
    if (progress != nullptr) (*progress)(done, size);
  }
  if (deflating) {
    const auto trailer = joiner.Trailer();
    packed.block.insert(packed.block.end(), trailer.begin(), trailer.end());
    packed.crc = joiner.Crc();
    packed.stored_raw = false;
    packed.level = static_cast<std::uint8_t>(level);
  }
  return packed;
}

// The registry: zlib's one-shot deflate at level 0 (stored blocks), else the
// members' engine, in pieces when it is large.
Bytes DeflateRegistry(std::span<const std::uint8_t> input, int zlib_level, unsigned threads) {
  if (input.size() > kMaxArchivePosition) {
    throw Error(std::string(msg::kUnableToFinishArchive) + ": the registry would reach past 4 GiB");
  }
  if (zlib_level != 0) {
    if (input.size() > kPiecedRecordThreshold) {
      std::uint32_t crc = 0;
      return DeflateInPieces(input, zlib_level, threads, crc, kRecordPieceSize);
    }
    Bytes out;
    // Records always shrink; the margin only guards odd input.
    if (DeflateWhole(input, zlib_level, input.size() + input.size() / 8 + 1024, out)) return out;
  }
  auto fail = [](int code) -> Error {
    return Error(std::string(msg::kUnableToFinishArchive) + ": " +
                 (code == Z_MEM_ERROR ? std::string("out of memory")
                                      : "zlib could not deflate the registry (error " + std::to_string(code) + ")"));
  };
  z_stream z{};
  int rc = deflateInit(&z, zlib_level);
  if (rc != Z_OK) throw fail(rc);
  const uLong bound = deflateBound(&z, static_cast<uLong>(input.size()));
  if (bound > kMaxArchivePosition) {
    deflateEnd(&z);
    throw Error(std::string(msg::kUnableToFinishArchive) + ": the registry would reach past 4 GiB");
  }
  Bytes out(bound);
  z.next_in = input.data();
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  rc = deflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw fail(rc);
  out.resize(produced);
  return out;
}

// Lays the records of entries from byte from to byte to (of all records end
// to end) into out.
void EncodeRecords(const std::vector<TArchiveEntry>& entries, std::uint64_t from, std::uint64_t to, Bytes& out) {
  out.resize(static_cast<std::size_t>(to - from));
  std::uint8_t record[kArchiveEntrySize];
  for (std::uint64_t at = from; at < to;) {
    const auto offset = static_cast<std::size_t>(at % kArchiveEntrySize);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kArchiveEntrySize - offset, to - at));
    EncodeEntry(entries[static_cast<std::size_t>(at / kArchiveEntrySize)], record);
    std::memcpy(out.data() + (at - from), record + offset, n);
    at += n;
  }
}

// Writes the deflated registry of entries at the stream's position and
// returns its length. A registry deflated in pieces is laid out and deflated
// a batch of pieces at a time, so that the records of a large archive are
// never all in memory at once; the bytes are those DeflateRegistry gives.
std::size_t WriteRegistry(Stream& stream, const std::vector<TArchiveEntry>& entries, int zlib_level,
                          unsigned threads) {
  const std::uint64_t total = std::uint64_t{entries.size()} * kArchiveEntrySize;
  if (zlib_level == 0 || total <= kPiecedRecordThreshold || total > kMaxArchivePosition) {
    Bytes records;
    EncodeRecords(entries, 0, total, records);
    const Bytes registry = DeflateRegistry(records, zlib_level, threads);
    stream.WriteBuffer(registry.data(), registry.size());
    return registry.size();
  }
  const std::uint64_t count = (total + kRecordPieceSize - 1) / kRecordPieceSize;
  // Enough pieces per batch to keep every thread busy a few times over.
  const std::uint64_t batch = std::max<std::uint64_t>(16, std::uint64_t{threads} * 4);
  ZlibStreamJoiner joiner(zlib_level);
  stream.WriteBuffer(joiner.Header().data(), joiner.Header().size());
  std::size_t written = joiner.Header().size();
  Bytes records;
  std::vector<DeflatedPiece> pieces;
  for (std::uint64_t first = 0; first < count; first += batch) {
    const std::uint64_t end = std::min(count, first + batch);
    // From the dictionary of the batch's first piece to its last piece's end.
    const std::uint64_t begin_at = first * kRecordPieceSize;
    const std::uint64_t from = begin_at - std::min<std::uint64_t>(begin_at, kDeflateDictionarySize);
    EncodeRecords(entries, from, std::min(total, end * kRecordPieceSize), records);
    const std::span<const std::uint8_t> bytes(records);
    pieces.assign(static_cast<std::size_t>(end - first), DeflatedPiece{});
    ParallelFor(pieces.size(), threads, [&](std::size_t i) {
      const std::uint64_t at = (first + i) * kRecordPieceSize;
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kRecordPieceSize, total - at));
      const auto before = static_cast<std::size_t>(std::min<std::uint64_t>(at, kDeflateDictionarySize));
      const auto offset = static_cast<std::size_t>(at - from);
      pieces[i] = DeflatePiece(bytes.subspan(offset - before, before), bytes.subspan(offset, n),
                               first + i + 1 == count, zlib_level);
    });
    for (DeflatedPiece& piece : pieces) {
      joiner.Add(piece);
      stream.WriteBuffer(piece.data.data(), piece.data.size());
      written += piece.data.size();
      Bytes().swap(piece.data);
    }
  }
  const auto trailer = joiner.Trailer();
  stream.WriteBuffer(trailer.data(), trailer.size());
  return written + trailer.size();
}

// ---- Inflate --------------------------------------------------------------

using InflateSink = std::function<bool(std::span<const std::uint8_t>)>;

// Inflates the in_size bytes at the stream's position, which must form one
// complete zlib stream with nothing after it, handing the output to sink in
// pieces of at most out_block bytes. Returns false for data that is not
// such a stream or when sink refuses a piece; errors of the stream itself
// pass through.
bool InflateExact(Stream& stream, std::uint64_t in_size, std::size_t in_block, std::size_t out_block,
                  const InflateSink& sink) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  Bytes input(static_cast<std::size_t>(std::min<std::uint64_t>(in_size, in_block)));
  Bytes output(out_block);
  std::uint64_t left = in_size;
  for (;;) {
    if (z.avail_in == 0) {
      if (left == 0) return false;  // the data ends inside the zlib stream
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, input.size()));
      stream.ReadBuffer(input.data(), n);
      left -= n;
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t have = output.size() - z.avail_out;
    if (have > 0 && !sink(std::span<const std::uint8_t>(output.data(), have))) return false;
    if (rc == Z_STREAM_END) return z.avail_in == 0 && left == 0;
    if (rc != Z_OK) return false;
  }
}

}  // namespace

int ZlibLevel(TFileCompressionLevel level) {
  switch (level) {
    case TFileCompressionLevel::fcNone: return 0;
    case TFileCompressionLevel::fcFastest: return 1;
    case TFileCompressionLevel::fcDefault: return Z_DEFAULT_COMPRESSION;
    case TFileCompressionLevel::fcMaximum: return 9;
  }
  return Z_DEFAULT_COMPRESSION;
}

// ---- TLumZip --------------------------------------------------------------

TLumZip::TLumZip() = default;

TLumZip::~TLumZip() {
  destroying_ = true;
  if (stream_ != nullptr) CloseArchive();
}

void TLumZip::RequireStream() const {
  if (stream_ == nullptr) Raise(msg::kNoArchiveOpen);
}

void TLumZip::Progress(std::string_view message, std::uint64_t done, std::uint64_t total) {
  if (!OnProgress || destroying_) return;
  const std::uint64_t percent = total == 0 ? 100 : (done * 200 + total) / (total * 2);
  OnProgress(message, static_cast<int>(std::min<std::uint64_t>(percent, 100)));
}

void TLumZip::AddEntry(TArchiveEntry entry) {
  {
    std::lock_guard lock(names_mutex_);
    if (names_made_) RegisterName(entry.name, static_cast<int>(entries_.size()));
  }
  entries_.push_back(std::move(entry));
}

void TLumZip::ResetArchive() {
  entries_.clear();
  {
    std::lock_guard lock(names_mutex_);
    first_by_name_.clear();
    names_made_ = false;
    case_twins_ = false;
  }
  trailer_ = TArchiveTrailer{};
  Clear();
}

void TLumZip::CloseArchive() {
  ResetArchive();
  stream_ = nullptr;
}

std::vector<std::string> TLumZip::CloseArchiveKeepingNames() {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (TArchiveEntry& entry : entries_) names.push_back(std::move(entry.name));
  CloseArchive();
  return names;
}

int TLumZip::GetFileCount() const {
  RequireStream();
  return static_cast<int>(entries_.size());
}

void TLumZip::GetFileInfo(int index, TArchiveEntry& entry) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) Raise(msg::kIndexOutOfBounds);
  entry = entries_[static_cast<std::size_t>(index)];
}

int TLumZip::IndexOfName(std::string_view name) const {
  if (name.size() > kMaxMemberNameLength) return -1;
  std::lock_guard lock(names_mutex_);
  if (!names_made_) {
    first_by_name_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) RegisterName(entries_[i].name, static_cast<int>(i));
    names_made_ = true;
  }
  const auto it = first_by_name_.find(UpperName(name));
  if (it == first_by_name_.end()) return -1;
  // Of names that differ only in letter case, each is found by its own.
  if (case_twins_ && entries_[static_cast<std::size_t>(it->second)].name != name)
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].name == name) return static_cast<int>(i);
  return it->second;
}

void TLumZip::RegisterName(const std::string& name, int index) const {
  const auto [it, added] = first_by_name_.try_emplace(UpperName(name), index);
  if (!added && entries_[static_cast<std::size_t>(it->second)].name != name) case_twins_ = true;
}

std::uint32_t TLumZip::StreamCRC(Stream& stream, std::uint64_t leave_off) {
  const std::uint64_t size = stream.Size();
  if (size <= leave_off) return 0;
  const std::uint64_t length = size - leave_off;
  const auto* memory = dynamic_cast<const MemoryStream*>(&stream);
  const unsigned threads = length >= kParallelCrcSize ? UsableCores() : 1;
  if ((memory != nullptr || stream.CanReadAt()) && threads > 1) {
    // Every core sums its own share of the stream; the sums are joined in
    // order afterwards.
    const auto parts = static_cast<std::size_t>((length + kCrcPart - 1) / kCrcPart);
    std::vector<std::uint32_t> crcs(parts);
    ParallelFor(parts, threads, [&](std::size_t i) {
      const std::uint64_t at = i * kCrcPart;
      const std::uint64_t n = std::min<std::uint64_t>(kCrcPart, length - at);
      if (memory != nullptr) {
        crcs[i] = Crc32Update(0, memory->Data().data() + at, static_cast<std::size_t>(n));
        return;
      }
      // A buffer on the stack: one allocated per part would be mapped and
      // unmapped each time, and the cores would queue on the process's
      // address-space lock.
      std::uint8_t buffer[kCopyBlock];
      std::uint32_t crc = 0;
      for (std::uint64_t done = 0; done < n;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, sizeof buffer));
        if (stream.ReadAt(at + done, buffer, count) != count) Raise(msg::kStreamReadError);
        crc = Crc32Update(crc, buffer, count);
        done += count;
      }
      crcs[i] = crc;
    });
    std::uint32_t crc = crcs[0];
    for (std::size_t i = 1; i < parts; ++i) {
      crc = Crc32Combine(crc, crcs[i], std::min<std::uint64_t>(kCrcPart, length - i * kCrcPart));
    }
    return crc;
  }
  if (memory != nullptr) return Crc32Update(0, memory->Data().data(), static_cast<std::size_t>(length));
  std::uint64_t left = length;
  const std::uint64_t saved = stream.Position();
  Bytes buffer(static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBlock)));
  std::uint32_t crc = 0;
  try {
    stream.Seek(0);
    while (left > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      stream.ReadBuffer(buffer.data(), n);
      crc = Crc32Update(crc, buffer.data(), n);
      left -= n;
    }
  } catch (...) {
    stream.Seek(saved);
    throw;
  }
  stream.Seek(saved);
  return crc;
}

bool TLumZip::OpenArchive() { return OpenArchive(std::nullopt, true); }

bool TLumZip::OpenArchive(std::optional<std::uint32_t> known_crc, bool whole_registry) {
  RequireStream();
  ResetArchive();
  Stream& stream = *stream_;
  // A large stream that reads at offsets is summed on other threads while
  // this one reads its trailer and registry; the archive opens only once the
  // sum agrees.
  std::optional<std::uint32_t> computed = known_crc;
  std::uint32_t summed = 0;
  std::optional<BackgroundTasks> summing;
  if (!computed) {
    if (stream.CanReadAt() && stream.Size() >= kParallelCrcSize + kArchiveTrailerSize && UsableCores() > 1) {
      summing.emplace(1, [&stream, &summed](std::size_t) { summed = StreamCRC(stream, kArchiveTrailerSize); });
    } else {
      computed = StreamCRC(stream, kArchiveTrailerSize);
    }
  }
  bool sound = true;
  try {
    const std::uint64_t size = stream.Size();
    if (size != 0) {
      // Only an empty stream stands for an empty archive; anything else must
      // end in a trailer that agrees with the stream in every field.
      if (size < kArchiveTrailerSize) Raise(msg::kUnableToReadStream);
      std::uint8_t raw[kArchiveTrailerSize];
      stream.Seek(size - kArchiveTrailerSize);
      stream.ReadBuffer(raw, sizeof raw);
      trailer_ = DecodeTrailer(raw);
      const bool reserved_zero =
          std::all_of(raw + kTrailerReservedAt, raw + kArchiveTrailerSize, [](std::uint8_t b) { return b == 0; });
      const bool sane = (!computed || trailer_.crc == *computed) && trailer_.format == kArchiveFormat &&
                        std::string_view(trailer_.signature.data(), trailer_.signature.size()) == kArchiveSignature &&
                        trailer_.registry_compressed <= 1 && reserved_zero &&
                        std::uint64_t{trailer_.registry_offset} + trailer_.registry_size ==
                            size - kArchiveTrailerSize &&
                        trailer_.count <= static_cast<std::uint32_t>(INT_MAX);
      if (!sane) Raise(msg::kUnableToReadStream);
      ReadRegistry(whole_registry);
    }
  } catch (const std::exception&) {
    sound = false;
  }
  if (summing) {
    // A failure to read the stream is raised as it is, as when summed first.
    try {
      summing->Wait();
    } catch (...) {
      CloseArchive();
      throw;
    }
    computed = summed;
    sound = sound && (stream.Size() == 0 || trailer_.crc == *computed);
  }
  try {
    if (!sound) Raise(msg::kUnableToReadStream);
    if (OnArchiveOpened) OnArchiveOpened(*this);
  } catch (const std::exception&) {
    CloseArchive();
    Raise(msg::kUnableToReadStream);
  }
  Clear();
  return true;
}

void TLumZip::ReadRegistry(bool whole) {
  Stream& stream = *stream_;
  // Every member but an empty one takes bytes before the registry, so a
  // count beyond them (and a generous number of empty members) is declared,
  // not present: refused before a record is inflated or held.
  if (trailer_.count > std::uint64_t{trailer_.registry_offset} + kMaxEmptyMembers) Raise(msg::kUnableToReadStream);
  const std::uint64_t total = std::uint64_t{trailer_.count} * kArchiveEntrySize;
  const std::uint32_t registry_offset = trailer_.registry_offset;
  entries_.reserve(std::min<std::size_t>(trailer_.count, 1 << 16));
  std::uint8_t record[kArchiveEntrySize];
  std::size_t filled = 0;
  std::uint64_t done = 0;
  // Takes registry bytes in any pieces and turns every full 280 bytes into
  // an entry whose block lies wholly before the registry.
  const InflateSink take = [&](std::span<const std::uint8_t> piece) {
    if (piece.size() > total - done) return false;
    done += piece.size();
    while (!piece.empty()) {
      const std::size_t n = std::min(piece.size(), kArchiveEntrySize - filled);
      std::memcpy(record + filled, piece.data(), n);
      filled += n;
      piece = piece.subspan(n);
      if (filled == kArchiveEntrySize) {
        TArchiveEntry entry = DecodeEntry(record);
        if (std::uint64_t{entry.data_offset} + entry.stored_size > registry_offset) return false;
        AddEntry(std::move(entry));
        filled = 0;
      }
    }
    return true;
  };
  stream.Seek(registry_offset);
  bool ok = false;
  if (trailer_.registry_compressed == 0) {
    ok = trailer_.registry_size == total;
    Bytes block(kRegistryBlock);
    for (std::uint64_t left = total; ok && left > 0;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      stream.ReadBuffer(block.data(), n);
      left -= n;
      ok = take(std::span<const std::uint8_t>(block.data(), n));
    }
  } else if (whole && total <= kWholeRegistryLimit && trailer_.registry_size <= kWholeRegistryLimit &&
             total <= std::uint64_t{trailer_.registry_size} * kMaxInflateRatio) {
    // A registry of a usual size is read and inflated in one call, which
    // spares a call into the inflater and a copy for every block.
    Progress("Extracting archive registry", 0, total);
    Bytes stored(trailer_.registry_size);
    Bytes records(static_cast<std::size_t>(total));
    ok = stream.Read(stored.data(), stored.size()) == stored.size() && InflateWhole(stored, records);
    if (ok && trailer_.count >= kParallelDecodeCount) {
      // The records of a large book are decoded on all cores and then
      // registered in order.
      const std::size_t count = trailer_.count;
      std::vector<TArchiveEntry> decoded(count);
      std::atomic<bool> outside{false};
      constexpr std::size_t kRun = 1024;
      ParallelFor((count + kRun - 1) / kRun, UsableCores(), [&](std::size_t run) {
        for (std::size_t i = run * kRun; i < std::min(count, (run + 1) * kRun); ++i) {
          decoded[i] = DecodeEntry(records.data() + i * kArchiveEntrySize);
          if (std::uint64_t{decoded[i].data_offset} + decoded[i].stored_size > registry_offset) outside = true;
        }
      });
      ok = !outside;
      if (ok) {
        entries_ = std::move(decoded);
        done = total;
      }
    } else if (ok) {
      ok = take(records);
    }
    Progress("Extracting archive registry", done, total);
  } else if (total <= std::uint64_t{trailer_.registry_size} * kMaxInflateRatio) {
    ok = InflateExact(stream, trailer_.registry_size, kRegistryBlock, kRegistryBlock,
                      [&](std::span<const std::uint8_t> piece) {
                        const bool taken = take(piece);
                        Progress("Extracting archive registry", done, total);
                        return taken;
                      });
  }
  if (!ok || done != total) Raise(msg::kUnableToReadStream);
}

void TLumZip::AddStream(Stream& source, std::string_view name) {
  RequireStream();
  const std::string prefix = FormatMessage(msg::kUnableToAddMember, name) + ": ";
  const std::uint64_t size = source.Size();
  if (size > kMaxArchivePosition) throw Error(prefix + "it is larger than 4 GiB");
  if (stream_->Size() > kMaxArchivePosition) throw Error(prefix + "the archive would reach past 4 GiB");
  const std::string updating = FormatMessage("Updating %s", name);
  const PackProgress progress = [&](std::uint64_t done, std::uint64_t total) { Progress(updating, done, total); };
  TPackedMember packed;
  try {
    packed = PackStream(source, level_, &progress, threads_);
  } catch (const PackError& e) {
    throw Error(prefix + e.reason());
  } catch (const std::bad_alloc&) {
    throw Error(prefix + "out of memory");
  }
  AppendMember(packed, source, name);
}

TPackedMember TLumZip::PackMember(Stream& source, TFileCompressionLevel level, unsigned threads) {
  return PackStream(source, level, nullptr, threads);
}

TPackedMember TLumZip::PackMember(std::span<const std::uint8_t> content, TFileCompressionLevel level,
                                  unsigned threads) {
  return PackSpan(content, level, nullptr, threads);
}

TPackedMember TLumZip::PackMemberInPlace(Bytes& buffer, std::size_t at, TFileCompressionLevel level) {
  const std::size_t size = buffer.size() - at;
  const int zlib_level = ZlibLevel(level);
  if (level == TFileCompressionLevel::fcNone || size == 0 || size > kPiecedDeflateThreshold) {
    TPackedMember packed = PackSpan(std::span<const std::uint8_t>(buffer).subspan(at), level, nullptr, 1);
    if (!packed.stored_raw) {
      buffer.resize(at);
      buffer.insert(buffer.end(), packed.block.begin(), packed.block.end());
      Bytes().swap(packed.block);
    }
    return packed;
  }
  // The stream is made after the content and then moved over it: it is
  // shorter, or the content stays.
  TPackedMember packed;
  packed.size = static_cast<std::uint32_t>(size);
  packed.crc = Crc32(std::span<const std::uint8_t>(buffer).subspan(at));
  buffer.resize(at + size + DeflateWholeBound(zlib_level, size));
  const std::span<std::uint8_t> all(buffer);
  const std::size_t n = DeflateWholeInto(all.subspan(at, size), zlib_level, size, all.subspan(at + size));
  if (n == 0) {
    buffer.resize(at + size);
    return packed;
  }
  std::memcpy(buffer.data() + at, buffer.data() + at + size, n);
  buffer.resize(at + n);
  packed.stored_raw = false;
  packed.level = static_cast<std::uint8_t>(level);
  return packed;
}

namespace {
// "Unable to add NAME to the archive: REASON", made only when raised.
[[noreturn]] void RaiseCannotAdd(std::string_view name, std::string_view reason) {
  throw Error(FormatMessage(msg::kUnableToAddMember, name) + ": " + std::string(reason));
}
}  // namespace

void TLumZip::AppendMember(const TPackedMember& packed, Stream& source, std::string_view name) {
  if (!packed.stored_raw) return AppendStored(packed, packed.block, name);
  if (const auto* memory = dynamic_cast<const MemoryStream*>(&source)) return AppendStored(packed, memory->Data(), name);
  BeginMember(name);
  if (packed.size > kMaxArchivePosition - member_offset_) RaiseCannotAdd(name, "the archive would reach past 4 GiB");
  if (source.Size() != packed.size) RaiseCannotAdd(name, "its content changed after packing");
  if (packed.size > 0) {
    source.Seek(0);
    stream_->CopyFrom(source, packed.size);
  }
  EndMember(packed, packed.size, name);
}

void TLumZip::AppendStored(const TPackedMember& packed, std::span<const std::uint8_t> stored, std::string_view name) {
  BeginMember(name);
  if (stored.size() > kMaxArchivePosition - member_offset_) RaiseCannotAdd(name, "the archive would reach past 4 GiB");
  if (packed.stored_raw && stored.size() != packed.size) RaiseCannotAdd(name, "its content changed after packing");
  stream_->WriteBuffer(stored.data(), stored.size());
  EndMember(packed, stored.size(), name);
}

void TLumZip::BeginMember(std::string_view name) {
  RequireStream();
  const std::uint64_t offset = stream_->Size();
  if (offset > kMaxArchivePosition) RaiseCannotAdd(name, "the archive would reach past 4 GiB");
  if (entries_.size() >= static_cast<std::size_t>(INT_MAX)) RaiseCannotAdd(name, "the archive holds too many members");
  member_offset_ = offset;
  stream_->Seek(offset);
}

void TLumZip::EndMember(const TPackedMember& packed, std::uint64_t stored_size, std::string_view name) {
  RequireStream();
  const std::uint64_t offset = member_offset_;
  if (stored_size > kMaxArchivePosition - offset) RaiseCannotAdd(name, "the archive would reach past 4 GiB");
  TArchiveEntry entry;
  entry.name = CutName(name);
  entry.data_offset = static_cast<std::uint32_t>(offset);
  entry.size = packed.size;
  entry.stored_size = static_cast<std::uint32_t>(stored_size);
  entry.stored_raw = packed.stored_raw;
  entry.level = packed.stored_raw ? 0 : packed.level;
  entry.crc = packed.crc;
  entry.mark = kArchiveEntryMark;
  AddEntry(std::move(entry));
  trailer_.registry_offset = static_cast<std::uint32_t>(offset + stored_size);
  trailer_.count = static_cast<std::uint32_t>(entries_.size());
}

bool TLumZip::FlushArchive() {
  RequireStream();
  Stream& stream = *stream_;
  const std::uint64_t registry_offset = stream.Size();
  if (registry_offset > kMaxArchivePosition) {
    throw Error(std::string(msg::kUnableToFinishArchive) + ": the archive would reach past 4 GiB");
  }
  constexpr std::string_view kWriting = "Writing archive registry";
  Progress(kWriting, 0, 1);
  stream.Seek(registry_offset);
  const std::size_t registry_size = WriteRegistry(stream, entries_, ZlibLevel(level_), threads_);
  Progress(kWriting, 1, 1);

  trailer_.registry_offset = static_cast<std::uint32_t>(registry_offset);
  trailer_.registry_size = static_cast<std::uint32_t>(registry_size);
  trailer_.registry_compressed = 1;
  trailer_.count = static_cast<std::uint32_t>(entries_.size());
  trailer_.format = kArchiveFormat;
  std::copy(kArchiveSignature.begin(), kArchiveSignature.end(), trailer_.signature.begin());
  trailer_.crc = StreamCRC(stream, 0);
  std::uint8_t raw[kArchiveTrailerSize];
  EncodeTrailer(trailer_, raw);
  stream.SeekToEnd();
  stream.WriteBuffer(raw, sizeof raw);
  if (OnWritten) OnWritten(*this);

  // Reading the finished archive back proves it readable: trailer and
  // registry come from the stream again. The bytes before the trailer were
  // just summed for it, so they are not summed a second time.
  // The registry is read back block by block: the records of a large book
  // are megabytes, and this archive's records were just in memory.
  const std::uint32_t crc = trailer_.crc;
  ResetArchive();
  stream.Seek(0);
  return OpenArchive(crc, false);
}

bool TLumZip::ExtractStream(Stream& dest, int index) {
  RequireStream();
  dest.Clear();
  TArchiveEntry entry;
  GetFileInfo(index, entry);
  Stream& stream = *stream_;

  // A block that cannot be this member's content: hand over the stored
  // bytes as they are and report the member as corrupt.
  const auto corrupt = [&]() {
    dest.Clear();
    stream.Seek(entry.data_offset);
    if (entry.stored_size > 0) dest.CopyFrom(stream, entry.stored_size);
    if (OnCorrupt) OnCorrupt(*this);
    Raise(msg::kFileIsCorrupt);
  };

  std::uint32_t crc = 0;
  stream.Seek(entry.data_offset);
  if (entry.stored_raw) {
    if (entry.size != entry.stored_size) corrupt();
    Bytes buffer(std::min<std::size_t>(entry.stored_size, kCopyBlock));
    for (std::uint64_t left = entry.stored_size; left > 0;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      stream.ReadBuffer(buffer.data(), n);
      dest.WriteBuffer(buffer.data(), n);
      crc = Crc32Update(crc, buffer.data(), n);
      left -= n;
    }
  } else {
    const std::string extracting = FormatMessage("Extracting %s", entry.name);
    Progress(extracting, 0, entry.size);
    std::uint64_t produced = 0;
    const bool ok = InflateExact(stream, entry.stored_size, kCopyBlock, kCopyBlock,
                                 [&](std::span<const std::uint8_t> piece) {
                                   if (piece.size() > entry.size - produced) return false;
                                   dest.WriteBuffer(piece.data(), piece.size());
                                   crc = Crc32Update(crc, piece.data(), piece.size());
                                   produced += piece.size();
                                   Progress(extracting, produced, entry.size);
                                   return true;
                                 });
    if (!ok || produced != entry.size) corrupt();
  }
  if (crc != entry.crc) Raise(msg::kFailedCrcCheck, index);
  return true;
}

void TLumZip::ExtractStreamByName(Stream& dest, std::string_view name) {
  RequireStream();
  try {
    const int index = IndexOfName(name);
    if (index < 0) {
      dest.Clear();
    } else {
      ExtractStream(dest, index);
    }
  } catch (const std::exception&) {
    try {
      dest.Clear();
    } catch (const std::exception&) {
      // The destination cannot even be emptied; there is nothing left to do.
    }
  }
  Clear();
}

void TLumZip::ExtractStoredBlock(Stream& dest, int index) {
  RequireStream();
  dest.Clear();
  TArchiveEntry entry;
  GetFileInfo(index, entry);
  stream_->Seek(entry.data_offset);
  if (entry.stored_size > 0) dest.CopyFrom(*stream_, entry.stored_size);
}

}  // namespace bookloom
