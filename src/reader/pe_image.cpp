#include "reader/pe_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/archive/lum_zip.h"

namespace bookloom::reader {

namespace {

constexpr std::uint64_t kHeaderReach = 4096;       // the PE headers lie in the first page
constexpr std::size_t kSignatureInTrailer = 21;   // CRC, count, format, sizes, flag
constexpr std::uint64_t kCertificateAlignment = 8;

std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool TrailerEndsAt(const ReadOnlyFile& file, std::uint64_t end) {
  if (end < kArchiveTrailerSize) return false;
  std::array<std::uint8_t, kArchiveTrailerSize> trailer{};
  if (file.ReadAt(end - kArchiveTrailerSize, trailer.data(), trailer.size()) != trailer.size()) return false;
  return std::memcmp(trailer.data() + kSignatureInTrailer, kArchiveSignature.data(), kArchiveSignature.size()) == 0;
}

}  // namespace

std::optional<SignedLayout> FindSignedLayout(const ReadOnlyFile& file) {
  const std::uint64_t size = file.Size();
  std::array<std::uint8_t, kHeaderReach> head{};
  const std::size_t got = file.ReadAt(0, head.data(), static_cast<std::size_t>(std::min(size, kHeaderReach)));
  if (got < 0x40 || head[0] != 'M' || head[1] != 'Z') return std::nullopt;
  const std::uint32_t pe = Get32(&head[0x3C]);
  if (pe > got - 24 || std::memcmp(&head[pe], "PE\0\0", 4) != 0) return std::nullopt;
  const std::uint16_t optional_size = Get16(&head[pe + 20]);
  const std::size_t optional = pe + 24;
  if (optional + optional_size > got || optional_size < 2) return std::nullopt;
  // PE32 and PE32+ differ in where their data directories begin.
  const std::uint16_t magic = Get16(&head[optional]);
  const std::size_t directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
  if (directories == 0 || optional_size < directories) return std::nullopt;
  const std::uint32_t directory_count = Get32(&head[optional + directories - 4]);
  const std::size_t certificate_entry = optional + directories + 4 * 8;  // entry 4: the certificate table
  if (directory_count <= 4 || certificate_entry + 8 > optional + optional_size) return std::nullopt;
  const std::uint64_t table = Get32(&head[certificate_entry]);  // a file offset, not an address
  const std::uint64_t table_size = Get32(&head[certificate_entry + 4]);
  if (table_size == 0 || table + table_size != size || table < kArchiveTrailerSize) return std::nullopt;

  // The padding before the table is zeros; the trailer ends where it begins.
  for (std::uint64_t end = table; end + kCertificateAlignment > table && end >= kArchiveTrailerSize; --end) {
    if (TrailerEndsAt(file, end)) {
      SignedLayout layout;
      layout.archive_end = end;
      layout.zeroed = {{optional + 64, optional + 68}, {certificate_entry, certificate_entry + 8}};
      return layout;
    }
    std::uint8_t byte = 0;
    if (file.ReadAt(end - 1, &byte, 1) != 1 || byte != 0) break;
  }
  return std::nullopt;
}

}  // namespace bookloom::reader
