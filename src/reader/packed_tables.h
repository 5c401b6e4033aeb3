#pragma once
// Tables the build made and the runtime embeds as "u32 inflated size, zlib
// stream" (reader/tools/packed_blob.h): inflated once, on first use.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bookloom::reader {

inline std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The inflated tables between begin and end, which must start with magic
// and hold at least least bytes; empty when they do not.
inline std::vector<std::uint8_t> UnpackTables(const unsigned char* begin, const unsigned char* end,
                                              std::string_view magic, std::size_t least) {
  const auto packed_size = static_cast<std::size_t>(end - begin);
  if (packed_size < 4) return {};
  const std::uint32_t raw_size = Get32(begin);
  std::vector<std::uint8_t> raw(raw_size);
  uLongf out_size = raw_size;
  if (uncompress(raw.data(), &out_size, begin + 4, static_cast<uLong>(packed_size - 4)) != Z_OK ||
      out_size != raw_size || raw_size < std::max(least, magic.size()) ||
      !std::equal(magic.begin(), magic.end(), raw.begin()))
    return {};
  return raw;
}

}  // namespace bookloom::reader
