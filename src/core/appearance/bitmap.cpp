#include "core/appearance/bitmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <unordered_map>

#include "core/platform/error.h"

namespace bookloom {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

[[noreturn]] void Invalid() { Raise(msg::kBitmapNotValid); }

std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) Invalid();
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) Invalid();
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
         (std::uint32_t{bytes[at + 3]} << 24);
}

void PutU16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(Bytes& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// One colour channel described by a bit mask.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;  // largest value after shifting

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
  }
  bool Present() const { return mask != 0; }
  std::uint8_t Read(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

// The parts of a DIB header the decoder needs.
struct DibHeader {
  std::size_t header_size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // signed: negative means rows from the top
  int bit_count = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t size_image = 0;
  std::uint32_t colours_used = 0;
  bool core = false;        // 12-byte header with 3-byte palette entries
  bool has_masks = false;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::size_t masks_after_header = 0;     // bytes of masks stored after the header
};

// Reads the DIB header that starts at `at`.
DibHeader ReadDibHeader(std::span<const std::uint8_t> bytes, std::size_t at) {
  DibHeader h;
  h.header_size = U32(bytes, at);
  if (h.header_size > bytes.size() - at) Invalid();
  if (h.header_size == 12) {
    h.core = true;
    h.width = U16(bytes, at + 4);
    h.height = U16(bytes, at + 6);
    h.bit_count = U16(bytes, at + 10);
  } else if (h.header_size >= kInfoHeaderSize && h.header_size <= 1024) {
    h.width = static_cast<std::int32_t>(U32(bytes, at + 4));
    h.height = static_cast<std::int32_t>(U32(bytes, at + 8));
    h.bit_count = U16(bytes, at + 14);
    h.compression = U32(bytes, at + 16);
    h.size_image = U32(bytes, at + 20);
    h.colours_used = U32(bytes, at + 32);
  } else {
    Invalid();
  }
  if (h.width <= 0 || h.height == 0) Invalid();
  switch (h.bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid();
  }
  const bool top_down = h.height < 0;
  switch (h.compression) {
    case kBiRgb: break;
    case kBiRle8: if (h.bit_count != 8 || top_down) Invalid(); break;
    case kBiRle4: if (h.bit_count != 4 || top_down) Invalid(); break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.bit_count != 16 && h.bit_count != 32) Invalid();
      h.has_masks = true;
      break;
    default: Invalid();
  }
  if (h.has_masks) {
    const int count = h.compression == kBiAlphaBitfields ? 4 : 3;
    if (h.header_size == kInfoHeaderSize) {
      h.masks_after_header = static_cast<std::size_t>(count) * 4;
      for (int i = 0; i < count; ++i) h.masks[i] = U32(bytes, at + kInfoHeaderSize + static_cast<std::size_t>(i) * 4);
    } else {
      for (int i = 0; i < count; ++i) {
        const std::size_t field = kInfoHeaderSize + static_cast<std::size_t>(i) * 4;
        if (field + 4 <= h.header_size) h.masks[i] = U32(bytes, at + field);
      }
      if (count == 3 && h.header_size >= 56) h.masks[3] = U32(bytes, at + 52);
    }
  }
  const std::uint64_t height_abs = static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height);
  if (static_cast<std::uint64_t>(h.width) * height_abs > kMaxImagePixels) Invalid();
  return h;
}

std::uint64_t RowStride(std::int64_t width, int bit_count) {
  return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bit_count) + 31) / 32 * 4;
}

// Palette entries stored in the file and how many bytes they take.
std::size_t PaletteEntries(const DibHeader& h) {
  if (h.bit_count > 8) return h.core ? 0 : std::min<std::size_t>(h.colours_used, 256);
  const std::size_t full = std::size_t{1} << h.bit_count;
  if (h.core || h.colours_used == 0) return full;
  return std::min<std::size_t>(h.colours_used, full);
}

std::vector<Rgba> ReadPalette(std::span<const std::uint8_t> bytes, std::size_t at, const DibHeader& h) {
  std::vector<Rgba> palette;
  if (h.bit_count > 8) return palette;
  const std::size_t entries = PaletteEntries(h);
  const std::size_t entry_size = h.core ? 3 : 4;
  if (at > bytes.size() || (bytes.size() - at) / entry_size < entries) Invalid();
  palette.reserve(std::size_t{1} << h.bit_count);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t p = at + i * entry_size;
    palette.push_back(Rgba{bytes[p + 2], bytes[p + 1], bytes[p], 255});
  }
  // Indices past the stored entries show black, as the platform draws them.
  palette.resize(std::size_t{1} << h.bit_count, Rgba{0, 0, 0, 255});
  return palette;
}

// Decodes uncompressed rows (any depth) into image. data holds at least
// stride * height bytes.
void DecodeRows(const DibHeader& h, const std::vector<Rgba>& palette, std::span<const std::uint8_t> data,
                RgbaImage& image) {
  const int width = image.Width();
  const int height = image.Height();
  const std::size_t stride = static_cast<std::size_t>(RowStride(h.width, h.bit_count));
  const bool top_down = h.height < 0;

  Channel red, green, blue, alpha;
  if (h.bit_count == 16 || h.bit_count == 32) {
    if (h.has_masks) {
      red = Channel(h.masks[0]);
      green = Channel(h.masks[1]);
      blue = Channel(h.masks[2]);
      alpha = Channel(h.masks[3]);
    } else if (h.bit_count == 16) {
      red = Channel(0x7C00);
      green = Channel(0x03E0);
      blue = Channel(0x001F);
    } else {
      red = Channel(0x00FF0000);
      green = Channel(0x0000FF00);
      blue = Channel(0x000000FF);
      alpha = Channel(0xFF000000);
    }
  }

  bool any_alpha = false;
  for (int row = 0; row < height; ++row) {
    const int y = top_down ? row : height - 1 - row;
    const std::uint8_t* src = data.data() + static_cast<std::size_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      Rgba c;
      switch (h.bit_count) {
        case 1: c = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: c = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
        case 8: c = palette[src[x]]; break;
        case 24: {
          const std::uint8_t* p = src + static_cast<std::size_t>(x) * 3;
          c = Rgba{p[2], p[1], p[0], 255};
          break;
        }
        default: {
          std::uint32_t pixel = 0;
          if (h.bit_count == 16) {
            const std::uint8_t* p = src + static_cast<std::size_t>(x) * 2;
            pixel = static_cast<std::uint32_t>(p[0] | (p[1] << 8));
          } else {
            const std::uint8_t* p = src + static_cast<std::size_t>(x) * 4;
            pixel = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                    (std::uint32_t{p[3]} << 24);
          }
          c = Rgba{red.Read(pixel), green.Read(pixel), blue.Read(pixel), 255};
          if (alpha.Present()) {
            c.a = alpha.Read(pixel);
            any_alpha = any_alpha || c.a != 0;
          }
          break;
        }
      }
      image.Set(x, y, c);
    }
  }
  // An alpha channel that is zero everywhere is an unused reserved byte.
  if (alpha.Present() && !any_alpha)
    for (Rgba& p : image.Pixels()) p.a = 255;
}

// Decodes run-length encoded 4- or 8-bit data (bottom-up). Pixels the data
// never reaches keep palette entry 0; data that ends early ends the picture.
void DecodeRle(const DibHeader& h, const std::vector<Rgba>& palette, std::span<const std::uint8_t> data,
               RgbaImage& image) {
  const int width = image.Width();
  const int height = image.Height();
  for (Rgba& p : image.Pixels()) p = palette[0];
  const bool four = h.compression == kBiRle4;
  std::int64_t x = 0;
  std::int64_t row = 0;  // from the bottom
  auto put = [&](std::uint8_t index) {
    if (x < width && row < height) image.Set(static_cast<int>(x), static_cast<int>(height - 1 - row), palette[index]);
    ++x;
  };
  std::size_t i = 0;
  while (i + 1 < data.size() && row < height) {
    const std::uint8_t count = data[i];
    const std::uint8_t value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k)
        put(four ? static_cast<std::uint8_t>((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // move
      if (i + 1 >= data.size()) break;
      x += data[i];
      row += data[i + 1];
      i += 2;
    } else {  // literal run of `value` pixels, padded to a 16-bit boundary
      const std::size_t bytes = four ? (std::size_t{value} + 1) / 2 : value;
      if (data.size() - i < bytes) break;
      for (int k = 0; k < value; ++k) {
        const std::uint8_t b = data[i + static_cast<std::size_t>(four ? k / 2 : k)];
        put(four ? static_cast<std::uint8_t>((k & 1) ? b & 0x0F : b >> 4) : b);
      }
      i += bytes + (bytes & 1);
    }
  }
}

RgbaImage DecodeFromHeader(std::span<const std::uint8_t> bytes, const DibHeader& h, std::size_t palette_at,
                           std::size_t pixels_at, int height) {
  const std::vector<Rgba> palette = ReadPalette(bytes, palette_at, h);
  if (pixels_at > bytes.size()) Invalid();
  std::span<const std::uint8_t> data = bytes.subspan(pixels_at);
  RgbaImage image(static_cast<int>(h.width), height);
  if (h.compression == kBiRle4 || h.compression == kBiRle8) {
    if (h.size_image != 0 && h.size_image < data.size()) data = data.first(h.size_image);
    DecodeRle(h, palette, data, image);
    return image;
  }
  const std::uint64_t stride = RowStride(h.width, h.bit_count);
  if (stride > data.size() || static_cast<std::uint64_t>(height) > data.size() / stride) Invalid();
  DecodeRows(h, palette, data, image);
  return image;
}

std::size_t PaletteBytes(const DibHeader& h) { return PaletteEntries(h) * (h.core ? 3 : 4); }

struct ParsedFile {
  DibHeader header;
  std::size_t pixels_at = 0;
};

ParsedFile ParseFile(std::span<const std::uint8_t> file) {
  if (file.size() < kFileHeaderSize + 12 || file[0] != 'B' || file[1] != 'M') Invalid();
  ParsedFile parsed;
  parsed.header = ReadDibHeader(file, kFileHeaderSize);
  const std::size_t palette_at = kFileHeaderSize + parsed.header.header_size + parsed.header.masks_after_header;
  const std::size_t natural = palette_at + PaletteBytes(parsed.header);
  const std::uint32_t off_bits = U32(file, 10);
  // A zero offset means "right after the palette"; any other offset must lie
  // after the headers and inside the file.
  parsed.pixels_at = off_bits == 0 ? natural : off_bits;
  if (parsed.pixels_at < palette_at || parsed.pixels_at > file.size()) Invalid();
  return parsed;
}

}  // namespace

RgbaImage::RgbaImage(int width, int height, Rgba fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

BmpInfo ReadBmpInfo(std::span<const std::uint8_t> file) {
  const ParsedFile parsed = ParseFile(file);
  const DibHeader& h = parsed.header;
  return BmpInfo{static_cast<int>(h.width), static_cast<int>(h.height < 0 ? -h.height : h.height), h.bit_count,
                 h.height < 0};
}

RgbaImage DecodeBmp(std::span<const std::uint8_t> file) {
  const ParsedFile parsed = ParseFile(file);
  const DibHeader& h = parsed.header;
  const std::size_t palette_at = kFileHeaderSize + h.header_size + h.masks_after_header;
  return DecodeFromHeader(file, h, palette_at, parsed.pixels_at,
                          static_cast<int>(h.height < 0 ? -h.height : h.height));
}

RgbaImage DecodeIconDib(std::span<const std::uint8_t> dib) {
  DibHeader h = ReadDibHeader(dib, 0);
  if (h.height < 0 || h.compression == kBiRle4 || h.compression == kBiRle8) Invalid();
  // The stored height covers the colour rows and the mask rows.
  const int height = static_cast<int>(h.height / 2);
  if (height <= 0) Invalid();
  h.height = height;
  const std::size_t palette_at = h.header_size + h.masks_after_header;
  const std::size_t pixels_at = palette_at + PaletteBytes(h);
  RgbaImage image = DecodeFromHeader(dib, h, palette_at, pixels_at, height);

  const std::uint64_t colour_bytes = RowStride(h.width, h.bit_count) * static_cast<std::uint64_t>(height);
  const std::uint64_t mask_stride = RowStride(h.width, 1);
  const std::uint64_t mask_at = pixels_at + colour_bytes;
  const bool has_mask = mask_at <= dib.size() && (dib.size() - mask_at) / mask_stride >= static_cast<std::uint64_t>(height);
  bool any_alpha = false;
  if (h.bit_count == 32)
    for (const Rgba& p : image.Pixels()) any_alpha = any_alpha || p.a != 255;
  if (!has_mask) {
    // 32-bit images with alpha may leave the mask out; other depths need it.
    if (h.bit_count != 32) Invalid();
    return image;
  }
  if (any_alpha) return image;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* src = dib.data() + mask_at + static_cast<std::size_t>(row) * mask_stride;
    const int y = height - 1 - row;
    for (int x = 0; x < image.Width(); ++x)
      if ((src[x >> 3] >> (7 - (x & 7))) & 1) {
        Rgba c = image.At(x, y);
        c.a = 0;
        image.Set(x, y, c);
      }
  }
  return image;
}

namespace {

struct ColourCount {
  std::uint32_t rgb;  // 0x00RRGGBB
  std::uint32_t count;
};

int ChannelOf(std::uint32_t rgb, int channel) { return static_cast<int>((rgb >> (16 - 8 * channel)) & 0xFF); }

std::uint32_t KeyOf(Rgba c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// Median cut over the distinct colours: repeatedly splits the box with the
// widest channel range at the pixel-weighted median of that channel.
std::vector<Rgba> MedianCut(std::vector<ColourCount> colours, int max_colours) {
  struct Box {
    std::size_t begin, end;
    int channel;
    int range;
  };
  auto measure = [&](Box& box) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], ChannelOf(colours[i].rgb, c));
        hi[c] = std::max(hi[c], ChannelOf(colours[i].rgb, c));
      }
    box.channel = 0;
    for (int c = 1; c < 3; ++c)
      if (hi[c] - lo[c] > hi[box.channel] - lo[box.channel]) box.channel = c;
    box.range = hi[box.channel] - lo[box.channel];
  };
  std::vector<Box> boxes{{0, colours.size(), 0, 0}};
  measure(boxes[0]);
  while (static_cast<int>(boxes.size()) < max_colours) {
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
      return a.range < b.range;
    });
    if (widest->range == 0) break;
    Box box = *widest;
    std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
              colours.begin() + static_cast<std::ptrdiff_t>(box.end),
              [&](const ColourCount& a, const ColourCount& b) {
                return ChannelOf(a.rgb, box.channel) < ChannelOf(b.rgb, box.channel);
              });
    std::uint64_t total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
    std::uint64_t seen = 0;
    std::size_t split = box.begin;
    while (split < box.end - 1 && (seen += colours[split].count) < total / 2) ++split;
    ++split;  // the first box keeps [begin, split)
    if (split >= box.end) split = box.end - 1;
    Box first{box.begin, split, 0, 0};
    Box second{split, box.end, 0, 0};
    measure(first);
    measure(second);
    *widest = first;
    boxes.push_back(second);
  }
  std::vector<Rgba> palette;
  for (const Box& box : boxes) {
    std::uint64_t sum[3] = {0, 0, 0}, weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t(ChannelOf(colours[i].rgb, c)) * colours[i].count;
      weight += colours[i].count;
    }
    palette.push_back(Rgba{static_cast<std::uint8_t>((sum[0] + weight / 2) / weight),
                           static_cast<std::uint8_t>((sum[1] + weight / 2) / weight),
                           static_cast<std::uint8_t>((sum[2] + weight / 2) / weight), 255});
  }
  return palette;
}

std::uint8_t Nearest(const std::vector<Rgba>& palette, Rgba c) {
  std::size_t best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace

IndexedImage Quantize(const RgbaImage& image, int max_colours) {
  max_colours = std::clamp(max_colours, 1, 256);
  IndexedImage out;
  out.width = image.Width();
  out.height = image.Height();
  std::unordered_map<std::uint32_t, std::uint32_t> counts;
  std::vector<std::uint32_t> order;  // distinct colours in first-seen order
  for (const Rgba& p : image.Pixels()) {
    auto [it, inserted] = counts.try_emplace(KeyOf(p), 0);
    if (inserted) order.push_back(it->first);
    ++it->second;
  }
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  if (order.size() <= static_cast<std::size_t>(max_colours)) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      out.palette.push_back(Rgba{static_cast<std::uint8_t>(order[i] >> 16), static_cast<std::uint8_t>(order[i] >> 8),
                                 static_cast<std::uint8_t>(order[i]), 255});
      index_of[order[i]] = static_cast<std::uint8_t>(i);
    }
  } else {
    std::vector<ColourCount> colours;
    colours.reserve(order.size());
    for (std::uint32_t rgb : order) colours.push_back({rgb, counts[rgb]});
    out.palette = MedianCut(std::move(colours), max_colours);
    for (std::uint32_t rgb : order)
      index_of[rgb] = Nearest(out.palette, Rgba{static_cast<std::uint8_t>(rgb >> 16),
                                                static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)});
  }
  out.indices.reserve(image.Pixels().size());
  for (const Rgba& p : image.Pixels()) out.indices.push_back(index_of[KeyOf(p)]);
  return out;
}

namespace {

Bytes BmpHeaders(int width, int height, int bit_count, std::size_t palette_entries) {
  const std::uint64_t stride = RowStride(width, bit_count);
  const std::uint64_t image_size = stride * static_cast<std::uint64_t>(height);
  const std::uint64_t off_bits = kFileHeaderSize + kInfoHeaderSize + palette_entries * 4;
  if (off_bits + image_size > std::numeric_limits<std::uint32_t>::max()) Invalid();
  Bytes out;
  out.reserve(static_cast<std::size_t>(off_bits + image_size));
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(off_bits + image_size));
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(off_bits));
  PutU32(out, kInfoHeaderSize);
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint32_t>(bit_count));
  PutU32(out, kBiRgb);
  PutU32(out, static_cast<std::uint32_t>(image_size));
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, palette_entries == 256 ? 0 : static_cast<std::uint32_t>(palette_entries));
  PutU32(out, 0);
  return out;
}

void PadRow(Bytes& out, std::size_t row_start, std::uint64_t stride) {
  while (out.size() - row_start < stride) out.push_back(0);
}

}  // namespace

Bytes EncodeBmp(const RgbaImage& image, BmpFormat format) {
  if (image.Empty()) Invalid();
  if (format == BmpFormat::kIndexed8) return EncodeBmp(Quantize(image, 256));
  const int bit_count = format == BmpFormat::kBgra32 ? 32 : 24;
  Bytes out = BmpHeaders(image.Width(), image.Height(), bit_count, 0);
  const std::uint64_t stride = RowStride(image.Width(), bit_count);
  for (int y = image.Height() - 1; y >= 0; --y) {
    const std::size_t row_start = out.size();
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba c = image.At(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
      if (bit_count == 32) out.push_back(c.a);
    }
    PadRow(out, row_start, stride);
  }
  return out;
}

Bytes EncodeBmp(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.palette.empty() || image.palette.size() > 256 ||
      image.indices.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    Invalid();
  Bytes out = BmpHeaders(image.width, image.height, 8, image.palette.size());
  for (const Rgba& c : image.palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  const std::uint64_t stride = RowStride(image.width, 8);
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t row_start = out.size();
    const auto* row = image.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
      if (row[x] >= image.palette.size()) Invalid();
      out.push_back(row[x]);
    }
    PadRow(out, row_start, stride);
  }
  return out;
}

}  // namespace bookloom
