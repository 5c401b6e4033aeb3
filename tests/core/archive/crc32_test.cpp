#include "core/archive/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string_view>
#include <vector>

namespace bookloom {
namespace {

std::uint32_t ZlibCrc(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

TEST(Crc32, KnownValues) {
  struct Case {
    std::string_view text;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.text.data());
    EXPECT_EQ(Crc32Update(0, p, c.text.size()), c.crc) << c.text;
  }
}

// Every length around the 16-byte stride at every start alignment, so the
// sliced loop, the byte tail and unaligned loads all meet zlib's result.
TEST(Crc32, MatchesZlibOverLengthsAndAlignments) {
  const auto data = RandomBytes(4096 + 64, 1);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t length = 0; length <= 300; ++length) {
      ASSERT_EQ(Crc32Update(0, data.data() + offset, length), ZlibCrc(data.data() + offset, length))
          << "offset " << offset << " length " << length;
    }
  }
  for (std::size_t length : {1023u, 1024u, 4095u, 4096u, 4096u + 63u}) {
    EXPECT_EQ(Crc32Update(0, data.data() + 1, length - 1), ZlibCrc(data.data() + 1, length - 1));
  }
}

TEST(Crc32, MatchesZlibOnLargeRandomAndConstantData) {
  for (unsigned seed = 2; seed < 6; ++seed) {
    const auto data = RandomBytes(1 << 20, seed);
    EXPECT_EQ(Crc32(data), ZlibCrc(data.data(), data.size())) << "seed " << seed;
  }
  for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    const std::vector<std::uint8_t> data(100000, fill);
    EXPECT_EQ(Crc32(data), ZlibCrc(data.data(), data.size()));
  }
}

// Continuing a checksum piece by piece gives the checksum of the whole.
TEST(Crc32, ContinuesAcrossPieces) {
  const auto data = RandomBytes(100000, 7);
  const std::uint32_t whole = Crc32(data);
  std::mt19937 rng(8);
  for (int round = 0; round < 20; ++round) {
    std::uint32_t crc = 0;
    std::size_t at = 0;
    while (at < data.size()) {
      const std::size_t n = std::min<std::size_t>(data.size() - at, rng() % 5000);
      crc = Crc32Update(crc, data.data() + at, n);
      at += n;
    }
    ASSERT_EQ(crc, whole) << "round " << round;
  }
}

// Checksums of parts summed apart join into the checksum of the whole,
// including empty parts at either end.
TEST(Crc32, CombinesChecksumsOfParts) {
  const auto data = RandomBytes(70000, 9);
  const std::uint32_t whole = Crc32(data);
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{69999}, data.size()}) {
    const std::uint32_t a = Crc32Update(0, data.data(), cut);
    const std::uint32_t b = Crc32Update(0, data.data() + cut, data.size() - cut);
    EXPECT_EQ(Crc32Combine(a, b, data.size() - cut), whole) << "cut " << cut;
  }
}

// Parts longer than zlib's length type holds on 32-bit systems join as
// they do on this one, where it is 64 bits wide.
TEST(Crc32, CombinesAcrossPartsOfMoreThanAGigabyte) {
  static_assert(sizeof(z_off_t) >= 8);
  for (const std::uint64_t size : {(std::uint64_t{1} << 30) + 1, std::uint64_t{3} << 30, (std::uint64_t{5} << 30) + 12345}) {
    EXPECT_EQ(Crc32Combine(0x12345678u, 0x9ABCDEF0u, size),
              static_cast<std::uint32_t>(crc32_combine(0x12345678u, 0x9ABCDEF0u, static_cast<z_off_t>(size))))
        << size;
  }
}

}  // namespace
}  // namespace bookloom
