#include "core/archive/crc32.h"

#include <array>

namespace bookloom {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::size_t kSlices = 16;

using CrcTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// tables[0][n] is the checksum step for the byte n; tables[k][n] is that of n
// followed by k zero bytes, which lets one step fold 16 bytes at once.
constexpr CrcTables MakeTables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? (c >> 1) ^ kPolynomial : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < kSlices; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t prev = tables[k - 1][n];
      tables[k][n] = (prev >> 8) ^ tables[0][prev & 0xFFu];
    }
  }
  return tables;
}

constexpr CrcTables kTables = MakeTables();

// Little-endian load written byte by byte; compilers turn it into one load.
inline std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint32_t Fold(std::uint32_t word, std::size_t slice) {
  return kTables[slice + 3][word & 0xFFu] ^ kTables[slice + 2][(word >> 8) & 0xFFu] ^
         kTables[slice + 1][(word >> 16) & 0xFFu] ^ kTables[slice][word >> 24];
}

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = ~crc;
  while (size >= kSlices) {
    c = Fold(c ^ Load32(p), 12) ^ Fold(Load32(p + 4), 8) ^ Fold(Load32(p + 8), 4) ^ Fold(Load32(p + 12), 0);
    p += kSlices;
    size -= kSlices;
  }
  while (size-- > 0) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFFu];
  return ~c;
}

}  // namespace bookloom
