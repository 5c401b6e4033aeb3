#include "core/appearance/picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <gif_lib.h>
#include <png.h>

#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

// ---- JPEG ------------------------------------------------------------------
//
// libjpeg reports a fatal error by calling error_exit, which must not
// return. It jumps back to the setjmp of the function that drives the
// library; those functions keep only trivially destructible locals, and
// every C++ object they touch lives in the caller's frame, so the jump skips
// no destructor.

constexpr std::string_view kJpegTooLarge = "JPEG image is too large";
constexpr std::string_view kPngNotValid = "PNG image is not valid";
// The side above which a PNG is refused rather than decoded into memory.
constexpr png_uint_32 kMaxPngSide = 16384;
constexpr std::string_view kGifTooLarge = "GIF image is too large";

struct JpegFailure {
  jpeg_error_mgr mgr;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, failure->text);
  std::longjmp(failure->jump, 1);
}

// Warnings (for example about data that ends early) are not errors: the
// library fills in what is missing, as a viewer shows a partial picture.
void JpegQuiet(j_common_ptr) {}

void InstallJpegErrors(JpegFailure& failure) {
  jpeg_std_error(&failure.mgr);
  failure.mgr.error_exit = JpegErrorExit;
  failure.mgr.output_message = JpegQuiet;
  failure.text[0] = '\0';
}

struct JpegDecodeJob {
  jpeg_decompress_struct cinfo;
  JpegFailure failure;
  const std::uint8_t* data;
  std::size_t size;
  Bytes* samples;  // out: rows of width * components bytes
  int width;
  int height;
  int components;
  bool cmyk;
  bool too_large;
};

bool RunJpegDecode(JpegDecodeJob& job) {
  job.cinfo.err = &job.failure.mgr;
  InstallJpegErrors(job.failure);
  if (setjmp(job.failure.jump) != 0) {
    jpeg_destroy_decompress(&job.cinfo);
    return false;
  }
  jpeg_create_decompress(&job.cinfo);
  jpeg_mem_src(&job.cinfo, job.data, static_cast<unsigned long>(job.size));
  jpeg_read_header(&job.cinfo, TRUE);
  job.cmyk = job.cinfo.jpeg_color_space == JCS_CMYK || job.cinfo.jpeg_color_space == JCS_YCCK;
  job.cinfo.out_color_space = job.cmyk ? JCS_CMYK : JCS_RGB;
  if (std::uint64_t{job.cinfo.image_width} * job.cinfo.image_height > kMaxImagePixels) {
    job.too_large = true;
    jpeg_destroy_decompress(&job.cinfo);
    return false;
  }
  jpeg_start_decompress(&job.cinfo);
  job.width = static_cast<int>(job.cinfo.output_width);
  job.height = static_cast<int>(job.cinfo.output_height);
  job.components = job.cinfo.output_components;
  const std::size_t stride = static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.components);
  job.samples->resize(stride * static_cast<std::size_t>(job.height));
  while (job.cinfo.output_scanline < job.cinfo.output_height) {
    JSAMPROW row = job.samples->data() + stride * job.cinfo.output_scanline;
    jpeg_read_scanlines(&job.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&job.cinfo);
  jpeg_destroy_decompress(&job.cinfo);
  return true;
}

struct JpegEncodeJob {
  jpeg_compress_struct cinfo;
  JpegFailure failure;
  const Bytes* rgb;
  int width;
  int height;
  int quality;
  unsigned char* out;
  unsigned long out_size;
};

bool RunJpegEncode(JpegEncodeJob& job) {
  job.cinfo.err = &job.failure.mgr;
  InstallJpegErrors(job.failure);
  if (setjmp(job.failure.jump) != 0) {
    jpeg_destroy_compress(&job.cinfo);
    return false;
  }
  jpeg_create_compress(&job.cinfo);
  jpeg_mem_dest(&job.cinfo, &job.out, &job.out_size);
  job.cinfo.image_width = static_cast<JDIMENSION>(job.width);
  job.cinfo.image_height = static_cast<JDIMENSION>(job.height);
  job.cinfo.input_components = 3;
  job.cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&job.cinfo);
  jpeg_set_quality(&job.cinfo, job.quality, TRUE);
  jpeg_start_compress(&job.cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(job.width) * 3;
  while (job.cinfo.next_scanline < job.cinfo.image_height) {
    // libjpeg takes non-const rows but only reads them.
    JSAMPROW row = const_cast<JSAMPLE*>(job.rgb->data() + stride * job.cinfo.next_scanline);
    jpeg_write_scanlines(&job.cinfo, &row, 1);
  }
  jpeg_finish_compress(&job.cinfo);
  jpeg_destroy_compress(&job.cinfo);
  return true;
}

// ---- GIF -------------------------------------------------------------------

[[noreturn]] void RaiseGif(int code) {
  const char* text = GifErrorString(code);
  Raise(text != nullptr ? std::string_view(text) : std::string_view("GIF error"));
}

struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t left = source->size - source->position;
  const std::size_t n = std::min(left, static_cast<std::size_t>(std::max(count, 0)));
  if (n == 0) return 0;
  std::memcpy(buffer, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

int WriteGifBytes(GifFileType* gif, const GifByteType* buffer, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), buffer, buffer + count);
  return count;
}

struct GifDecoderCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

struct GifEncoderCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    EGifCloseFile(gif, &ignored);
  }
};

struct ColourMapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

void CheckGif(GifFileType* gif, int result) {
  if (result == GIF_ERROR) RaiseGif(gif->Error);
}

// ---- icons -----------------------------------------------------------------

struct IconView {
  MemoryStream stream;
  std::unique_ptr<TMultiIcon> icon;
  int index = 0;
};

// Opens icon data and picks the image it shows ("Icon image is not valid").
std::unique_ptr<IconView> ViewIcon(const Bytes& data) {
  auto view = std::make_unique<IconView>();
  view->stream = MemoryStream(data);
  view->icon = std::make_unique<TMultiIcon>(view->stream);
  if (!view->icon->Loaded()) Raise(msg::kIconNotValid);
  const std::optional<int> index = IconDisplayIndex(*view->icon);
  if (!index) Raise(msg::kIconNotValid);
  view->index = *index;
  view->icon->Image(view->index);
  return view;
}

}  // namespace

RgbaImage DecodeJpeg(std::span<const std::uint8_t> data) {
  Bytes samples;
  auto job = std::make_unique<JpegDecodeJob>();
  job->data = data.data();
  job->size = data.size();
  job->samples = &samples;
  if (!RunJpegDecode(*job)) Raise(job->too_large ? kJpegTooLarge : std::string_view(job->failure.text));
  RgbaImage image(job->width, job->height);
  const std::size_t components = static_cast<std::size_t>(job->components);
  for (int y = 0; y < job->height; ++y)
    for (int x = 0; x < job->width; ++x) {
      const std::uint8_t* p =
          samples.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(job->width) + static_cast<std::size_t>(x)) * components;
      Rgba c;
      if (job->cmyk) {
        // Adobe's CMYK JPEGs store inverted values: each byte is 255 - ink.
        c = Rgba{static_cast<std::uint8_t>(p[0] * p[3] / 255), static_cast<std::uint8_t>(p[1] * p[3] / 255),
                 static_cast<std::uint8_t>(p[2] * p[3] / 255), 255};
      } else if (components == 1) {
        c = Rgba{p[0], p[0], p[0], 255};
      } else {
        c = Rgba{p[0], p[1], p[2], 255};
      }
      image.Set(x, y, c);
    }
  return image;
}

Bytes EncodeJpeg(const RgbaImage& image, int quality) {
  Bytes rgb;
  rgb.reserve(image.Pixels().size() * 3);
  for (const Rgba& p : image.Pixels()) rgb.insert(rgb.end(), {p.r, p.g, p.b});
  auto job = std::make_unique<JpegEncodeJob>();
  job->rgb = &rgb;
  job->width = image.Width();
  job->height = image.Height();
  job->quality = std::clamp(quality, 1, 100);
  job->out = nullptr;
  job->out_size = 0;
  const bool ok = RunJpegEncode(*job);
  Bytes out;
  if (ok && job->out != nullptr) out.assign(job->out, job->out + job->out_size);
  std::free(job->out);
  if (!ok) Raise(std::string_view(job->failure.text));
  return out;
}

RgbaImage DecodePng(std::span<const std::uint8_t> data) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, data.data(), data.size()) == 0) {
    const std::string reason = png.message;
    png_image_free(&png);
    Raise(std::string(kPngNotValid) + (reason.empty() ? "" : ": " + reason));
  }
  png.format = PNG_FORMAT_RGBA;
  if (png.width == 0 || png.height == 0 || png.width > kMaxPngSide || png.height > kMaxPngSide) {
    png_image_free(&png);
    Raise(kPngNotValid);
  }
  Bytes rgba(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
    const std::string reason = png.message;
    png_image_free(&png);
    Raise(std::string(kPngNotValid) + (reason.empty() ? "" : ": " + reason));
  }
  const int width = static_cast<int>(png.width);
  const int height = static_cast<int>(png.height);
  RgbaImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(x)) * 4;
      image.Set(x, y, Rgba{p[0], p[1], p[2], p[3]});
    }
  return image;
}

RgbaImage DecodeGif(std::span<const std::uint8_t> data) {
  GifSource source{data.data(), data.size(), 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifDecoderCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) RaiseGif(error);

  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    CheckGif(gif.get(), DGifGetRecordType(gif.get(), &type));
    if (type == TERMINATE_RECORD_TYPE) RaiseGif(D_GIF_ERR_NO_IMAG_DSCR);
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      CheckGif(gif.get(), DGifGetExtension(gif.get(), &code, &block));
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      while (block != nullptr) CheckGif(gif.get(), DGifGetExtensionNext(gif.get(), &block));
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    CheckGif(gif.get(), DGifGetImageDesc(gif.get()));
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) RaiseGif(D_GIF_ERR_IMAGE_DEFECT);
    const int canvas_width = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
    const int canvas_height = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
    if (std::uint64_t(desc.Width) * std::uint64_t(desc.Height) > kMaxImagePixels ||
        std::uint64_t(canvas_width) * std::uint64_t(canvas_height) > kMaxImagePixels)
      Raise(kGifTooLarge);
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) RaiseGif(D_GIF_ERR_NO_COLOR_MAP);

    const auto width = static_cast<std::size_t>(desc.Width);
    std::vector<GifPixelType> indices(width * static_cast<std::size_t>(desc.Height));
    auto read_row = [&](int row) {
      CheckGif(gif.get(), DGifGetLine(gif.get(), indices.data() + static_cast<std::size_t>(row) * width, desc.Width));
    };
    if (desc.Interlace) {
      static constexpr int kStart[4] = {0, 4, 2, 1};
      static constexpr int kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) read_row(row);
    } else {
      for (int row = 0; row < desc.Height; ++row) read_row(row);
    }

    RgbaImage image(canvas_width, canvas_height, Rgba{0, 0, 0, 0});
    for (int y = 0; y < desc.Height; ++y) {
      const int cy = desc.Top + y;
      if (cy >= canvas_height) break;
      for (int x = 0; x < desc.Width; ++x) {
        const int cx = desc.Left + x;
        if (cx >= canvas_width) break;
        const int index = indices[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
        if (index == transparent) continue;
        if (index >= map->ColorCount) {
          image.Set(cx, cy, Rgba{0, 0, 0, 255});
          continue;
        }
        const GifColorType& c = map->Colors[index];
        image.Set(cx, cy, Rgba{c.Red, c.Green, c.Blue, 255});
      }
    }
    return image;
  }
}

Bytes EncodeGif(const RgbaImage& image) {
  if (image.Empty()) RaiseGif(E_GIF_ERR_DATA_TOO_BIG);
  bool any_transparent = false;
  RgbaImage opaque = image;
  for (Rgba& p : opaque.Pixels()) {
    if (p.a < 128) {
      any_transparent = true;
      p = Rgba{0, 0, 0, 255};
    }
  }
  IndexedImage indexed = Quantize(opaque, any_transparent ? 255 : 256);
  int transparent = NO_TRANSPARENT_COLOR;
  if (any_transparent) {
    transparent = static_cast<int>(indexed.palette.size());
    indexed.palette.push_back(Rgba{0, 0, 0, 0});
    for (std::size_t i = 0; i < indexed.indices.size(); ++i)
      if (image.Pixels()[i].a < 128) indexed.indices[i] = static_cast<std::uint8_t>(transparent);
  }
  int colours = 2;
  while (colours < static_cast<int>(indexed.palette.size())) colours *= 2;
  std::vector<GifColorType> entries(static_cast<std::size_t>(colours), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < indexed.palette.size(); ++i)
    entries[i] = GifColorType{indexed.palette[i].r, indexed.palette[i].g, indexed.palette[i].b};
  std::unique_ptr<ColorMapObject, ColourMapFree> map(GifMakeMapObject(colours, entries.data()));
  if (!map) RaiseGif(E_GIF_ERR_NOT_ENOUGH_MEM);

  Bytes out;
  int error = 0;
  std::unique_ptr<GifFileType, GifEncoderCloser> gif(EGifOpen(&out, WriteGifBytes, &error));
  if (!gif) RaiseGif(error);
  EGifSetGifVersion(gif.get(), any_transparent);
  CheckGif(gif.get(), EGifPutScreenDesc(gif.get(), image.Width(), image.Height(), 8, 0, map.get()));
  if (any_transparent) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    CheckGif(gif.get(), EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension));
  }
  CheckGif(gif.get(), EGifPutImageDesc(gif.get(), 0, 0, image.Width(), image.Height(), false, nullptr));
  for (int y = 0; y < image.Height(); ++y) {
    GifPixelType* row = indexed.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width());
    CheckGif(gif.get(), EGifPutLine(gif.get(), row, image.Width()));
  }
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) == GIF_ERROR) RaiseGif(error);
  return out;
}

std::string_view PictureExtension(PictureKind kind) {
  switch (kind) {
    case PictureKind::kBitmap: return ".bmp";
    case PictureKind::kJpeg: return ".jpg";
    case PictureKind::kGif: return ".gif";
    case PictureKind::kIcon: return ".ico";
  }
  return "";
}

PictureKind PictureKindForPath(std::string_view path) {
  const std::string extension = AsciiLower(ExtensionOf(path));
  if (extension == ".bmp") return PictureKind::kBitmap;
  if (extension == ".jpg" || extension == ".jpeg") return PictureKind::kJpeg;
  if (extension == ".gif") return PictureKind::kGif;
  if (extension == ".ico") return PictureKind::kIcon;
  Raise(msg::kUnknownPictureExtension, extension.empty() ? FileNamePart(path) : extension);
}

Picture Picture::FromBytes(PictureKind kind, Bytes data) {
  int width = 0, height = 0;
  switch (kind) {
    case PictureKind::kBitmap: {
      const RgbaImage image = DecodeBmp(data);
      width = image.Width();
      height = image.Height();
      break;
    }
    case PictureKind::kJpeg: {
      const RgbaImage image = DecodeJpeg(data);
      width = image.Width();
      height = image.Height();
      break;
    }
    case PictureKind::kGif: {
      const RgbaImage image = DecodeGif(data);
      width = image.Width();
      height = image.Height();
      break;
    }
    case PictureKind::kIcon: {
      const auto view = ViewIcon(data);
      const RgbaImage& image = view->icon->Image(view->index);
      width = image.Width();
      height = image.Height();
      break;
    }
  }
  return Picture(kind, std::move(data), width, height);
}

Picture Picture::LoadFile(const std::string& path) {
  if (AsciiLower(ExtensionOf(path)) == ".png") return FromImage(DecodePng(ReadFileBytes(path)), BmpFormat::kBgra32);
  const PictureKind kind = PictureKindForPath(path);
  return FromBytes(kind, ReadFileBytes(path));
}

Picture Picture::LoadBitmapFile(const std::string& path) { return FromBytes(PictureKind::kBitmap, ReadFileBytes(path)); }

Picture Picture::FromImage(const RgbaImage& image, BmpFormat format) {
  return Picture(PictureKind::kBitmap, EncodeBmp(image, format), image.Width(), image.Height());
}

void Picture::SaveToStream(Stream& stream) const { stream.WriteBuffer(data_.data(), data_.size()); }

void Picture::SaveToFile(const std::string& path) const {
  WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

RgbaImage Picture::Decode() const {
  switch (kind_) {
    case PictureKind::kBitmap: return DecodeBmp(data_);
    case PictureKind::kJpeg: return DecodeJpeg(data_);
    case PictureKind::kGif: return DecodeGif(data_);
    case PictureKind::kIcon: {
      const auto view = ViewIcon(data_);
      return view->icon->Image(view->index);
    }
  }
  return {};
}

}  // namespace bookloom
