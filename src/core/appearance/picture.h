#pragma once
// Pictures as the author chooses them: a Windows bitmap, a JPEG, a GIF or an
// icon, kept as the bytes of their own file so that saving writes back
// exactly what was loaded. Loading checks the data and reads the size; a
// picture that cannot be read raises the message of its format: "Bitmap image
// is not valid", "Icon image is not valid", or the JPEG or GIF library's own.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/appearance/bitmap.h"
#include "core/appearance/icon.h"
#include "core/platform/stream.h"

namespace bookloom {

namespace msg {
inline constexpr std::string_view kUnknownPictureExtension = "Unknown picture file extension (%s)";
}  // namespace msg

enum class PictureKind { kBitmap, kJpeg, kGif, kIcon };

// The file extension of a kind: ".bmp", ".jpg", ".gif", ".ico".
std::string_view PictureExtension(PictureKind kind);

// The kind a file extension names (".bmp", ".jpg", ".jpeg", ".gif", ".ico",
// without regard to case); raises "Unknown picture file extension (%s)" for
// any other.
PictureKind PictureKindForPath(std::string_view path);

class Picture {
 public:
  // An empty bitmap (no data, size 0 x 0).
  Picture() = default;

  // Checks data as a picture of kind and keeps it.
  static Picture FromBytes(PictureKind kind, Bytes data);
  // Loads a file of the kind its extension names ("Cannot open file %s",
  // the extension error, or the format's message). A PNG file (".png") is
  // converted to a 32-bit bitmap with its transparency, since the pictures
  // a project keeps are bitmaps, JPEGs, GIFs and icons.
  static Picture LoadFile(const std::string& path);
  // Loads a file as a Windows bitmap whatever its extension: anything but a
  // valid BMP raises "Bitmap image is not valid". Toolbar glyphs and the
  // toolbar background load this way.
  static Picture LoadBitmapFile(const std::string& path);
  // A bitmap picture holding image, encoded in format.
  static Picture FromImage(const RgbaImage& image, BmpFormat format = BmpFormat::kBgr24);

  PictureKind Kind() const { return kind_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return data_.empty(); }
  // The file extension of the picture's kind.
  std::string_view Extension() const { return PictureExtension(kind_); }
  // The picture in its own file format.
  const Bytes& Data() const { return data_; }

  // Writes the picture in its own file format at the stream's position.
  void SaveToStream(Stream& stream) const;
  // Writes the picture in its own file format, replacing path atomically.
  void SaveToFile(const std::string& path) const;

  // The pixels: a bitmap decoded, a JPEG through libjpeg, the first frame
  // of a GIF through giflib (transparent colour as alpha 0), an icon's
  // chosen image (see IconDisplayIndex in icon.h).
  RgbaImage Decode() const;

 private:
  Picture(PictureKind kind, Bytes data, int width, int height)
      : kind_(kind), data_(std::move(data)), width_(width), height_(height) {}

  PictureKind kind_ = PictureKind::kBitmap;
  Bytes data_;
  int width_ = 0;
  int height_ = 0;
};

// Decoders of the single formats; each raises the format's message.
RgbaImage DecodeJpeg(std::span<const std::uint8_t> data);
RgbaImage DecodeGif(std::span<const std::uint8_t> data);
// Raises "PNG image is not valid" (with libpng's reason) for data that is not
// a PNG picture.
RgbaImage DecodePng(std::span<const std::uint8_t> data);

// Encodes image as a baseline JPEG of the given quality (1..100), for tests
// and generated artwork; alpha is dropped.
Bytes EncodeJpeg(const RgbaImage& image, int quality = 90);
// Encodes image as a one-frame GIF with a palette of at most 256 colours;
// pixels with alpha below 128 become the transparent colour.
Bytes EncodeGif(const RgbaImage& image);

}  // namespace bookloom
