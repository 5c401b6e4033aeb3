#include "core/appearance/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

RgbaImage Squares(int width, int height) {
  RgbaImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.Set(x, y, x < width / 2 ? Rgba{230, 20, 20, 255} : Rgba{20, 20, 230, 255});
  return image;
}

std::string AsText(const Bytes& b) { return {b.begin(), b.end()}; }

TEST(PictureTest, JpegLoadsWithItsSizeAndDecodesNearTheOriginal) {
  const Bytes jpeg = EncodeJpeg(Squares(24, 10), 95);
  const Picture picture = Picture::FromBytes(PictureKind::kJpeg, jpeg);
  EXPECT_EQ(picture.Kind(), PictureKind::kJpeg);
  EXPECT_EQ(picture.Width(), 24);
  EXPECT_EQ(picture.Height(), 10);
  EXPECT_EQ(picture.Data(), jpeg);
  const Rgba left = picture.Decode().At(2, 5);
  EXPECT_NEAR(left.r, 230, 12);
  EXPECT_NEAR(left.b, 20, 12);
}

TEST(PictureTest, GifRoundTripIsExactWithTransparency) {
  RgbaImage image = Squares(9, 7);
  image.Set(0, 0, Rgba{0, 0, 0, 0});
  image.Set(8, 6, Rgba{0, 0, 0, 0});
  const Picture picture = Picture::FromBytes(PictureKind::kGif, EncodeGif(image));
  EXPECT_EQ(picture.Width(), 9);
  EXPECT_EQ(picture.Height(), 7);
  EXPECT_EQ(picture.Decode(), image);
}

TEST(PictureTest, DamagedJpegAndGifReportTheLibraryMessage) {
  const Bytes jpeg = EncodeJpeg(Squares(8, 8));
  const Bytes gif = EncodeGif(Squares(8, 8));
  const Bytes text{'h', 'e', 'l', 'l', 'o'};
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kJpeg, text), "Not a JPEG file: starts with 0x68 0x65");
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kJpeg, Bytes(jpeg.begin(), jpeg.begin() + 2)),
                   "JPEG datastream contains no image");
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kJpeg, Bytes{}), "Empty input file");
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kGif, text), "Failed to read from given file");
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kGif, Bytes{}), "Failed to read from given file");
  const Bytes longer_text{'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't'};
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kGif, longer_text), "Data is not in GIF format");
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kGif, jpeg), "Data is not in GIF format");
  // Cut inside the image data: giflib reports the failed read.
  for (std::size_t keep : {std::size_t{13}, gif.size() / 2, gif.size() - 3}) {
    SCOPED_TRACE(keep);
    try {
      Picture::FromBytes(PictureKind::kGif, Bytes(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(keep)));
      ADD_FAILURE() << "truncated GIF loaded";
    } catch (const Error& error) {
      EXPECT_FALSE(std::string(error.what()).empty());
    }
  }
}

TEST(PictureTest, HugeGifScreenIsRefusedBeforeAllocating) {
  Bytes gif = EncodeGif(Squares(4, 4));
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // logical screen 65535 x 65535
  EXPECT_ERROR_MSG(Picture::FromBytes(PictureKind::kGif, gif), "GIF image is too large");
}

TEST(PictureTest, KindFromExtension) {
  const struct {
    const char* path;
    PictureKind kind;
  } cases[] = {{"/a/logo.bmp", PictureKind::kBitmap}, {"logo.JPG", PictureKind::kJpeg},
               {"x.jpeg", PictureKind::kJpeg},        {"x.Gif", PictureKind::kGif},
               {"c:\\dir.v2\\x.ico", PictureKind::kIcon}};
  for (const auto& c : cases) EXPECT_EQ(PictureKindForPath(c.path), c.kind) << c.path;
  EXPECT_ERROR_MSG(PictureKindForPath("/a.b/readme.txt"), "Unknown picture file extension (.txt)");
  EXPECT_ERROR_MSG(PictureKindForPath("/a.b/noext"), "Unknown picture file extension (noext)");
  EXPECT_EQ(PictureExtension(PictureKind::kBitmap), ".bmp");
  EXPECT_EQ(PictureExtension(PictureKind::kJpeg), ".jpg");
  EXPECT_EQ(PictureExtension(PictureKind::kGif), ".gif");
  EXPECT_EQ(PictureExtension(PictureKind::kIcon), ".ico");
}

TEST(PictureTest, LoadFileByExtensionAndSaveWritesTheSameBytes) {
  TempDir dir;
  // A 16-bit bitmap: saving must not re-encode it as 24 bits.
  Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 16, 0};
  bmp.resize(54, 0);
  bmp.insert(bmp.end(), {0x1F, 0x00, 0, 0});
  const struct {
    const char* name;
    Bytes data;
    PictureKind kind;
  } files[] = {{"a.bmp", bmp, PictureKind::kBitmap},
               {"b.JPEG", EncodeJpeg(Squares(5, 3)), PictureKind::kJpeg},
               {"c.gif", EncodeGif(Squares(5, 3)), PictureKind::kGif},
               {"d.ico", BuildEbookIconFile(Squares(32, 32)), PictureKind::kIcon}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const Picture picture = Picture::LoadFile(dir.Write(f.name, AsText(f.data)));
    EXPECT_EQ(picture.Kind(), f.kind);
    const std::string saved = dir.Path() + "logo" + std::string(picture.Extension());
    picture.SaveToFile(saved);
    EXPECT_EQ(ReadFileBytes(saved), f.data);
    MemoryStream stream;
    stream.WriteBytes("xy");
    picture.SaveToStream(stream);
    EXPECT_EQ(stream.Size(), 2 + f.data.size());
  }
  EXPECT_EQ(Picture::LoadFile(dir.Path() + "a.bmp").Decode().At(0, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_ERROR_MSG(Picture::LoadFile(dir.Path() + "none.gif"), "Cannot open file " + dir.Path() + "none.gif");
}

TEST(PictureTest, ABitmapOnlyLoadRefusesEveryOtherFormat) {
  TempDir dir;
  const std::string jpeg = dir.Write("photo.bmp", AsText(EncodeJpeg(Squares(4, 4))));
  const std::string gif = dir.Write("anim.gif", AsText(EncodeGif(Squares(4, 4))));
  const std::string bmp = dir.Write("glyph.jpg", AsText(EncodeBmp(Squares(4, 4))));
  EXPECT_ERROR_MSG(Picture::LoadBitmapFile(jpeg), "Bitmap image is not valid");
  EXPECT_ERROR_MSG(Picture::LoadBitmapFile(gif), "Bitmap image is not valid");
  // The content decides, not the name.
  const Picture glyph = Picture::LoadBitmapFile(bmp);
  EXPECT_EQ(glyph.Kind(), PictureKind::kBitmap);
  EXPECT_EQ(glyph.Width(), 4);
  // Loading by extension takes the ".jpg" name at its word.
  EXPECT_THROW(Picture::LoadFile(bmp), Error);
}

TEST(PictureTest, FromImageMakesABitmap) {
  const Picture picture = Picture::FromImage(Squares(6, 2), BmpFormat::kIndexed8);
  EXPECT_EQ(picture.Kind(), PictureKind::kBitmap);
  EXPECT_EQ(picture.Width(), 6);
  EXPECT_EQ(picture.Decode(), Squares(6, 2));
  EXPECT_TRUE(Picture().Empty());
}

}  // namespace
}  // namespace bookloom
