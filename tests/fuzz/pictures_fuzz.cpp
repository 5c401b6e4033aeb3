// Pictures as the author picks them: bitmaps, icons, JPEG and GIF files.
#include "core/appearance/bitmap.h"
#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/platform/error.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  if (size == 0) return 0;
  // The first byte picks the kind, the rest is the file.
  const auto kind = static_cast<PictureKind>(data[0] % 4);
  const Bytes file(data + 1, data + size);
  try {
    const Picture picture = Picture::FromBytes(kind, file);
    picture.Width();
    picture.Height();
  } catch (const Error&) {
  }
  try {
    DecodeJpeg(file);
  } catch (const Error&) {
  }
  try {
    DecodeGif(file);
  } catch (const Error&) {
  }
  try {
    DecodeBmp(file);
  } catch (const Error&) {
  }
  try {
    DecodeIconDib(file);
  } catch (const Error&) {
  }
  MemoryStream icon(file);
  try {
    CheckEbookIcon(icon);
  } catch (const Error&) {
  }
  return 0;
}
