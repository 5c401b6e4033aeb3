#include "core/archive/crc32.h"

#include <libdeflate.h>
#include <zlib.h>

namespace bookloom {

static_assert(sizeof(z_off_t) >= 8, "zlib's lengths must hold the length of an archive");

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  return libdeflate_crc32(crc, data, size);
}

std::uint32_t Crc32Combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b) {
  return static_cast<std::uint32_t>(crc32_combine(crc_a, crc_b, static_cast<z_off_t>(size_b)));
}

}  // namespace bookloom
