#include "image_io.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <zlib.h>

#include "core/appearance/picture.h"

namespace bookloom::art {

RgbaImage ToImage(const Canvas& canvas) {
  RgbaImage image(canvas.Width(), canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const Pixel8 p = canvas.Get8(x, y);
      image.Set(x, y, {p.r, p.g, p.b, p.a});
    }
  }
  return image;
}

RgbaImage ToImage(const Canvas& canvas, Color matte) {
  Canvas flat(canvas.Width(), canvas.Height(), WithAlpha(matte, 1));
  flat.Draw(canvas, 0, 0);
  return ToImage(flat);
}

RgbaImage ToMaskedImage(const Canvas& canvas, Color matte) {
  RgbaImage flat = ToImage(canvas, matte);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      if (canvas.Get(x, y).a < 0.5f) flat.Set(x, y, {0, 0, 0, 0});
    }
  }
  return flat;
}

Canvas FromImage(const RgbaImage& image) {
  Canvas canvas(image.Width(), image.Height());
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba p = image.At(x, y);
      canvas.Set8(x, y, {p.r, p.g, p.b, p.a});
    }
  }
  return canvas;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteBmp(const std::string& path, const Canvas& canvas, BmpFormat format) {
  WriteFile(path, EncodeBmp(ToImage(canvas), format));
}

void WriteJpeg(const std::string& path, const Canvas& canvas, int quality) {
  WriteFile(path, EncodeJpeg(ToImage(canvas, {1, 1, 1, 1}), quality));
}

namespace {

void PutBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PngChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBig32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

namespace {

// A PNG of image, with its alpha channel or without.
void WritePngImage(const std::string& path, const RgbaImage& image, bool alpha) {
  Bytes raw;
  for (int y = 0; y < image.Height(); ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba p = image.At(x, y);
      raw.insert(raw.end(), {p.r, p.g, p.b});
      if (alpha) raw.push_back(p.a);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("cannot compress " + path);
  }
  packed.resize(packed_size);
  Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  PutBig32(header, static_cast<std::uint32_t>(image.Width()));
  PutBig32(header, static_cast<std::uint32_t>(image.Height()));
  // 8-bit RGB or RGBA
  header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", packed);
  PngChunk(out, "IEND", {});
  WriteFile(path, out);
}

}  // namespace

void WritePng(const std::string& path, const Canvas& canvas) {
  WritePngImage(path, ToImage(canvas, {1, 1, 1, 1}), false);
}

void WritePngWithAlpha(const std::string& path, const Canvas& canvas) {
  WritePngImage(path, ToImage(canvas), true);
}

}  // namespace bookloom::art
