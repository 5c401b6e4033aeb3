// Checks the pictures and skins kept under resources/ as the product reads
// them: sizes and depths the windows rely on, skin metrics that fit their
// bitmaps, the icon image the reader runtime carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include "core/appearance/bitmap.h"
#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/skin_geometry.h"
#include "core/appearance/theme.h"
#include "core/appearance/toolbar_commands.h"
#include "core/platform/stream.h"

namespace bookloom {
namespace {

const std::string kResources = std::string(BOOKLOOM_SOURCE_DIR) + "/resources/";

struct PictureCase {
  std::string path;  // under resources/
  int width;
  int height;
  int bit_count;
  friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.path; }
};

class ShippedPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ShippedPicture, HasItsSizeAndDepth) {
  const PictureCase& c = GetParam();
  const Bytes file = ReadFileBytes(kResources + c.path);
  const BmpInfo info = ReadBmpInfo(file);
  EXPECT_EQ(info.width, c.width);
  EXPECT_EQ(info.height, c.height);
  EXPECT_EQ(info.bit_count, c.bit_count);
  EXPECT_EQ(DecodeBmp(file).Width(), c.width);
}

std::vector<PictureCase> PictureCases() {
  std::vector<PictureCase> cases = {
      {"logo.bmp", 100, 30, 24},       {"Toolbar.bmp", 400, 48, 24}, {"splash.bmp", 400, 245, 24},
      {"about.bmp", 400, 245, 24},     {"nodes/nodes.bmp", 128, 16, 32},
  };
  for (int i = 0; i < 8; ++i) cases.push_back({"nodes/node" + std::to_string(i) + ".bmp", 16, 16, 32});
  for (const ToolbarCommand& command : kToolbarCommands) {
    cases.push_back({"Buttons/" + std::string(command.buttons_file), 24, 24, 24});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Resources, ShippedPicture, ::testing::ValuesIn(PictureCases()),
                         [](const ::testing::TestParamInfo<PictureCase>& param) {
                           std::string name = param.param.path;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

// A toolbar draws a glyph with its bottom-left pixel's colour as the
// transparent one, so that pixel must be the plain background.
TEST(ShippedButtons, BottomLeftPixelIsTheBackground) {
  for (const ToolbarCommand& command : kToolbarCommands) {
    const RgbaImage glyph = DecodeBmp(ReadFileBytes(kResources + "Buttons/" + std::string(command.buttons_file)));
    EXPECT_EQ(glyph.At(0, glyph.Height() - 1), (Rgba{0xF0, 0xF0, 0xF0, 255})) << command.buttons_file;
  }
}

TEST(ShippedNodes, StripHoldsTheEightImagesInOrder) {
  const RgbaImage strip = DecodeBmp(ReadFileBytes(kResources + "nodes/nodes.bmp"));
  for (int i = 0; i < 8; ++i) {
    const RgbaImage node = DecodeBmp(ReadFileBytes(kResources + "nodes/node" + std::to_string(i) + ".bmp"));
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) ASSERT_EQ(strip.At(16 * i + x, y), node.At(x, y)) << "node " << i;
    }
  }
}

TEST(ShippedIcon, IsAcceptedAsTheEbookIcon) {
  const IconCheckResult result = CheckEbookIcon(kResources + "Default.ico");
  ASSERT_TRUE(result.Accepted()) << result.message;
  MemoryStream stream(result.icon);
  TMultiIcon icon(stream);
  ASSERT_EQ(icon.Count(), 1);
  EXPECT_EQ(icon.Entry(0).data_size, kEbookIconImageSize);
  EXPECT_EQ(icon.Image(0).Width(), 32);
}

struct SkinCase {
  std::string folder;
  bool rounded;
  friend void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.folder; }
};

class ShippedSkin : public ::testing::TestWithParam<SkinCase> {};

TEST_P(ShippedSkin, MetricsFitItsBitmaps) {
  const std::string folder = kResources + "Themes/" + GetParam().folder + "/";
  ThemeState theme;
  ASSERT_TRUE(LoadThemeMetrics(ThemeIniPath(folder), theme));
  LoadThemeBitmaps(folder, theme);
  const ThemeMetrics& m = theme.metrics;
  ASSERT_FALSE(theme.CaptionBar.Empty());
  ASSERT_FALSE(theme.Borders.Empty());
  ASSERT_FALSE(theme.CapButton.Empty());

  EXPECT_EQ(theme.CaptionBar.Width(), 2 * (m.CaptionLeft + m.CaptionMid + m.CaptionRight));
  EXPECT_EQ(theme.CaptionBar.Height(), m.CaptionHeight);
  EXPECT_EQ(theme.Borders.Width(), 5 * m.BorderWidth);
  EXPECT_GE(theme.Borders.Height(), m.BorderHeight);
  EXPECT_EQ(theme.CapButton.Width(), 4 * m.CaptionButtonWidth);
  EXPECT_EQ(theme.CapButton.Height(), m.CaptionButtonHeight);

  // The buttons sit inside the caption bar, on its right piece, side by
  // side without overlapping, clear of the window's outer edge.
  EXPECT_LE(m.CaptionButtonTop + m.CaptionButtonHeight, m.CaptionHeight);
  EXPECT_GE(m.CloseButtonLeft - m.CaptionButtonWidth, 1);
  EXPECT_GE(m.MaxButtonLeft - m.CloseButtonLeft, m.CaptionButtonWidth);
  EXPECT_GE(m.MinButtonLeft - m.MaxButtonLeft, m.CaptionButtonWidth);
  EXPECT_LE(m.MinButtonLeft, m.CaptionRight);

  EXPECT_EQ(theme.RoundedFrame, GetParam().rounded);
  if (theme.RoundedFrame) {
    EXPECT_EQ(theme.CaptionBar.At(0, 0).ColorRef(), 0xFF00FFu);
  }
  const Picture preview = Picture::LoadFile(folder + "preview.jpg");
  EXPECT_EQ(preview.Width(), 265);
  EXPECT_EQ(preview.Height(), 217);
}

INSTANTIATE_TEST_SUITE_P(Resources, ShippedSkin,
                         ::testing::Values(SkinCase{"Ocean", true}, SkinCase{"Graphite", false},
                                           SkinCase{"Parchment", false}, SkinCase{"Meadow", false}),
                         [](const ::testing::TestParamInfo<SkinCase>& param) { return param.param.folder; });

TEST(ShippedSkins, AreAllListedUnderTheirNames) {
  std::vector<std::string> names;
  for (const ThemeListEntry& entry : ListThemes(kResources)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Graphite", "Meadow", "Ocean", "Parchment"}));
}

}  // namespace
}  // namespace bookloom
