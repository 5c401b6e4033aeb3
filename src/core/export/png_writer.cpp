#include "core/export/png_writer.h"

#include <png.h>

#include <cstring>

#include "core/platform/error.h"

namespace bookloom {

Bytes EncodePng(const RgbaImage& image) {
  if (image.Empty()) throw Error("Cannot write a PNG picture of no pixels");
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width());
  png.height = static_cast<png_uint_32>(image.Height());
  png.format = PNG_FORMAT_RGBA;
  static_assert(sizeof(Rgba) == 4, "pixels are packed RGBA bytes");
  const void* pixels = image.Pixels().data();
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, nullptr))
    throw Error("Cannot write a PNG picture");
  Bytes out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels, 0, nullptr))
    throw Error("Cannot write a PNG picture");
  out.resize(size);
  return out;
}

}  // namespace bookloom
