#pragma once
// What the reader's build-time table generators share: little-endian
// numbers, and the file they write, "u32 inflated size, zlib stream", which
// the runtime embeds and inflates on first use (reader/packed_tables.h).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace bookloom::reader::tools {

inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// Deflates raw and writes it to path; on failure prints why, prefixed with
// tool, and returns 1 (else 0), to be returned from main.
inline int WritePackedBlob(const char* tool, const char* path, const std::vector<std::uint8_t>& raw) {
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    std::fprintf(stderr, "%s: deflate failed\n", tool);
    return 1;
  }
  packed.resize(packed_size);
  std::vector<std::uint8_t> file;
  Put32(file, static_cast<std::uint32_t>(raw.size()));
  file.insert(file.end(), packed.begin(), packed.end());
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
    return 1;
  }
  return 0;
}

}  // namespace bookloom::reader::tools
