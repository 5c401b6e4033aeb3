#include "core/appearance/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/test_support.h"

namespace bookloom {
namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}

// A BMP file made by hand: file header, 40-byte info header, the extra bytes
// (masks or palette) and the pixel bytes as given.
Bytes HandBmp(int width, int height, int bits, std::uint32_t compression, const Bytes& extra, const Bytes& pixels,
              std::uint32_t colours_used = 0) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, static_cast<std::uint32_t>(54 + extra.size()));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bits));
  Put32(b, 30, compression);
  Put32(b, 34, static_cast<std::uint32_t>(pixels.size()));
  Put32(b, 46, colours_used);
  b.insert(b.end(), extra.begin(), extra.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

Bytes Palette(std::initializer_list<Rgba> colours) {
  Bytes out;
  for (const Rgba& c : colours) out.insert(out.end(), {c.b, c.g, c.r, 0});
  return out;
}

RgbaImage Sample(int width, int height) {
  RgbaImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.Set(x, y, Rgba{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60),
                           static_cast<std::uint8_t>((x + y) * 20), 255});
  return image;
}

TEST(BitmapTest, Bgr24RoundTripKeepsEveryPixelAndPadsRows) {
  const RgbaImage image = Sample(3, 2);  // 9 bytes per row -> padded to 12
  const Bytes file = EncodeBmp(image, BmpFormat::kBgr24);
  EXPECT_EQ(file.size(), 54u + 2 * 12);
  const BmpInfo info = ReadBmpInfo(file);
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.bit_count, 24);
  EXPECT_FALSE(info.top_down);
  EXPECT_EQ(DecodeBmp(file), image);
}

TEST(BitmapTest, Bgra32RoundTripKeepsAlpha) {
  RgbaImage image = Sample(2, 3);
  image.Set(1, 2, Rgba{10, 20, 30, 0});
  image.Set(0, 0, Rgba{1, 2, 3, 128});
  EXPECT_EQ(DecodeBmp(EncodeBmp(image, BmpFormat::kBgra32)), image);
}

TEST(BitmapTest, Indexed8RoundTripIsExactForFewColours) {
  RgbaImage image(5, 3, kWhite);
  image.Set(0, 0, kRed);
  image.Set(4, 2, kBlue);
  image.Set(2, 1, kGreen);
  const Bytes file = EncodeBmp(image, BmpFormat::kIndexed8);
  EXPECT_EQ(ReadBmpInfo(file).bit_count, 8);
  EXPECT_EQ(DecodeBmp(file), image);
}

TEST(BitmapTest, QuantizeManyColoursStaysCloseAndUsesAtMost256) {
  RgbaImage image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.Set(x, y, Rgba{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
                           static_cast<std::uint8_t>(255 - x * 2), 255});
  const IndexedImage indexed = Quantize(image, 256);
  ASSERT_LE(indexed.palette.size(), 256u);
  EXPECT_GT(indexed.palette.size(), 128u);
  ASSERT_EQ(indexed.indices.size(), 64u * 64u);
  const RgbaImage back = DecodeBmp(EncodeBmp(indexed));
  int worst = 0;
  for (std::size_t i = 0; i < back.Pixels().size(); ++i) {
    const Rgba a = image.Pixels()[i], b = back.Pixels()[i];
    worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
  }
  EXPECT_LE(worst, 24);
}

TEST(BitmapTest, OneBitBottomUpUsesPaletteAndBitOrder) {
  // 10 pixels wide: two data bytes per row, padded to 4. Bottom row first.
  const Bytes pixels = {0b10000000, 0b01000000, 0, 0,   // bottom row: x=0 and x=9 set
                        0b01000000, 0b00000000, 0, 0};  // top row: x=1 set
  const RgbaImage image = DecodeBmp(HandBmp(10, 2, 1, 0, Palette({kBlue, kRed}), pixels));
  EXPECT_EQ(image.At(0, 1), kRed);
  EXPECT_EQ(image.At(9, 1), kRed);
  EXPECT_EQ(image.At(1, 1), kBlue);
  EXPECT_EQ(image.At(1, 0), kRed);
  EXPECT_EQ(image.At(0, 0), kBlue);
}

TEST(BitmapTest, FourBitTopDownWithShortPalette) {
  // Negative height: rows from the top. Index 5 lies past the two stored
  // palette entries and shows black.
  const Bytes pixels = {0x01, 0x50, 0, 0, 0x10, 0x00, 0, 0};
  const RgbaImage image = DecodeBmp(HandBmp(3, -2, 4, 0, Palette({kWhite, kGreen}), pixels, 2));
  EXPECT_TRUE(ReadBmpInfo(HandBmp(3, -2, 4, 0, Palette({kWhite, kGreen}), pixels, 2)).top_down);
  EXPECT_EQ(image.At(0, 0), kWhite);
  EXPECT_EQ(image.At(1, 0), kGreen);
  EXPECT_EQ(image.At(2, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(image.At(0, 1), kGreen);
  EXPECT_EQ(image.At(1, 1), kWhite);
}

TEST(BitmapTest, SixteenBitDefaultAndBitfieldMasks) {
  // Default 5-5-5: 0x7C00 is full red.
  const RgbaImage red = DecodeBmp(HandBmp(1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0}));
  EXPECT_EQ(red.At(0, 0), kRed);
  // 5-6-5 masks after the header: 0x07E0 is full green.
  Bytes masks;
  Append32(masks, 0xF800);
  Append32(masks, 0x07E0);
  Append32(masks, 0x001F);
  const RgbaImage green = DecodeBmp(HandBmp(1, 1, 16, 3, masks, {0xE0, 0x07, 0, 0}));
  EXPECT_EQ(green.At(0, 0), kGreen);
}

TEST(BitmapTest, ThirtyTwoBitWithZeroAlphaEverywhereIsOpaque) {
  const Bytes pixels = {0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40, 0x00};
  const RgbaImage image = DecodeBmp(HandBmp(2, 1, 32, 0, {}, pixels));
  EXPECT_EQ(image.At(0, 0), (Rgba{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(image.At(1, 0), (Rgba{0x40, 0x50, 0x60, 255}));
}

TEST(BitmapTest, Rle8RunsLiteralsDeltaAndEndMarkers) {
  // 5 x 2, bottom-up. Bottom row: a run of two index 1, then a literal of
  // three (padded to an even length). Top row: move right by 2, one index 2.
  const Bytes rle = {2, 1, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 2, 0, 1, 2, 0, 1};
  const RgbaImage image = DecodeBmp(HandBmp(5, 2, 8, 1, Palette({kWhite, kRed, kBlue}), rle, 3));
  EXPECT_EQ(image.At(0, 1), kRed);
  EXPECT_EQ(image.At(1, 1), kRed);
  EXPECT_EQ(image.At(2, 1), kBlue);
  EXPECT_EQ(image.At(3, 1), kRed);
  EXPECT_EQ(image.At(4, 1), kBlue);
  EXPECT_EQ(image.At(0, 0), kWhite);  // skipped by the move: palette entry 0
  EXPECT_EQ(image.At(2, 0), kBlue);
  EXPECT_EQ(image.At(3, 0), kWhite);
}

TEST(BitmapTest, Rle4AlternatesNibbles) {
  const Bytes rle = {3, 0x12, 0, 1};
  const RgbaImage image = DecodeBmp(HandBmp(3, 1, 4, 2, Palette({kWhite, kRed, kBlue}), rle, 3));
  EXPECT_EQ(image.At(0, 0), kRed);
  EXPECT_EQ(image.At(1, 0), kBlue);
  EXPECT_EQ(image.At(2, 0), kRed);
}

TEST(BitmapTest, CoreHeaderWithThreeBytePalette) {
  Bytes b(14 + 12, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, 14 + 12 + 6);
  Put32(b, 14, 12);
  Put16(b, 18, 1);
  Put16(b, 20, 1);
  Put16(b, 22, 1);
  Put16(b, 24, 1);
  b.insert(b.end(), {0, 0, 0, 255, 0, 0});  // black, blue (B, G, R)
  b.insert(b.end(), {0x80, 0, 0, 0});
  EXPECT_EQ(DecodeBmp(b).At(0, 0), kBlue);
}

// Damaged and hostile files: every one is refused with the one message.
TEST(BitmapTest, DamagedFilesAreRefusedWithTheBitmapMessage) {
  const Bytes good = EncodeBmp(Sample(4, 4), BmpFormat::kBgr24);
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"header only", Bytes(good.begin(), good.begin() + 20)},
      {"truncated pixels", Bytes(good.begin(), good.end() - 1)},
      {"huge width", with([](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); })},
      {"huge height", with([](Bytes& b) { Put32(b, 22, 0x7FFFFFFF); })},
      {"most negative height", with([](Bytes& b) { Put32(b, 22, 0x80000000); })},
      {"zero width", with([](Bytes& b) { Put32(b, 18, 0); })},
      {"zero height", with([](Bytes& b) { Put32(b, 22, 0); })},
      {"negative width", with([](Bytes& b) { Put32(b, 18, 0xFFFFFFFF); })},
      {"offset past end", with([](Bytes& b) { Put32(b, 10, 0xFFFFFF00); })},
      {"offset inside header", with([](Bytes& b) { Put32(b, 10, 20); })},
      {"header size huge", with([](Bytes& b) { Put32(b, 14, 0xFFFFFFF0); })},
      {"header size odd", with([](Bytes& b) { Put32(b, 14, 17); })},
      {"bit count 7", with([](Bytes& b) { Put16(b, 28, 7); })},
      {"jpeg compression", with([](Bytes& b) { Put32(b, 30, 4); })},
      {"rle8 on 24 bits", with([](Bytes& b) { Put32(b, 30, 1); })},
      {"wrong magic", with([](Bytes& b) { b[0] = 'X'; })},
      {"rle huge", HandBmp(0x10000, 0x10000, 8, 1, Palette({kWhite}), {0, 1}, 1)},
      {"palette past end", HandBmp(2, 2, 8, 0, {}, {}, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_ERROR_MSG(DecodeBmp(c.file), "Bitmap image is not valid");
  }
}

TEST(BitmapTest, IconDibAppliesMask) {
  // A 2 x 2 24-bit icon image: stored height 4, colour rows then mask rows.
  Bytes dib(40, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, 2);
  Put32(dib, 8, 4);
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  const Bytes colour = {0, 0, 255, 0, 255, 0, 0, 0,   // bottom: red, green + pad
                        255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white + pad
  dib.insert(dib.end(), colour.begin(), colour.end());
  dib.insert(dib.end(), {0x40, 0, 0, 0, 0x80, 0, 0, 0});  // bottom x=1, top x=0 masked
  const RgbaImage image = DecodeIconDib(dib);
  ASSERT_EQ(image.Width(), 2);
  ASSERT_EQ(image.Height(), 2);
  EXPECT_EQ(image.At(0, 1), kRed);
  EXPECT_EQ(image.At(1, 1).a, 0);
  EXPECT_EQ(image.At(0, 0).a, 0);
  EXPECT_EQ(image.At(1, 0), kWhite);
  dib.resize(dib.size() - 3);  // mask cut short
  EXPECT_ERROR_MSG(DecodeIconDib(dib), "Bitmap image is not valid");
}

TEST(BitmapTest, EncodingAnEmptyImageIsRefused) {
  EXPECT_ERROR_MSG(EncodeBmp(RgbaImage()), "Bitmap image is not valid");
}

}  // namespace
}  // namespace bookloom
