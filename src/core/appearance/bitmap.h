#pragma once
// RGBA raster images and the Windows bitmap file format (BMP, DIB).
//
// Decoding accepts the usual variants: 1, 4, 8, 16, 24 and 32 bits per pixel,
// uncompressed, bit-field masks and run-length encoded 4/8-bit data, stored
// bottom-up or top-down, with the core, info, V4 and V5 headers. Every size
// and offset the header claims is checked against the bytes actually present
// before anything is allocated, so damaged or hostile files fail with
// "Bitmap image is not valid" and never crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/platform/stream.h"

namespace bookloom {

namespace msg {
inline constexpr std::string_view kBitmapNotValid = "Bitmap image is not valid";
}  // namespace msg

// The largest picture any decoder accepts (width times height). A few bytes
// of compressed data may claim any size; this keeps such a file from
// demanding gigabytes.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 25;

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend bool operator==(const Rgba&, const Rgba&) = default;
  // The colour as a 0x00BBGGRR value (red in the low byte), alpha dropped.
  std::uint32_t ColorRef() const {
    return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16);
  }
};

// A raster of RGBA pixels, rows from the top, no padding.
class RgbaImage {
 public:
  RgbaImage() = default;
  // A width x height image filled with fill; negative sizes count as 0.
  RgbaImage(int width, int height, Rgba fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // Pixel access; x and y must lie inside the image.
  Rgba At(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, Rgba colour) { pixels_[Index(x, y)] = colour; }

  const std::vector<Rgba>& Pixels() const { return pixels_; }
  std::vector<Rgba>& Pixels() { return pixels_; }

  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba> pixels_;
};

// An image of palette indices, as an 8-bit bitmap or icon stores it.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgba> palette;           // at most 256 entries
  std::vector<std::uint8_t> indices;   // width * height, rows from the top
};

// Reduces image to at most max_colours colours (1..256). An image with no
// more distinct colours than that keeps them exactly; otherwise the palette
// is chosen by median cut and every pixel maps to its nearest entry. Alpha is
// ignored.
IndexedImage Quantize(const RgbaImage& image, int max_colours = 256);

// The facts of a bitmap header, read without decoding the pixels.
struct BmpInfo {
  int width = 0;
  int height = 0;       // always positive
  int bit_count = 0;
  bool top_down = false;
};

// Reads and checks the header of a BMP file ("Bitmap image is not valid").
BmpInfo ReadBmpInfo(std::span<const std::uint8_t> file);

// Decodes a whole BMP file ("Bitmap image is not valid"). 32-bit images keep
// their alpha channel unless every alpha byte is 0, which marks an image that
// has none; all other depths are opaque.
RgbaImage DecodeBmp(std::span<const std::uint8_t> file);

// Decodes a device-independent bitmap as an icon stores it: an info header
// with the doubled height, the palette, the colour pixels, then the 1-bit
// transparency mask, which makes masked pixels fully transparent. Raises
// "Bitmap image is not valid" for damaged data.
RgbaImage DecodeIconDib(std::span<const std::uint8_t> dib);

enum class BmpFormat {
  kBgr24,     // 24 bits per pixel, alpha dropped
  kIndexed8,  // 8 bits per pixel with a palette of at most 256 colours
  kBgra32,    // 32 bits per pixel with alpha
};

// Encodes image as a bottom-up, uncompressed BMP file with a 40-byte info
// header. kIndexed8 quantises first (see Quantize).
Bytes EncodeBmp(const RgbaImage& image, BmpFormat format = BmpFormat::kBgr24);
// Encodes an indexed image as an 8-bit BMP file with its own palette.
Bytes EncodeBmp(const IndexedImage& image);

}  // namespace bookloom
