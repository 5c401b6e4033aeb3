// The one-call deflate, inflate and CRC-32 by zlib, for a build without
// libdeflate (the Windows runtime's). The streams are of the same format;
// the CRC is the same function.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <new>

#include "core/archive/crc32.h"
#include "core/archive/deflate.h"
#include "core/archive/deflate_engine.h"

namespace bookloom {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

std::size_t DeflateWholeBound(int, std::size_t size) {
  // compressBound covers deflateInit's window and memory at every level.
  return static_cast<std::size_t>(compressBound(static_cast<uLong>(std::min<std::size_t>(size, ULONG_MAX))));
}

std::size_t DeflateWholeInto(std::span<const std::uint8_t> content, int level, std::size_t limit,
                             std::span<std::uint8_t> room) {
  if (content.size() > std::numeric_limits<uInt>::max() || room.size() > std::numeric_limits<uInt>::max()) return 0;
  z_stream z{};
  if (deflateInit(&z, std::max(1, ClampedZlibLevel(level))) != Z_OK) throw std::bad_alloc();
  z.next_in = content.data();
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = room.data();
  z.avail_out = static_cast<uInt>(room.size());
  const int rc = deflate(&z, Z_FINISH);
  const std::size_t n = room.size() - z.avail_out;
  deflateEnd(&z);
  return rc != Z_STREAM_END || n >= limit ? 0 : n;
}

// zlib's streams are made for each member and ended with it.
void deflate_engine::ReleaseThreadState() {}

bool InflateWhole(std::span<const std::uint8_t> stored, std::span<std::uint8_t> content) {
  if (stored.size() > std::numeric_limits<uInt>::max() || content.size() > std::numeric_limits<uInt>::max())
    return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  z.next_in = stored.data();
  z.avail_in = static_cast<uInt>(stored.size());
  // zlib wants somewhere to write also when nothing is to be written.
  std::uint8_t none = 0;
  z.next_out = content.empty() ? &none : content.data();
  z.avail_out = static_cast<uInt>(content.size());
  const int rc = inflate(&z, Z_FINISH);
  const bool sound = rc == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
  inflateEnd(&z);
  return sound;
}

}  // namespace bookloom
