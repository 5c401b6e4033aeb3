#include "core/archive/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace bookloom {

std::uint32_t Crc32Combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b) {
  // Joining shifts crc_a over size_b zero bytes and adds crc_b; the shift is
  // made in steps that fit zlib's length type, 32 bits wide on some systems.
  constexpr std::uint64_t kStep = std::uint64_t{1} << 30;
  std::uint32_t crc = crc_a;
  for (; size_b > kStep; size_b -= kStep)
    crc = static_cast<std::uint32_t>(crc32_combine(crc, 0, static_cast<z_off_t>(kStep)));
  return static_cast<std::uint32_t>(crc32_combine(crc, crc_b, static_cast<z_off_t>(size_b)));
}

}  // namespace bookloom
