#include "reader/name_forms.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/platform/text.h"
#include "reader/packed_tables.h"

// The deflated tables, placed by the generated name_tables.S.
extern "C" const unsigned char bookloom_name_tables[];
extern "C" const unsigned char bookloom_name_tables_end[];

namespace bookloom::reader {

namespace {

// Layout of the inflated blob (little-endian): "BLNF", u32 count, count
// decompositions {u32 code point, u8 length n, n u32 code points}, u32 count,
// count combining classes {u32 code point, u8 class}. Code points not listed
// have no decomposition and class 0.
class Tables {
 public:
  static const Tables& Get() {
    static const Tables tables;
    return tables;
  }
  const std::vector<char32_t>* Decomposition(char32_t c) const {
    const auto it = decompositions_.find(c);
    return it == decompositions_.end() ? nullptr : &it->second;
  }
  int CombiningClass(char32_t c) const {
    const auto it = classes_.find(c);
    return it == classes_.end() ? 0 : it->second;
  }

 private:
  Tables() {
    const std::vector<std::uint8_t> raw = UnpackTables(bookloom_name_tables, bookloom_name_tables_end, "BLNF", 12);
    if (raw.empty()) return;
    std::size_t at = 4;
    auto left = [&](std::size_t n) { return raw.size() - at >= n; };
    const std::uint32_t decompositions = Get32(raw.data() + at);
    at += 4;
    for (std::uint32_t i = 0; i < decompositions && left(5); ++i) {
      const char32_t c = Get32(raw.data() + at);
      const std::size_t n = raw[at + 4];
      at += 5;
      if (!left(4 * n)) return;
      std::vector<char32_t> points(n);
      for (std::size_t k = 0; k < n; ++k) points[k] = Get32(raw.data() + at + 4 * k);
      at += 4 * n;
      decompositions_.emplace(c, std::move(points));
    }
    if (!left(4)) return;
    const std::uint32_t classes = Get32(raw.data() + at);
    at += 4;
    for (std::uint32_t i = 0; i < classes && left(5); ++i) {
      classes_.emplace(Get32(raw.data() + at), raw[at + 4]);
      at += 5;
    }
  }
  std::unordered_map<char32_t, std::vector<char32_t>> decompositions_;
  std::unordered_map<char32_t, std::uint8_t> classes_;
};

// Hangul syllables decompose by arithmetic into their leading consonant,
// vowel and optional trailing consonant.
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulCount = 11172;
constexpr char32_t kLeadFirst = 0x1100;
constexpr char32_t kVowelFirst = 0x1161;
constexpr char32_t kTrailFirst = 0x11A7;
constexpr char32_t kVowelCount = 21;
constexpr char32_t kTrailCount = 28;

void Decompose(const Tables& tables, char32_t c, std::vector<char32_t>& out) {
  if (c >= kHangulFirst && c < kHangulFirst + kHangulCount) {
    const char32_t index = c - kHangulFirst;
    out.push_back(kLeadFirst + index / (kVowelCount * kTrailCount));
    out.push_back(kVowelFirst + (index % (kVowelCount * kTrailCount)) / kTrailCount);
    if (const char32_t trail = index % kTrailCount) out.push_back(kTrailFirst + trail);
    return;
  }
  if (const auto* points = tables.Decomposition(c)) {
    out.insert(out.end(), points->begin(), points->end());
    return;
  }
  out.push_back(c);
}

}  // namespace

std::string DecomposedName(std::string_view text) {
  if (IsAsciiText(text) || !IsValidUtf8(text)) return std::string(text);
  const Tables& tables = Tables::Get();
  std::vector<char32_t> points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += ReadUtf8(text, i, c);
    Decompose(tables, c, points);
  }
  // Canonical order: each run of combining marks sorted by class, stably.
  for (std::size_t start = 0; start < points.size();) {
    if (tables.CombiningClass(points[start]) == 0) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < points.size() && tables.CombiningClass(points[end]) != 0) ++end;
    std::stable_sort(points.begin() + static_cast<std::ptrdiff_t>(start), points.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](char32_t a, char32_t b) { return tables.CombiningClass(a) < tables.CombiningClass(b); });
    start = end;
  }
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (const char32_t c : points) AppendUtf8(out, c);
  return out;
}

}  // namespace bookloom::reader
