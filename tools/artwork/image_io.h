#pragma once
// Writing canvases as the file formats the product ships.
#include <string>

#include "core/appearance/bitmap.h"
#include "raster.h"

namespace bookloom::art {

// The canvas as 8-bit RGBA; with matte set, every pixel is first composited
// over that opaque colour.
RgbaImage ToImage(const Canvas& canvas);
RgbaImage ToImage(const Canvas& canvas, Color matte);
// For pictures with a one-bit mask (icons): pixels at least half covered
// are composited over matte and made opaque, the others fully transparent.
RgbaImage ToMaskedImage(const Canvas& canvas, Color matte);
Canvas FromImage(const RgbaImage& image);

void WriteFile(const std::string& path, const Bytes& bytes);
void WriteBmp(const std::string& path, const Canvas& canvas, BmpFormat format);
void WriteJpeg(const std::string& path, const Canvas& canvas, int quality);
// A PNG of the canvas over white, for looking at the artwork while designing it.
void WritePng(const std::string& path, const Canvas& canvas);
// A PNG of the canvas with its transparency (desktop icons).
void WritePngWithAlpha(const std::string& path, const Canvas& canvas);

}  // namespace bookloom::art
