#include "core/appearance/icon.h"

#include <algorithm>
#include <cstdlib>

#include "core/platform/error.h"

namespace bookloom {

namespace {

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool IsPng(const Bytes& data) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data.size() >= 8 && std::equal(data.begin(), data.begin() + 8, kSignature);
}

IconCheckResult CheckLoadedIcon(const TMultiIcon& icon) {
  if (!icon.Loaded()) return {msg::kErrorLoadingIco, {}};
  for (int i = 0; i < icon.Count(); ++i) {
    if (icon.Entry(i).data_size != kEbookIconImageSize || !icon.DataInside(i)) continue;
    MemoryStream out;
    icon.WriteImageAsIcon(i, out);
    return {{}, std::move(out.Data())};
  }
  return {msg::kIconMustBe32x32, {}};
}

}  // namespace

TMultiIcon::TMultiIcon(Stream& source) : source_(source) {
  const std::uint64_t size = source_.Size();
  std::uint8_t header[kIconHeaderSize];
  source_.Seek(0);
  if (size < kIconHeaderSize || source_.Read(header, sizeof header) != sizeof header) return;
  if (Le16(header) != 0 || Le16(header + 2) != 1) return;
  loaded_ = true;
  declared_count_ = Le16(header + 4);
  const std::uint64_t room = (size - kIconHeaderSize) / kIconEntrySize;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(declared_count_), room));
  Bytes directory(count * kIconEntrySize);
  source_.ReadBuffer(directory.data(), directory.size());
  entries_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = directory.data() + i * kIconEntrySize;
    IconDirEntry e;
    e.width = p[0];
    e.height = p[0];  // the stored height byte is not trusted
    e.colour_count = p[2];
    e.reserved = p[3];
    e.planes = Le16(p + 4);
    e.bit_count = Le16(p + 6);
    e.data_size = Le32(p + 8);
    e.data_offset = Le32(p + 12);
    entries_.push_back(e);
  }
  images_.resize(count);
}

const IconDirEntry& TMultiIcon::Entry(int index) const {
  if (index < 0 || index >= Count()) Raise(msg::kIndexOutOfBounds);
  return entries_[static_cast<std::size_t>(index)];
}

std::array<std::uint8_t, 12> TMultiIcon::EntryBytes(int index) const {
  const IconDirEntry& e = Entry(index);
  Bytes b{e.width, e.height, e.colour_count, e.reserved};
  Put16(b, e.planes);
  Put16(b, e.bit_count);
  Put32(b, e.data_size);
  std::array<std::uint8_t, 12> out{};
  std::copy(b.begin(), b.end(), out.begin());
  return out;
}

bool TMultiIcon::DataInside(int index) const {
  const IconDirEntry& e = Entry(index);
  return std::uint64_t{e.data_offset} + e.data_size <= source_.Size();
}

Bytes TMultiIcon::ImageData(int index) const {
  const IconDirEntry& e = Entry(index);
  if (!DataInside(index)) Raise(msg::kStreamReadError);
  Bytes data(e.data_size);
  source_.Seek(e.data_offset);
  source_.ReadBuffer(data.data(), data.size());
  return data;
}

void TMultiIcon::WriteImageAsIcon(int index, Stream& out) const {
  const Bytes data = ImageData(index);
  const Bytes icon = MakeOneImageIcon(Entry(index), data);
  out.WriteBuffer(icon.data(), icon.size());
}

const RgbaImage& TMultiIcon::Image(int index) const {
  Entry(index);
  std::unique_ptr<RgbaImage>& slot = images_[static_cast<std::size_t>(index)];
  if (!slot) {
    const Bytes data = DataInside(index) ? ImageData(index) : Bytes{};
    // Compressed (PNG) entries are not drawn by this reader.
    if (data.empty() || IsPng(data)) Raise(msg::kIconNotValid);
    try {
      slot = std::make_unique<RgbaImage>(DecodeIconDib(data));
    } catch (const Error&) {
      Raise(msg::kIconNotValid);
    }
  }
  return *slot;
}

IconCheckResult CheckEbookIcon(const std::string& path) {
  const TFileIcon icon(path);
  return CheckLoadedIcon(icon);
}

IconCheckResult CheckEbookIcon(Stream& source) {
  const TMultiIcon icon(source);
  return CheckLoadedIcon(icon);
}

Bytes MakeOneImageIcon(const IconDirEntry& entry, std::span<const std::uint8_t> data) {
  Bytes out{0, 0, 1, 0, 1, 0, entry.width, entry.height, entry.colour_count, entry.reserved};
  Put16(out, entry.planes);
  Put16(out, entry.bit_count);
  Put32(out, entry.data_size);
  Put32(out, kOneImageIconDataOffset);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes BuildEbookIconImage(const RgbaImage& image) {
  constexpr int kSide = 32;
  if (image.Width() != kSide || image.Height() != kSide) Raise(msg::kIconMustBe32x32);
  // Masked pixels are black in the colour rows, so that drawing the mask and
  // then the colours leaves the background untouched.
  RgbaImage opaque = image;
  for (Rgba& p : opaque.Pixels()) p = p.a < 128 ? Rgba{0, 0, 0, 255} : Rgba{p.r, p.g, p.b, 255};
  IndexedImage indexed = Quantize(opaque, 256);
  indexed.palette.resize(256, Rgba{0, 0, 0, 255});

  Bytes out;
  out.reserve(kEbookIconImageSize);
  Put32(out, 40);
  Put32(out, kSide);
  Put32(out, kSide * 2);
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, kSide * kSide + kSide * kSide / 8);  // colour and mask bytes
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (const Rgba& c : indexed.palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
  for (int y = kSide - 1; y >= 0; --y)
    for (int x = 0; x < kSide; ++x) out.push_back(indexed.indices[static_cast<std::size_t>(y * kSide + x)]);
  for (int y = kSide - 1; y >= 0; --y)
    for (int byte = 0; byte < kSide / 8; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (image.At(byte * 8 + bit, y).a < 128) bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
      out.push_back(bits);
    }
  return out;
}

Bytes BuildEbookIconFile(const RgbaImage& image) {
  const Bytes data = BuildEbookIconImage(image);
  IconDirEntry entry;
  entry.width = 32;
  entry.height = 32;
  entry.colour_count = 0;  // 256 colours are written as 0
  entry.planes = 1;
  entry.bit_count = 8;
  entry.data_size = static_cast<std::uint32_t>(data.size());
  return MakeOneImageIcon(entry, data);
}

std::optional<int> IconDisplayIndex(const TMultiIcon& icon) {
  std::optional<int> best;
  int best_distance = 0, best_depth = 0;
  for (int i = 0; i < icon.Count(); ++i) {
    if (!icon.DataInside(i) || icon.Entry(i).data_size == 0) continue;
    const IconDirEntry& e = icon.Entry(i);
    const int side = e.width == 0 ? 256 : e.width;
    const int distance = std::abs(side - 32);
    int depth = e.bit_count;
    if (depth == 0) {
      depth = 8;
      for (int colours = 2, bits = 1; bits <= 8; colours *= 2, ++bits)
        if (e.colour_count != 0 && colours >= e.colour_count) {
          depth = bits;
          break;
        }
    }
    if (!best || distance < best_distance || (distance == best_distance && depth > best_depth)) {
      best = i;
      best_distance = distance;
      best_depth = depth;
    }
  }
  return best;
}

}  // namespace bookloom
