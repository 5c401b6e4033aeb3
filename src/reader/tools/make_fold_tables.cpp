// Build-time generator of the search's folding table. The reader runtime
// must not link ICU, yet its search finds "Äpfel" by "apfel", "CAFÉ" by
// "cafe" and "ΆΝΘΟΣ" by "ανθος". This program asks ICU once, at build time,
// how each code point folds to one code point: its compatibility form when
// that is one letter or digit (fullwidth and mathematical letters,
// presentation forms, compatibility ideographs), then its simple case
// folding, then, for Latin and Greek letters, the letter without its
// accents (and Cyrillic "ё" as "е"). Folds that would give several code
// points ("ß", ligatures) are left out: the table maps one code point to
// one, so that offsets in a text and in its folded form stay one to one.
// It writes the code points that change, sorted, as one zlib-compressed blob
// that the runtime embeds (layout: "BLFD", u32 count, count pairs of u32
// code point and u32 folded code point).
//
//   make_fold_tables OUT_FILE
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "reader/tools/packed_blob.h"

namespace {

using bookloom::reader::tools::Put32;
using bookloom::reader::tools::WritePackedBlob;

// The code points of text.
std::vector<UChar32> Points(const icu::UnicodeString& text) {
  std::vector<UChar32> out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) out.push_back(text.char32At(i));
  return out;
}

bool IsLetterOrDigit(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER ||
         type == U_MODIFIER_LETTER || type == U_OTHER_LETTER || type == U_DECIMAL_DIGIT_NUMBER;
}

// The compatibility form of a letter or digit when it is one letter or
// digit too; fullwidth ASCII always (punctuation included).
UChar32 Compatible(const icu::Normalizer2& nfkc, UChar32 c) {
  const bool fullwidth = c >= 0xFF01 && c <= 0xFF5E;
  if (!fullwidth && !IsLetterOrDigit(c)) return c;
  UErrorCode status = U_ZERO_ERROR;
  const std::vector<UChar32> points = Points(nfkc.normalize(icu::UnicodeString(c), status));
  if (U_FAILURE(status) || points.size() != 1) return c;
  return fullwidth || IsLetterOrDigit(points[0]) ? points[0] : c;
}

// A Latin or Greek letter without its accents: its canonical decomposition
// without the nonspacing marks, when that composes to one code point.
UChar32 WithoutAccents(const icu::Normalizer2& nfd, const icu::Normalizer2& nfc, UChar32 c) {
  if (c == 0x451) return 0x435;  // ё
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(c, &status);
  if (U_FAILURE(status) || (script != USCRIPT_LATIN && script != USCRIPT_GREEK)) return c;
  icu::UnicodeString decomposed;
  if (!nfd.getDecomposition(c, decomposed)) return c;
  icu::UnicodeString bare;
  for (const UChar32 p : Points(decomposed))
    if (u_charType(p) != U_NON_SPACING_MARK) bare.append(p);
  const std::vector<UChar32> points = Points(nfc.normalize(bare, status));
  return U_SUCCESS(status) && points.size() == 1 ? points[0] : c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fold_tables OUT_FILE\n");
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfkc == nullptr || nfd == nullptr || nfc == nullptr) {
    std::fprintf(stderr, "make_fold_tables: ICU has no normalisers\n");
    return 1;
  }
  std::vector<std::uint8_t> pairs;
  std::uint32_t count = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    UChar32 folded = u_foldCase(Compatible(*nfkc, c), U_FOLD_CASE_DEFAULT);
    folded = u_foldCase(WithoutAccents(*nfd, *nfc, folded), U_FOLD_CASE_DEFAULT);
    if (folded == c) continue;
    Put32(pairs, static_cast<std::uint32_t>(c));
    Put32(pairs, static_cast<std::uint32_t>(folded));
    ++count;
  }
  std::vector<std::uint8_t> raw{'B', 'L', 'F', 'D'};
  Put32(raw, count);
  raw.insert(raw.end(), pairs.begin(), pairs.end());
  return WritePackedBlob("make_fold_tables", argv[1], raw);
}
