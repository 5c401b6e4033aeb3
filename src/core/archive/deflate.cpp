#include "core/archive/deflate.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/archive/crc32.h"
#include "core/archive/deflate_engine.h"
#include "core/platform/parallel.h"
#include "core/platform/per_thread.h"

namespace bookloom {

namespace {

constexpr int kMaxLevel = 9;

// What a thread keeps from one member to the next: zlib raw deflate streams,
// one per level, reset for every piece, and the room the last results were
// made in. The room is the thread's own and kept: results are copied out at
// their length, so no large block changes hands between threads.
struct ThreadState {
  std::array<std::unique_ptr<z_stream>, kMaxLevel + 1> piece_streams;
  Bytes piece_room;
  Bytes whole_room;
  ~ThreadState() { Release(); }
  void Release() {
    for (auto& z : piece_streams) {
      if (z) deflateEnd(z.get());
      z.reset();
    }
    Bytes().swap(piece_room);
    Bytes().swap(whole_room);
  }
};
// Kept in a system slot rather than thread_local (see per_thread.h).
ThreadState& State() {
  static PerThread<ThreadState> states;
  return states.Get();
}

z_stream& PieceStream(int level) {
  std::unique_ptr<z_stream>& z = State().piece_streams[static_cast<std::size_t>(level)];
  if (!z) {
    auto fresh = std::make_unique<z_stream>();
    if (deflateInit2(fresh.get(), level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    z = std::move(fresh);
  } else if (deflateReset(z.get()) != Z_OK) {
    throw std::bad_alloc();
  }
  return *z;
}

}  // namespace

DeflatedPiece DeflatePiece(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> piece, bool last,
                           int level) {
  DeflatedPiece out;
  out.size = static_cast<std::uint32_t>(piece.size());
  out.crc = Crc32(piece);
  out.adler = static_cast<std::uint32_t>(adler32(1, piece.data(), static_cast<uInt>(piece.size())));
  z_stream& z = PieceStream(ClampedZlibLevel(level));
  if (dictionary.size() > kDeflateDictionarySize) dictionary = dictionary.last(kDeflateDictionarySize);
  if (!dictionary.empty() &&
      deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
    throw std::bad_alloc();
  }
  // Room for the whole result and the flush marker in one call.
  Bytes& room = State().piece_room;
  room.resize(std::max<std::size_t>(room.size(), deflateBound(&z, static_cast<uLong>(piece.size())) + 16));
  z.next_in = piece.data();
  z.avail_in = static_cast<uInt>(piece.size());
  std::size_t produced = 0;
  for (;;) {
    z.next_out = room.data() + produced;
    z.avail_out = static_cast<uInt>(room.size() - produced);
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    produced = room.size() - z.avail_out;
    if (last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0)) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();
    room.resize(room.size() * 2);
  }
  out.data.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(produced));
  return out;
}

bool DeflateWhole(std::span<const std::uint8_t> content, int level, std::size_t limit, Bytes& out) {
  Bytes& room = State().whole_room;
  room.resize(std::max(room.size(), DeflateWholeBound(level, content.size())));
  const std::size_t n = DeflateWholeInto(content, level, limit, room);
  if (n == 0) {
    Bytes().swap(out);
    return false;
  }
  out.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(n));
  return true;
}

void ReleaseDeflateState() {
  State().Release();
  deflate_engine::ReleaseThreadState();
}

ZlibStreamJoiner::ZlibStreamJoiner(int level) {
  // CMF: deflate with a 32 KiB window; FLG: the level class zlib writes and
  // the check bits that make the header a multiple of 31.
  const int checked = ClampedZlibLevel(level);
  const unsigned level_class = checked < 2 ? 0 : checked < 6 ? 1 : checked == 6 ? 2 : 3;
  unsigned header = 0x78u << 8 | level_class << 6;
  header += 31 - header % 31;
  header_ = {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

void ZlibStreamJoiner::Add(const DeflatedPiece& piece) {
  crc_ = Crc32Combine(crc_, piece.crc, piece.size);
  adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.size)));
  content_size_ += piece.size;
}

std::array<std::uint8_t, 4> ZlibStreamJoiner::Trailer() const {
  return {static_cast<std::uint8_t>(adler_ >> 24), static_cast<std::uint8_t>(adler_ >> 16),
          static_cast<std::uint8_t>(adler_ >> 8), static_cast<std::uint8_t>(adler_)};
}

Bytes DeflateInPieces(std::span<const std::uint8_t> content, int level, unsigned threads, std::uint32_t& crc,
                      std::size_t piece_size) {
  const std::size_t count = std::max<std::size_t>(1, (content.size() + piece_size - 1) / piece_size);
  std::vector<DeflatedPiece> pieces(count);
  ParallelFor(count, threads, [&](std::size_t i) {
    const std::size_t at = i * piece_size;
    const std::size_t n = std::min(piece_size, content.size() - at);
    const std::size_t before = std::min(at, kDeflateDictionarySize);
    pieces[i] = DeflatePiece(content.subspan(at - before, before), content.subspan(at, n), i + 1 == count, level);
  });
  ZlibStreamJoiner joiner(level);
  const auto trailer_size = joiner.Trailer().size();
  std::size_t total = joiner.Header().size() + trailer_size;
  for (const DeflatedPiece& p : pieces) total += p.data.size();
  Bytes out(total);
  std::size_t at = joiner.Header().size();
  std::memcpy(out.data(), joiner.Header().data(), at);
  for (DeflatedPiece& p : pieces) {
    joiner.Add(p);
    std::memcpy(out.data() + at, p.data.data(), p.data.size());
    at += p.data.size();
    Bytes().swap(p.data);
  }
  const auto trailer = joiner.Trailer();
  std::memcpy(out.data() + at, trailer.data(), trailer.size());
  crc = joiner.Crc();
  return out;
}

}  // namespace bookloom
