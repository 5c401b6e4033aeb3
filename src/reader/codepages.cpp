#include "reader/codepages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/platform/text.h"
#include "reader/packed_tables.h"

// The deflated tables, placed by the generated embed_decode_tables.S.
extern "C" const unsigned char bookloom_decode_tables[];
extern "C" const unsigned char bookloom_decode_tables_end[];

namespace bookloom::reader {

namespace {

// Layout of the inflated blob (little-endian): "BLCP", u32 count, count index
// entries {u16 code page, u8 kind (1 single-byte, 2 double-byte), u8 0,
// u32 payload offset}, then the payload. A payload holds 256 u16 entries for
// single bytes (0 unmapped, 0xFFFE lead byte) and, for a double-byte page,
// 128 rows of 256 u16 entries for lead bytes 0x80..0xFF and every trail.
constexpr std::uint16_t kLeadByte = 0xFFFE;

struct Table {
  const std::uint16_t* single = nullptr;
  const std::uint16_t* pairs = nullptr;  // nullptr for a single-byte page
};

class Tables {
 public:
  static const Tables& Get() {
    static const Tables tables;
    return tables;
  }
  const Table* Find(int codepage) const {
    const auto it = tables_.find(codepage);
    return it == tables_.end() ? nullptr : &it->second;
  }

 private:
  Tables() {
    const std::vector<std::uint8_t> raw = UnpackTables(bookloom_decode_tables, bookloom_decode_tables_end, "BLCP", 8);
    if (raw.empty()) return;
    const std::uint32_t count = Get32(raw.data() + 4);
    const std::size_t payload_at = 8 + std::size_t{count} * 8;
    if (payload_at > raw.size()) return;
    // Copy into aligned 16-bit storage once; every table points into it.
    units_.resize((raw.size() - payload_at) / 2);
    for (std::size_t i = 0; i < units_.size(); ++i)
      units_[i] = static_cast<std::uint16_t>(raw[payload_at + 2 * i] | (raw[payload_at + 2 * i + 1] << 8));
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = raw.data() + 8 + std::size_t{i} * 8;
      const int codepage = entry[0] | (entry[1] << 8);
      const bool dbcs = entry[2] == 2;
      const std::size_t at = Get32(entry + 4) / 2;
      const std::size_t need = 256 + (dbcs ? 128 * 256 : 0);
      if (at + need > units_.size()) continue;
      Table table;
      table.single = units_.data() + at;
      if (dbcs) table.pairs = units_.data() + at + 256;
      tables_.emplace(codepage, table);
    }
  }

  std::vector<std::uint16_t> units_;
  std::unordered_map<int, Table> tables_;
};

std::string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit_at = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? char32_t((a << 8) | b) : char32_t((b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit_at(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;
    AppendUtf8(out, c);
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacementCharacter);
  return out;
}

}  // namespace

std::string_view CodepageLabel(int codepage) {
  switch (codepage) {
    case 65001: return "utf-8";
    case 1200: return "utf-16le";
    case 1201: return "utf-16be";
    case 874: return "windows-874";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 932: return "shift_jis";
    case 936: return "gbk";
    case 949: return "euc-kr";
    case 950: return "big5";
    case 28592: return "iso-8859-2";
    case 28593: return "iso-8859-3";
    case 28594: return "iso-8859-4";
    case 28595: return "iso-8859-5";
    case 28596: return "iso-8859-6";
    case 28597: return "iso-8859-7";
    case 28598: return "iso-8859-8";
    case 28603: return "iso-8859-13";
    case 28605: return "iso-8859-15";
    case 20866: return "koi8-r";
    case 21866: return "koi8-u";
    default: return {};
  }
}

bool CanDecode(int codepage) {
  if (codepage == kUtf8Codepage || codepage == kUtf16LeCodepage || codepage == kUtf16BeCodepage) return true;
  return Tables::Get().Find(codepage) != nullptr;
}

std::string DecodeToUtf8(std::string_view bytes, int codepage) {
  if (codepage == kUtf8Codepage) return RepairUtf8(bytes);
  if (codepage == kUtf16LeCodepage || codepage == kUtf16BeCodepage)
    return DecodeUtf16(bytes, codepage == kUtf16BeCodepage);
  const Tables& tables = Tables::Get();
  const Table* table = tables.Find(codepage);
  if (table == nullptr) table = tables.Find(kWesternCodepage);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  if (table == nullptr) {  // tables missing from the binary: keep ASCII
    for (const char ch : bytes)
      AppendUtf8(out, static_cast<unsigned char>(ch) < 0x80 ? char32_t(ch) : kReplacementCharacter);
    return out;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::uint16_t unit = table->single[b];
    if (unit == kLeadByte && table->pairs != nullptr) {
      if (i + 1 >= bytes.size()) {
        AppendUtf8(out, kReplacementCharacter);
        break;
      }
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      const std::uint16_t pair = table->pairs[(b - 0x80) * 256 + trail];
      if (pair != 0) {
        AppendUtf8(out, pair);
        ++i;
      } else {
        AppendUtf8(out, kReplacementCharacter);
        if (trail >= 0x80) ++i;  // an ASCII trail byte is read again on its own
      }
      continue;
    }
    if (unit == 0 && b != 0) {
      AppendUtf8(out, kReplacementCharacter);
      continue;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

}  // namespace bookloom::reader
