#pragma once
// TLumZip: the tool's own archive of named members, each kept deflated (a
// zlib stream) or raw, in a stream the caller owns. Members are appended one
// after the other; finishing the archive appends a deflated registry of
// 280-byte records and a 36-byte trailer. The trailer is always the last 36
// bytes and carries the CRC-32 of every byte before it, so an archive may sit
// behind other data (the reader runtime in a compiled eBook). All positions
// are absolute 32-bit little-endian numbers, so an archive addresses 4 GiB.
//
// Layout of the trailer: CRC, count, format (130), registry size, registry
// offset (4 bytes each), registry-compressed flag (1), "LUMEBOOK" (8), zero (7).
// Layout of a record: name length (1), name (255, zero-padded), mark 0x20 (1),
// zero (3), data offset, size, stored size (4 each), stored raw (1), level
// ordinal (1), zero (2), CRC of the content (4).
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/platform/stream.h"

namespace bookloom {

namespace msg {
// Appending a member failed for a reason of the archive itself; the
// explanation follows after ": ".
inline constexpr std::string_view kUnableToAddMember = "Unable to add %s to the archive";
inline constexpr std::string_view kUnableToFinishArchive = "Unable to finish the archive";
inline constexpr std::string_view kPastFourGiB = "an archive cannot reach past 4 GiB";
}  // namespace msg

inline constexpr std::size_t kArchiveTrailerSize = 36;
inline constexpr std::size_t kArchiveEntrySize = 280;
inline constexpr std::uint32_t kArchiveFormat = 130;
inline constexpr std::string_view kArchiveSignature = "LUMEBOOK";
inline constexpr std::uint8_t kArchiveEntryMark = 0x20;
inline constexpr std::size_t kMaxMemberNameLength = 255;
// The largest position or size a 32-bit field can hold.
inline constexpr std::uint64_t kMaxArchivePosition = 0xFFFFFFFFu;
// A zlib stream (RFC 1950) wraps its raw deflate data in a 2-byte header and
// a 4-byte Adler-32; a deflated member's raw deflate body lies between them.
inline constexpr std::size_t kZlibHeaderSize = 2;
inline constexpr std::size_t kZlibAdlerSize = 4;

// Ordinals 0..3 are stored in the records.
enum class TFileCompressionLevel : std::uint8_t { fcNone = 0, fcFastest = 1, fcDefault = 2, fcMaximum = 3 };

// The zlib level for a compression level: 0, 1, Z_DEFAULT_COMPRESSION, 9.
int ZlibLevel(TFileCompressionLevel level);

// One registry record as held in memory.
struct TArchiveEntry {
  std::string name;  // at most 255 bytes
  std::uint8_t mark = kArchiveEntryMark;
  std::uint32_t data_offset = 0;  // absolute position of the stored block
  std::uint32_t size = 0;         // length of the content
  std::uint32_t stored_size = 0;  // length of the stored block
  bool stored_raw = true;         // the block is the content itself, else a zlib stream
  std::uint8_t level = 0;         // level ordinal of a deflated member, 0 for a raw one
  std::uint32_t crc = 0;          // CRC-32 of the content
};

// The trailer as held in memory; all zero while no finished archive is open.
struct TArchiveTrailer {
  std::uint32_t crc = 0;
  std::uint32_t count = 0;
  std::uint32_t format = 0;
  std::uint32_t registry_size = 0;
  std::uint32_t registry_offset = 0;
  std::uint8_t registry_compressed = 0;
  std::array<char, 8> signature{};
};

// A member's content made ready for appending: its checksum, its size and,
// when deflate made it smaller, the zlib stream to store.
struct TPackedMember {
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  bool stored_raw = true;  // store the content as it is; block stays empty
  std::uint8_t level = 0;  // ordinal of the level used, 0 when raw
  Bytes block;             // the zlib stream when !stored_raw
};

class TLumZip {
 public:
  using TProgressEvent = std::function<void(std::string_view msg, int percentage)>;
  using TNotifyEvent = std::function<void(TLumZip& sender)>;

  // No stream bound, empty registry, level fcDefault.
  TLumZip();
  // Closes the archive when a stream is bound; reports no progress.
  ~TLumZip();
  TLumZip(const TLumZip&) = delete;
  TLumZip& operator=(const TLumZip&) = delete;

  // Binds a stream (nullptr: none) without reading or writing it; the stream
  // stays the caller's.
  void SetArchiveStream(Stream* stream) { stream_ = stream; }
  // The bound stream, nullptr when none is bound.
  Stream* ArchiveStream() const { return stream_; }

  // Threads that may deflate one large member or the registry (pieces of it
  // at once); the bytes written are the same whatever the number. 1 at first.
  unsigned Threads() const { return threads_; }
  void SetThreads(unsigned threads) { threads_ = threads == 0 ? 1 : threads; }

  // The level applied to members added from now on and to the registry.
  TFileCompressionLevel CompressionLevel() const { return level_; }
  // Sets the level for members added from now on and for the registry.
  void SetCompressionLevel(TFileCompressionLevel level) { level_ = level; }

  // Reads and checks trailer and registry of the bound stream. An empty
  // stream opens as an empty archive. Anything damaged, truncated or
  // inconsistent closes the archive and raises "Unable To Read Stream"; read
  // errors while summing the stream pass through. Returns true.
  bool OpenArchive();
  // Forgets the registry and zeroes the trailer copy; the stream stays bound.
  void ResetArchive();
  // ResetArchive, then unbinds the stream.
  void CloseArchive();
  // CloseArchive, handing over the members' names in registry order instead
  // of leaving them to be copied first: a large archive's are megabytes.
  std::vector<std::string> CloseArchiveKeepingNames();
  // Makes room for count members in all, for a caller that knows how many
  // it adds: the registry of a large archive then grows without copies.
  void ReserveMembers(std::size_t count) { entries_.reserve(count); }

  // Number of members ("No archive is currently open" without a stream).
  int GetFileCount() const;
  // Copies record index ("Index out of bounds" outside 0 .. count - 1).
  void GetFileInfo(int index, TArchiveEntry& entry) const;
  // The in-memory trailer copy.
  const TArchiveTrailer& Trailer() const { return trailer_; }
  // Index of the first member named exactly name, else of the first whose
  // name equals it without regard to letter case (UpperName), or -1: of two
  // names that differ only in case each finds its own member, and a name in
  // another case still finds one. The table of names is made on the first
  // call, so that opening a large archive costs no names that nobody looks
  // up.
  int IndexOfName(std::string_view name) const;

  // Appends source's whole content (read from its first byte) as member
  // name, deflated at the current level when that makes it smaller, else raw.
  // Names longer than 255 bytes are cut. Refuses, before writing anything, a
  // member that would reach past 4 GiB.
  void AddStream(Stream& source, std::string_view name);
  // Appends registry and trailer, then opens the archive again from the
  // stream, which proves it readable. Returns true.
  bool FlushArchive();
  // Replaces dest's content with member index, checked against its CRC
  // ("Index out of bounds", "File is corrupt", "File (%d) failed CRC check").
  // dest is left positioned at its end. Returns true.
  bool ExtractStream(Stream& dest, int index);
  // ExtractStream for the first member named name; raises only when no
  // stream is bound and leaves dest empty on any other failure.
  void ExtractStreamByName(Stream& dest, std::string_view name);
  // Replaces dest's content with the stored block of member index as it lies
  // in the archive (a zlib stream unless stored raw), unchecked.
  void ExtractStoredBlock(Stream& dest, int index);

  // Deflates source's whole content (from its first byte) at level and sums
  // it. Keeps the zlib stream only when it is smaller than the content.
  // Touches no archive state: safe to run for many members on many threads,
  // each with its own source. Refuses content of more than 4 GiB. Content
  // larger than kPiecedDeflateThreshold held in memory is deflated on up to
  // threads threads; the bytes do not depend on the number.
  static TPackedMember PackMember(Stream& source, TFileCompressionLevel level, unsigned threads = 1);
  // PackMember over bytes held in memory.
  static TPackedMember PackMember(std::span<const std::uint8_t> content, TFileCompressionLevel level,
                                  unsigned threads = 1);
  // PackMember over the content that buffer holds from offset at to its
  // end, which it replaces with what is to be stored: the zlib stream when
  // deflate makes it smaller, else the content as it is (block stays empty).
  // The buffer grows by the deflater's room while it works, so a caller that
  // reserves it beforehand (DeflateWholeBound) packs without allocating.
  static TPackedMember PackMemberInPlace(Bytes& buffer, std::size_t at, TFileCompressionLevel level);
  // Appends a packed member as name. source is the content that was packed;
  // it is read (from its first byte) only when the member is stored raw.
  // AddStream is PackMember followed by AppendMember, so members packed
  // beforehand and appended in order give the same bytes.
  void AppendMember(const TPackedMember& packed, Stream& source, std::string_view name);
  // Appends a packed member whose stored bytes (its zlib stream, or its
  // content when stored raw) are held elsewhere; packed.block is unused.
  void AppendStored(const TPackedMember& packed, std::span<const std::uint8_t> stored, std::string_view name);

  // Appends a member whose stored block the caller writes to the archive
  // stream itself, as it is made. BeginMember checks that a member may still
  // be added and positions the stream at the end, where the block starts;
  // the caller writes the block there (and may overwrite it, say with the
  // raw content) and then calls EndMember with the member's description
  // (packed.block unused) and the length of the block. EndMember refuses a
  // block that reaches past 4 GiB.
  void BeginMember(std::string_view name);
  void EndMember(const TPackedMember& packed, std::uint64_t stored_size, std::string_view name);

  // CRC-32 of stream from position 0 to its size less leave_off bytes (0 when
  // it holds no more than that); the stream's position is restored. A large
  // stream that reads at offsets is summed on all cores.
  static std::uint32_t StreamCRC(Stream& stream, std::uint64_t leave_off);

  // Fired at the end of a successful OpenArchive; a throwing handler makes
  // the open fail.
  TNotifyEvent OnArchiveOpened;
  // Message and percentage 0..100 while members are deflated or extracted
  // and the registry is read or written; "Clear" with 0 when done.
  TProgressEvent OnProgress;
  // Fired just before "File is corrupt" is raised.
  TNotifyEvent OnCorrupt;
  // Fired by FlushArchive once registry and trailer are written, before the
  // archive is read back; the archive is complete on its stream then.
  TNotifyEvent OnWritten;

 private:
  // OpenArchive with the CRC of the bytes before the trailer already known;
  // whole_registry false reads even a registry of a usual size block by
  // block, which holds less of it in memory at once.
  bool OpenArchive(std::optional<std::uint32_t> known_crc, bool whole_registry);
  void RequireStream() const;
  void ReadRegistry(bool whole);
  void AddEntry(TArchiveEntry entry);
  // Puts name into the table of names under names_mutex_.
  void RegisterName(const std::string& name, int index) const;
  void Progress(std::string_view msg, std::uint64_t done, std::uint64_t total);
  void Clear() { Progress("Clear", 0, 1); }

  Stream* stream_ = nullptr;
  TFileCompressionLevel level_ = TFileCompressionLevel::fcDefault;
  std::vector<TArchiveEntry> entries_;
  // Upper-cased name -> first index, made by the first IndexOfName and kept
  // up to date from then on.
  mutable std::mutex names_mutex_;
  mutable bool names_made_ = false;
  mutable std::unordered_map<std::string, int> first_by_name_;
  mutable bool case_twins_ = false;  // two names differ only in letter case
  TArchiveTrailer trailer_;
  bool destroying_ = false;
  unsigned threads_ = 1;
  std::uint64_t member_offset_ = 0;  // where the block of BeginMember starts
};

}  // namespace bookloom
