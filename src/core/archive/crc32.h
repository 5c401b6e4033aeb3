#pragma once
// CRC-32 of the archive container: reflected polynomial 0xEDB88320, initial
// value 0xFFFFFFFF, final complement (the checksum zlib and PKZIP use).
// Computed by libdeflate, which folds with carry-less multiplication where
// the CPU has it (by zlib in a build without libdeflate); safe to call from
// any thread.
#include <cstddef>
#include <cstdint>
#include <span>

namespace bookloom {

// Continues a checksum over size more bytes. crc is the value returned for the
// bytes before (0 for none), so Crc32Update(Crc32Update(0, a), b) equals the
// checksum of a followed by b.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// Checksum of one block of bytes; 0 for an empty block.
inline std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  return Crc32Update(0, bytes.data(), bytes.size());
}

// The checksum of a followed by b, from the checksum of a, that of b and the
// length of b.
std::uint32_t Crc32Combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b);

}  // namespace bookloom
