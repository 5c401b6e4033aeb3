// The one-call deflate, inflate and CRC-32 by libdeflate.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <new>

#include "core/archive/crc32.h"
#include "core/archive/deflate.h"
#include "core/archive/deflate_engine.h"
#include "core/platform/per_thread.h"

namespace bookloom {

namespace {

// libdeflate compressors are large to set up; each thread keeps one per
// level until it releases them.
struct Compressors {
  std::array<libdeflate_compressor*, 13> by_level{};
  ~Compressors() { Release(); }
  void Release() {
    for (libdeflate_compressor*& c : by_level) {
      libdeflate_free_compressor(c);
      c = nullptr;
    }
  }
};
// Kept in a system slot rather than thread_local (see per_thread.h).
Compressors& ThreadCompressors() {
  static PerThread<Compressors> compressors;
  return compressors.Get();
}

libdeflate_compressor* WholeCompressor(int level) {
  libdeflate_compressor*& c = ThreadCompressors().by_level[static_cast<std::size_t>(level)];
  if (c == nullptr) c = libdeflate_alloc_compressor(level);
  if (c == nullptr) throw std::bad_alloc();
  return c;
}

// libdeflate's level for a zlib level (see DeflateWhole).
int LibdeflateLevel(int zlib_level) {
  const int level = std::max(1, ClampedZlibLevel(zlib_level));
  return level == 6 ? 7 : level;
}

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  return libdeflate_crc32(crc, data, size);
}

std::size_t DeflateWholeBound(int level, std::size_t size) {
  return libdeflate_zlib_compress_bound(WholeCompressor(LibdeflateLevel(level)), size);
}

std::size_t DeflateWholeInto(std::span<const std::uint8_t> content, int level, std::size_t limit,
                             std::span<std::uint8_t> room) {
  // libdeflate gives up on a buffer with less slack than it writes ahead,
  // so it gets room for any result and the limit is checked afterwards.
  libdeflate_compressor* c = WholeCompressor(LibdeflateLevel(level));
  const std::size_t n = libdeflate_zlib_compress(c, content.data(), content.size(), room.data(), room.size());
  return n >= limit ? 0 : n;
}

void deflate_engine::ReleaseThreadState() { ThreadCompressors().Release(); }

bool InflateWhole(std::span<const std::uint8_t> stored, std::span<std::uint8_t> content) {
  struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
  };
  static PerThread<Decompressor> decompressors;
  const Decompressor& decompressor = decompressors.Get();
  if (decompressor.d == nullptr) throw std::bad_alloc();
  std::size_t used = 0;
  std::size_t produced = 0;
  return libdeflate_zlib_decompress_ex(decompressor.d, stored.data(), stored.size(), content.data(), content.size(),
                                       &used, &produced) == LIBDEFLATE_SUCCESS &&
         used == stored.size() && produced == content.size();
}

}  // namespace bookloom
