#pragma once
// Pictures that e-readers do not show (bitmaps, icons) written as PNG.
#include "core/appearance/bitmap.h"
#include "core/platform/stream.h"

namespace bookloom {

// image as a PNG file (RGBA, 8 bits a channel); "Cannot write a PNG picture"
// when libpng fails.
Bytes EncodePng(const RgbaImage& image);

}  // namespace bookloom
