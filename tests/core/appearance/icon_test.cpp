#include "core/appearance/icon.h"

#include <gtest/gtest.h>

#include "core/appearance/picture.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A true-colour icon image (32 bits, alpha used, mask all clear).
Bytes TrueColourDib(int side, Rgba colour) {
  Bytes b;
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(side));
  Put32(b, static_cast<std::uint32_t>(side * 2));
  Put16(b, 1);
  Put16(b, 32);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int i = 0; i < side * side; ++i) b.insert(b.end(), {colour.b, colour.g, colour.r, colour.a});
  const int mask_stride = (side + 31) / 32 * 4;
  b.insert(b.end(), static_cast<std::size_t>(mask_stride * side), 0);
  return b;
}

// A 32 x 32 picture of four colours with a transparent corner.
RgbaImage IconPicture() {
  RgbaImage image(32, 32, Rgba{200, 30, 30, 255});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (x >= 16) image.Set(x, y, Rgba{20, 40, 220, 255});
      if (y >= 24) image.Set(x, y, Rgba{250, 250, 250, 255});
      if (x < 4 && y < 4) image.Set(x, y, Rgba{0, 0, 0, 0});
    }
  return image;
}

struct Image {
  std::uint8_t width;
  std::uint8_t stored_height;
  std::uint8_t colours;
  std::uint16_t bits;
  Bytes data;
  std::uint32_t offset_override = 0;  // 0: the real offset
  std::uint32_t size_override = 0;    // 0: the real size
};

// An icon file with the images in the given order, data after the directory.
Bytes IconFile(const std::vector<Image>& images, int count_override = -1) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(count_override >= 0 ? count_override : static_cast<int>(images.size())));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const Image& image : images) {
    b.insert(b.end(), {image.width, image.stored_height, image.colours, 0});
    Put16(b, 1);
    Put16(b, image.bits);
    Put32(b, image.size_override ? image.size_override : static_cast<std::uint32_t>(image.data.size()));
    Put32(b, image.offset_override ? image.offset_override : offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const Image& image : images) b.insert(b.end(), image.data.begin(), image.data.end());
  return b;
}

std::string AsText(const Bytes& b) { return {b.begin(), b.end()}; }

TEST(IconTest, EbookIconImageHasTheFixedLayout) {
  const Bytes image = BuildEbookIconImage(IconPicture());
  ASSERT_EQ(image.size(), kEbookIconImageSize);
  EXPECT_EQ(image[0], 40);             // header size
  EXPECT_EQ(image[4], 32);             // width
  EXPECT_EQ(image[8], 64);             // height: colour rows and mask rows
  EXPECT_EQ(image[14], 8);             // bits per pixel
  const RgbaImage back = DecodeIconDib(image);
  // Four colours fit the palette exactly; the masked corner comes back
  // transparent (and black, as the colour rows store it).
  EXPECT_EQ(back, IconPicture());
  EXPECT_ERROR_MSG(BuildEbookIconImage(RgbaImage(16, 16)), "Icon must be 32x32 pixels and 256 colors");
}

TEST(IconTest, EbookIconFileIsAOneImageIconThatLoadsAsAPicture) {
  const Bytes file = BuildEbookIconFile(IconPicture());
  ASSERT_EQ(file.size(), 22 + kEbookIconImageSize);
  const Bytes head(file.begin(), file.begin() + 22);
  EXPECT_EQ(head, (Bytes{0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 8, 0, 0xA8, 0x08, 0, 0, 22, 0, 0, 0}));
  const Picture picture = Picture::FromBytes(PictureKind::kIcon, file);
  EXPECT_EQ(picture.Width(), 32);
  EXPECT_EQ(picture.Height(), 32);
  EXPECT_EQ(picture.Decode().At(20, 10), (Rgba{20, 40, 220, 255}));
  EXPECT_EQ(picture.Decode().At(1, 1).a, 0);
}

TEST(IconTest, CheckTakesTheFirst256ColourImageAndWritesItAlone) {
  const Bytes image256 = BuildEbookIconImage(IconPicture());
  // The 32 x 32 entry stores a wrong height byte; the reader takes the width.
  const Bytes file = IconFile({{16, 16, 0, 32, TrueColourDib(16, Rgba{1, 2, 3, 255})},
                               {48, 48, 0, 32, TrueColourDib(48, Rgba{4, 5, 6, 255})},
                               {32, 7, 0, 8, image256},
                               {32, 32, 0, 8, image256}});
  TempDir dir;
  const std::string path = dir.Write("multi.ico", AsText(file));

  TFileIcon icon(path);
  ASSERT_TRUE(icon.Loaded());
  EXPECT_EQ(icon.Count(), 4);
  EXPECT_EQ(icon.Entry(2).height, 32);
  EXPECT_EQ(icon.Entry(1).data_size, TrueColourDib(48, {}).size());

  const IconCheckResult result = CheckEbookIcon(path);
  ASSERT_TRUE(result.Accepted()) << result.message;
  Bytes expected{0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 8, 0, 0xA8, 0x08, 0, 0, 22, 0, 0, 0};
  expected.insert(expected.end(), image256.begin(), image256.end());
  EXPECT_EQ(result.icon, expected);
  EXPECT_EQ(Picture::FromBytes(PictureKind::kIcon, result.icon).Width(), 32);

  // Drawn at the standard size the icon shows a 32 x 32 entry.
  EXPECT_EQ(IconDisplayIndex(icon), 2);
}

TEST(IconTest, CheckRefusals) {
  const Bytes image256 = BuildEbookIconImage(IconPicture());
  Bytes bad_type = IconFile({{32, 32, 0, 8, image256}});
  bad_type[2] = 2;  // a cursor file
  const struct {
    const char* name;
    Bytes file;
    std::string_view message;
  } cases[] = {
      {"text file", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'}, msg::kErrorLoadingIco},
      {"empty file", Bytes{}, msg::kErrorLoadingIco},
      {"cursor type", bad_type, msg::kErrorLoadingIco},
      {"true colour only", IconFile({{32, 32, 0, 32, TrueColourDib(32, Rgba{9, 9, 9, 255})}}), msg::kIconMustBe32x32},
      {"no entries", IconFile({}), msg::kIconMustBe32x32},
      {"count larger than the directory", IconFile({}, 5000), msg::kIconMustBe32x32},
      {"right size, data past the end", IconFile({{32, 32, 0, 8, {}, 0xFFFFFF00, 2216}}), msg::kIconMustBe32x32},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IconCheckResult result = CheckEbookIcon(dir.Write("x.ico", AsText(c.file)));
    EXPECT_EQ(result.message, c.message);
    EXPECT_TRUE(result.icon.empty());
  }
  EXPECT_ERROR_MSG(CheckEbookIcon(dir.Path() + "missing.ico"), "Cannot open file " + dir.Path() + "missing.ico");
}

TEST(IconTest, HostileDirectoryEntriesAreSkippedOrRefused) {
  const Bytes image256 = BuildEbookIconImage(IconPicture());
  // The declared count exceeds the directory; one entry claims the size but
  // points outside the file; the real image comes after it.
  Bytes file = IconFile({{32, 32, 0, 8, {}, 0x7FFFFFFF, 2216}, {32, 32, 0, 8, image256}}, 60000);
  MemoryStream stream(file);
  const TMultiIcon icon(stream);
  ASSERT_TRUE(icon.Loaded());
  EXPECT_EQ(icon.DeclaredCount(), 60000);
  EXPECT_GE(icon.Count(), 2);
  EXPECT_FALSE(icon.DataInside(0));
  EXPECT_ERROR_MSG(icon.ImageData(0), "Stream read error");
  EXPECT_ERROR_MSG(icon.Entry(icon.Count()), "Index out of bounds");
  const IconCheckResult result = CheckEbookIcon(stream);
  ASSERT_TRUE(result.Accepted());
  EXPECT_EQ(Bytes(result.icon.begin() + 22, result.icon.end()), image256);

  // As a picture: a header that passes with garbage image data is refused.
  Bytes garbage = IconFile({{32, 32, 0, 8, Bytes(2216, 0xEE)}});
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kIcon, garbage), "Icon image is not valid");
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kIcon, IconFile({})), "Icon image is not valid");
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kIcon, Bytes{'M', 'Z'}), "Icon image is not valid");
}

}  // namespace
}  // namespace bookloom
