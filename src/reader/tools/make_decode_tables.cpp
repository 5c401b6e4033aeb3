// Build-time generator of the reader's code page tables. The reader runtime
// must not link ICU, so this program asks ICU once, at build time, how every
// byte and byte pair of each legacy code page decodes, and writes the answers
// as one zlib-compressed blob that the runtime embeds and inflates on first
// use (see src/reader/codepages.cpp for the layout).
//
//   make_decode_tables OUT_FILE
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reader/tools/packed_blob.h"

namespace {

using bookloom::reader::tools::Put16;
using bookloom::reader::tools::Put32;
using bookloom::reader::tools::WritePackedBlob;

struct Source {
  std::uint16_t codepage;  // Windows code page number
  const char* icu_name;
};

// Windows numbers for the ISO and KOI8 pages (28591.., 20866, 21866) keep one
// numbering for everything the reader decodes.
constexpr Source kSources[] = {
    {874, "windows-874"},   {1250, "windows-1250"}, {1251, "windows-1251"}, {1252, "windows-1252"},
    {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"}, {1256, "windows-1256"},
    {1257, "windows-1257"}, {1258, "windows-1258"}, {932, "windows-932"},   {936, "windows-936"},
    {949, "windows-949"},   {950, "windows-950"},   {28592, "iso-8859-2"},  {28593, "iso-8859-3"},
    {28594, "iso-8859-4"},  {28595, "iso-8859-5"},  {28596, "iso-8859-6"},  {28597, "iso-8859-7"},
    {28598, "iso-8859-8"},  {28599, "iso-8859-9"},  {28603, "iso-8859-13"}, {28605, "iso-8859-15"},
    {20866, "KOI8-R"},      {21866, "KOI8-U"},
};

constexpr std::uint16_t kUnmapped = 0x0000;
constexpr std::uint16_t kLeadByte = 0xFFFE;

// Decodes bytes with the converter; returns the single UTF-16 unit it gives,
// or -1 when the bytes are not exactly one complete BMP character.
int DecodeOne(UConverter* converter, const char* bytes, int length) {
  UChar out[4];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter);
  const int32_t n = ucnv_toUChars(converter, out, 4, bytes, length, &status);
  if (U_FAILURE(status) || n != 1) return -1;
  if (out[0] >= 0xD800 && out[0] <= 0xDFFF) return -1;
  return out[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_decode_tables OUT_FILE\n");
    return 2;
  }
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> payload;
  std::uint32_t count = 0;
  for (const Source& source : kSources) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(source.icu_name, &status);
    if (U_FAILURE(status) || converter == nullptr) {
      std::fprintf(stderr, "make_decode_tables: ICU has no converter %s\n", source.icu_name);
      return 1;
    }
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

    std::uint16_t single[256];
    bool has_lead = false;
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const int unit = DecodeOne(converter, &byte, 1);
      if (unit >= 0) {
        single[b] = static_cast<std::uint16_t>(unit);
        continue;
      }
      single[b] = kUnmapped;
      if (b < 0x80) continue;
      for (int t = 0; t < 256 && single[b] == kUnmapped; ++t) {
        const char pair[2] = {byte, static_cast<char>(t)};
        if (DecodeOne(converter, pair, 2) >= 0) single[b] = kLeadByte;
      }
      has_lead = has_lead || single[b] == kLeadByte;
    }

    Put16(index, source.codepage);
    index.push_back(has_lead ? 2 : 1);
    index.push_back(0);
    Put32(index, static_cast<std::uint32_t>(payload.size()));
    for (std::uint16_t v : single) Put16(payload, v);
    if (has_lead) {
      // 128 rows (lead bytes 0x80..0xFF) of 256 trail bytes each.
      for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int t = 0; t < 256; ++t) {
          int unit = -1;
          if (single[lead] == kLeadByte) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(t)};
            unit = DecodeOne(converter, pair, 2);
          }
          Put16(payload, unit < 0 ? kUnmapped : static_cast<std::uint16_t>(unit));
        }
      }
    }
    ucnv_close(converter);
    ++count;
  }

  std::vector<std::uint8_t> raw;
  raw.insert(raw.end(), {'B', 'L', 'C', 'P'});
  Put32(raw, count);
  raw.insert(raw.end(), index.begin(), index.end());
  raw.insert(raw.end(), payload.begin(), payload.end());

  return WritePackedBlob("make_decode_tables", argv[1], raw);
}
