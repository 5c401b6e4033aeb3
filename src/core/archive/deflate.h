#pragma once
// The deflate engines behind the archive container. A member up to
// kPiecedDeflateThreshold bytes is deflated whole, in one call over the
// content in memory: by libdeflate, or by zlib in a build without it (the
// Windows runtime's, which only reads). A larger member is cut into pieces of
// kDeflatePieceSize bytes, each deflated by zlib with the 32 KiB before it as
// its dictionary and ended with a sync flush (the last one finishes the
// stream), so the pieces may be deflated on any threads and joined into one
// zlib stream whose bytes depend only on the content and the level.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/platform/stream.h"

namespace bookloom {

inline constexpr std::size_t kDeflatePieceSize = std::size_t{128} << 10;
inline constexpr std::size_t kDeflateDictionarySize = std::size_t{32} << 10;
// Pages up to 1 MiB get libdeflate's smaller, faster output on one core
// each; larger ones spread over the cores.
inline constexpr std::uint64_t kPiecedDeflateThreshold = std::uint64_t{1} << 20;
// Records of a large book (the archive's registry, the contents record) are
// deflated in pieces from a lower size: each is one member that everything
// else waits for, so it is spread over the cores instead of keeping one busy
// while the others idle.
inline constexpr std::uint64_t kPiecedRecordThreshold = std::uint64_t{256} << 10;
// Records are cut into smaller pieces than members: they are deflated while
// the pages keep the other cores busy, and a record of a few hundred
// kilobytes should still spread over many of them.
inline constexpr std::size_t kRecordPieceSize = std::size_t{32} << 10;

// The number of pieces content of size bytes is deflated in (0 for none).
inline std::uint64_t DeflatePieceCount(std::uint64_t size) {
  return (size + kDeflatePieceSize - 1) / kDeflatePieceSize;
}

// A zlib level as the engines take it: -1 (the default) is 6, the rest
// clamped to 0..9.
inline int ClampedZlibLevel(int level) { return level < 0 ? 6 : level > 9 ? 9 : level; }

// The zlib stream of content at zlib level (1..9, -1 for the default),
// deflated whole in one call. libdeflate deflates at the fastest of its
// levels whose output is no larger than zlib's at that level on real manuals
// and generated pages, so that a book never grows by the change of engine:
// the same number, except zlib's default (6), for which libdeflate's 6 gives
// larger output, so it takes 7 (bookloom_engine_bench compares them).
// Returns false, leaving out empty, when the stream would not be shorter
// than limit bytes.
bool DeflateWhole(std::span<const std::uint8_t> content, int level, std::size_t limit, Bytes& out);

// The room DeflateWholeInto needs for content of size bytes at zlib level.
std::size_t DeflateWholeBound(int level, std::size_t size);
// DeflateWhole into room, which holds at least DeflateWholeBound bytes: the
// length of the stream, or 0 when it would not be shorter than limit bytes.
// For a caller that keeps the stream in a buffer of its own.
std::size_t DeflateWholeInto(std::span<const std::uint8_t> content, int level, std::size_t limit,
                             std::span<std::uint8_t> room);

// Frees the calling thread's deflate state (compressors and scratch room),
// which it otherwise keeps for the members it deflates next: a thread that
// deflated many members and is done for a while calls it, so that the state
// of every level and the room of its largest member do not stay with it.
void ReleaseDeflateState();

// Inflates the zlib stream stored into content, which is as long as the
// content must be. False unless the stream is sound, ends exactly at the end
// of stored and gives exactly content.size() bytes.
bool InflateWhole(std::span<const std::uint8_t> stored, std::span<std::uint8_t> content);

// One piece of a member deflated as raw deflate data.
struct DeflatedPiece {
  Bytes data;              // raw deflate, ending on a byte boundary
  std::uint32_t size = 0;  // bytes of content
  std::uint32_t crc = 0;   // CRC-32 of the content
  std::uint32_t adler = 1; // Adler-32 of the content
};

// Deflates piece at zlib level (0..9) as if it followed dictionary (the at
// most 32 KiB of content before it, empty for the first piece). Unless last,
// the data ends in a sync flush so that the next piece can follow it.
DeflatedPiece DeflatePiece(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> piece, bool last,
                           int level);

// Joins deflated pieces, in order, into one zlib stream: the header before the
// first, the Adler-32 of the whole content after the last. Keeps count of the
// stream's length and of the content's checksums.
class ZlibStreamJoiner {
 public:
  explicit ZlibStreamJoiner(int level);
  // The 2-byte zlib header for the level.
  std::span<const std::uint8_t> Header() const { return header_; }
  // Takes the checksums and length of one piece.
  void Add(const DeflatedPiece& piece);
  // The 4-byte Adler-32 that ends the stream.
  std::array<std::uint8_t, 4> Trailer() const;
  std::uint32_t Crc() const { return crc_; }
  std::uint64_t ContentSize() const { return content_size_; }

 private:
  std::array<std::uint8_t, 2> header_{};
  std::uint32_t crc_ = 0;
  std::uint32_t adler_ = 1;
  std::uint64_t content_size_ = 0;
};

// The whole zlib stream of content deflated in pieces on up to threads
// threads; the same bytes whatever the number. crc receives the content's
// CRC-32.
// piece_size is kDeflatePieceSize for members, kRecordPieceSize for records.
Bytes DeflateInPieces(std::span<const std::uint8_t> content, int level, unsigned threads, std::uint32_t& crc,
                      std::size_t piece_size = kDeflatePieceSize);

}  // namespace bookloom
