#include "reader/codepages.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "reader/utf8.h"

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
    const auto* packed = bookloom_decode_tables;
    const auto packed_size = static_cast<std::size_t>(bookloom_decode_tables_end - bookloom_decode_tables);
    if (packed_size < 4) return;
    const std::uint32_t raw_size = Get32(packed);
    std::vector<std::uint8_t> raw(raw_size);
    uLongf out_size = raw_size;
    if (uncompress(raw.data(), &out_size, packed + 4, static_cast<uLong>(packed_size - 4)) != Z_OK ||
        out_size != raw_size || raw_size < 8 || !std::equal(raw.begin(), raw.begin() + 4, "BLCP"))
      return;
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
  static std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
  }

  std::vector<std::uint16_t> units_;
  std::unordered_map<int, Table> tables_;
};

struct Label {
  std::string_view name;
  int codepage;
};

// Labels after the WHATWG encoding list, narrowed to what the tables hold.
// As browsers do, ISO 8859-1 and ASCII mean windows-1252, ISO 8859-9 means
// windows-1254, TIS-620 and ISO 8859-11 mean windows-874, and the GB labels
// mean GBK.
constexpr std::array kLabels{
    Label{"utf-8", 65001},          Label{"utf8", 65001},            Label{"unicode-1-1-utf-8", 65001},
    Label{"utf-16", 1200},          Label{"utf-16le", 1200},         Label{"unicode", 1200},
    Label{"utf-16be", 1201},        Label{"unicodefffe", 1201},      Label{"windows-1252", 1252},
    Label{"iso-8859-1", 1252},      Label{"iso8859-1", 1252},        Label{"iso_8859-1", 1252},
    Label{"latin1", 1252},          Label{"l1", 1252},               Label{"us-ascii", 1252},
    Label{"ascii", 1252},           Label{"cp1252", 1252},           Label{"cp819", 1252},
    Label{"ibm819", 1252},          Label{"x-cp1252", 1252},         Label{"iso-ir-100", 1252},
    Label{"windows-1250", 1250},    Label{"cp1250", 1250},           Label{"x-cp1250", 1250},
    Label{"windows-1251", 1251},    Label{"cp1251", 1251},           Label{"x-cp1251", 1251},
    Label{"windows-1253", 1253},    Label{"cp1253", 1253},           Label{"x-cp1253", 1253},
    Label{"windows-1254", 1254},    Label{"cp1254", 1254},           Label{"x-cp1254", 1254},
    Label{"iso-8859-9", 1254},      Label{"iso8859-9", 1254},        Label{"latin5", 1254},
    Label{"windows-1255", 1255},    Label{"cp1255", 1255},           Label{"x-cp1255", 1255},
    Label{"windows-1256", 1256},    Label{"cp1256", 1256},           Label{"x-cp1256", 1256},
    Label{"windows-1257", 1257},    Label{"cp1257", 1257},           Label{"x-cp1257", 1257},
    Label{"windows-1258", 1258},    Label{"cp1258", 1258},           Label{"x-cp1258", 1258},
    Label{"windows-874", 874},      Label{"dos-874", 874},           Label{"tis-620", 874},
    Label{"iso-8859-11", 874},      Label{"iso8859-11", 874},        Label{"gbk", 936},
    Label{"gb2312", 936},           Label{"x-gbk", 936},             Label{"cp936", 936},
    Label{"gb_2312", 936},          Label{"gb_2312-80", 936},        Label{"chinese", 936},
    Label{"csgb2312", 936},         Label{"iso-ir-58", 936},         Label{"gb18030", 936},
    Label{"windows-936", 936},      Label{"big5", 950},              Label{"big5-hkscs", 950},
    Label{"cn-big5", 950},          Label{"csbig5", 950},            Label{"x-x-big5", 950},
    Label{"cp950", 950},            Label{"windows-950", 950},       Label{"shift_jis", 932},
    Label{"shift-jis", 932},        Label{"sjis", 932},              Label{"x-sjis", 932},
    Label{"ms_kanji", 932},         Label{"csshiftjis", 932},        Label{"windows-31j", 932},
    Label{"ms932", 932},            Label{"cp932", 932},             Label{"windows-932", 932},
    Label{"euc-kr", 949},           Label{"ks_c_5601-1987", 949},    Label{"ks_c_5601-1989", 949},
    Label{"ksc5601", 949},          Label{"ksc_5601", 949},          Label{"korean", 949},
    Label{"cseuckr", 949},          Label{"csksc56011987", 949},     Label{"iso-ir-149", 949},
    Label{"cp949", 949},            Label{"windows-949", 949},       Label{"iso-8859-2", 28592},
    Label{"iso8859-2", 28592},      Label{"latin2", 28592},          Label{"l2", 28592},
    Label{"iso-8859-3", 28593},     Label{"latin3", 28593},          Label{"iso-8859-4", 28594},
    Label{"latin4", 28594},         Label{"iso-8859-5", 28595},      Label{"cyrillic", 28595},
    Label{"iso-8859-6", 28596},     Label{"arabic", 28596},          Label{"iso-8859-7", 28597},
    Label{"greek", 28597},          Label{"iso-8859-8", 28598},      Label{"hebrew", 28598},
    Label{"iso-8859-13", 28603},    Label{"iso-8859-15", 28605},     Label{"latin9", 28605},
    Label{"koi8-r", 20866},         Label{"koi8", 20866},            Label{"cskoi8r", 20866},
    Label{"koi8-u", 21866},         Label{"koi8-ru", 21866},
};

std::string LowerTrimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return out;
}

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

std::optional<int> CodepageForLabel(std::string_view label) {
  const std::string key = LowerTrimmed(label);
  for (const Label& entry : kLabels)
    if (entry.name == key) return entry.codepage;
  return std::nullopt;
}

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
