// Build-time generator of the reader's table of canonical decompositions. The
// reader runtime must not link ICU, yet a name stored composed ("é") must be
// found when a page asks for it decomposed ("e" + U+0301), and the reverse.
// This program asks ICU once, at build time, for the full canonical
// decomposition and the combining class of every code point, and writes them
// as one zlib-compressed blob that the runtime embeds (see
// src/reader/name_forms.cpp for the layout). Hangul syllables decompose by
// arithmetic and are left out.
//
//   make_name_tables OUT_FILE
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reader/tools/packed_blob.h"

namespace {

using bookloom::reader::tools::Put32;
using bookloom::reader::tools::WritePackedBlob;

bool IsHangulSyllable(UChar32 c) { return c >= 0xAC00 && c <= 0xD7A3; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_name_tables OUT_FILE\n");
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || nfd == nullptr) {
    std::fprintf(stderr, "make_name_tables: ICU has no NFD normaliser\n");
    return 1;
  }
  std::vector<std::uint8_t> decompositions;
  std::vector<std::uint8_t> classes;
  std::uint32_t decomposition_count = 0;
  std::uint32_t class_count = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (const std::uint8_t ccc = u_getCombiningClass(c)) {
      Put32(classes, static_cast<std::uint32_t>(c));
      classes.push_back(ccc);
      ++class_count;
    }
    if (IsHangulSyllable(c)) continue;
    icu::UnicodeString decomposed;
    if (!nfd->getDecomposition(c, decomposed)) continue;
    std::vector<UChar32> points;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) points.push_back(decomposed.char32At(i));
    if (points.empty() || points.size() > 255) continue;
    Put32(decompositions, static_cast<std::uint32_t>(c));
    decompositions.push_back(static_cast<std::uint8_t>(points.size()));
    for (const UChar32 p : points) Put32(decompositions, static_cast<std::uint32_t>(p));
    ++decomposition_count;
  }

  std::vector<std::uint8_t> raw;
  raw.insert(raw.end(), {'B', 'L', 'N', 'F'});
  Put32(raw, decomposition_count);
  raw.insert(raw.end(), decompositions.begin(), decompositions.end());
  Put32(raw, class_count);
  raw.insert(raw.end(), classes.begin(), classes.end());

  return WritePackedBlob("make_name_tables", argv[1], raw);
}
