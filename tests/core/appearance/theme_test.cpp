#include "core/appearance/theme.h"

#include <gtest/gtest.h>

#include "core/platform/text.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

std::string AsText(const Bytes& b) { return {b.begin(), b.end()}; }

// A caption bar bitmap whose top-left pixel is corner and the rest grey.
std::string CaptionBarBmp(Rgba corner, int width = 40, int height = 20) {
  RgbaImage image(width, height, Rgba{128, 128, 128, 255});
  image.Set(0, 0, corner);
  return AsText(EncodeBmp(image));
}

constexpr Rgba kMagenta{255, 0, 255, 255};

TEST(ThemeTest, ListThemesSkipsDottedNamelessAndIniLessEntries) {
  TempDir tool;
  tool.Write("Themes/Blue/Blue.ini", "[Theme]\r\nThemeName=Blue Sky\r\n");
  tool.Write("Themes/My.Skin/My.Skin.ini", "[Theme]\r\nThemeName=Dotted\r\n");
  tool.Write("Themes/Green/Green.ini", "[ThemeMetrics]\r\nCaptionHeight=22\r\n");
  tool.Write("Themes/Red/other.ini", "[Theme]\r\nThemeName=Red\r\n");
  tool.Write("Themes/Plain", "[Theme]\r\nThemeName=File\r\n");
  const std::vector<ThemeListEntry> themes = ListThemes(tool.Path());
  ASSERT_EQ(themes.size(), 1u);
  EXPECT_EQ(themes[0].name, "Blue Sky");
  EXPECT_EQ(themes[0].folder, tool.Path() + "Themes/Blue/");
}

TEST(ThemeTest, ListThemesFindsFolderAndIniWithoutRegardToCase) {
  TempDir tool;
  tool.Write("themes/Ocean/OCEAN.INI", "[theme]\r\nthemename = Deep Ocean \r\n");
  const std::vector<ThemeListEntry> themes = ListThemes(tool.Path());
  ASSERT_EQ(themes.size(), 1u);
  EXPECT_EQ(themes[0].name, "Deep Ocean");
  EXPECT_EQ(themes[0].folder, tool.Path() + "themes/Ocean/");
  EXPECT_EQ(ThemeIniPath(themes[0].folder), tool.Path() + "themes/Ocean/Ocean.ini");

  TempDir empty;
  EXPECT_TRUE(ListThemes(empty.Path()).empty());
}

// A Linux folder name may hold ":" and "\": the skin is listed under its
// whole name and its theme file is the one named after all of it.
TEST(ThemeTest, FolderNamesWithColonOrBackslashNameTheirThemeFile) {
  for (const std::string name : {"Sea:Night", "Blue\\Grey"}) {
    TempDir tool;
    tool.Write("Themes/" + name + "/" + name + ".ini",
               "[Theme]\r\nThemeName=Skin\r\n[ThemeMetrics]\r\nCaptionHeight=31\r\n");
    const std::vector<ThemeListEntry> themes = ListThemes(tool.Path());
    ASSERT_EQ(themes.size(), 1u) << name;
    EXPECT_EQ(ThemeFolderName(themes[0].folder), name);
    EXPECT_EQ(ThemeIniPath(themes[0].folder), themes[0].folder + name + ".ini");
    ThemeMetrics metrics;
    // Found without regard to the case of its name, as the preview loads it.
    EXPECT_TRUE(LoadThemeMetrics(themes[0].folder + AsciiUpper(name) + ".ini", metrics)) << name;
    EXPECT_EQ(metrics.CaptionHeight, 31) << name;
  }
}

TEST(ThemeTest, MetricsWithoutColourSectionTakeTheDefaults) {
  TempDir dir;
  const std::string ini = dir.Write("Blue.ini",
                                    "[ThemeMetrics]\r\n"
                                    "CaptionHeight=$1A\r\n"
                                    "CaptionMid=wide\r\n"
                                    "MaxButtonLeft=99\r\n"
                                    "MaxButtonLeftt=50\r\n"
                                    "BorderWidth=70000\r\n"
                                    "CapTextPos=-3\r\n");
  ThemeMetrics m;
  m.CaptionLeft = 1;  // every key is read: the old value goes
  ASSERT_TRUE(LoadThemeMetrics(ini, m));
  EXPECT_EQ(m.CaptionHeight, 26);
  EXPECT_EQ(m.CaptionMid, 20);
  EXPECT_EQ(m.CaptionLeft, 100);
  EXPECT_EQ(m.MaxButtonLeft, 50);
  EXPECT_EQ(m.BorderWidth, 4464);  // 70000 in 16 bits
  EXPECT_EQ(m.BorderHeight, 6);
  EXPECT_EQ(m.CapTextPos, -3);
  EXPECT_EQ(m.HighColor, 15651520);
  EXPECT_EQ(m.HighBorderColor, 12937777);
  EXPECT_EQ(m.HighTextColor, 2105376);
  EXPECT_EQ(m.BackColor, 0);
  EXPECT_EQ(m.ToolsColor, 0);
}

TEST(ThemeTest, ToolsColorDefaultsToTheBackColorRead) {
  TempDir dir;
  dir.Write("Blue.ini", "[ThemeColor]\r\nBackColor=$00FF8040\r\nCapTextColor=255\r\n");
  ThemeMetrics m;
  ASSERT_TRUE(LoadThemeMetrics(dir.Path() + "blue.INI", m));  // name case does not matter
  EXPECT_EQ(m.BackColor, 0xFF8040);
  EXPECT_EQ(m.ToolsColor, 0xFF8040);
  EXPECT_EQ(m.CapTextColor, 255);

  dir.Write("Blue.ini", "[ThemeColor]\r\nBackColor=1\r\nToolsColor=2\r\n");
  ASSERT_TRUE(LoadThemeMetrics(dir.Path() + "Blue.ini", m));
  EXPECT_EQ(m.ToolsColor, 2);
}

TEST(ThemeTest, MissingIniLeavesTheValuesAsTheyWere) {
  TempDir dir;
  ThemeMetrics m;
  m.CaptionHeight = 33;
  const ThemeMetrics before = m;
  EXPECT_FALSE(LoadThemeMetrics(dir.Path() + "None.ini", m));
  EXPECT_FALSE(LoadThemeMetrics(dir.Path() + "nofolder/None.ini", m));
  EXPECT_EQ(m, before);
}

TEST(ThemeTest, KeysAreReadInTableOrder) {
  std::vector<std::string> keys;
  ReadThemeMetrics([&](std::string_view, std::string_view key) -> std::optional<std::int32_t> {
    keys.emplace_back(key);
    return std::nullopt;
  });
  const std::vector<std::string> expected{
      "CaptionHeight", "CaptionMid",     "CaptionLeft",    "CaptionRight",   "CaptionButtonTop",
      "CaptionButtonWidth", "CaptionButtonHeight", "MinButtonLeft", "MaxButtonLeftt", "CloseButtonLeft",
      "BorderWidth",   "BorderHeight",   "CapTextPos",     "CapTextColor",   "TextColor",
      "BackColor",     "ToolsColor",     "HighColor",      "HighBorderColor", "HighTextColor"};
  EXPECT_EQ(keys, expected);
}

TEST(ThemeTest, BitmapsLoadAndMagentaCornerRoundsTheFrame) {
  TempDir dir;
  // Magenta only at the bottom-left: the top-left pixel decides, so this is
  // a rectangular frame.
  RgbaImage bottom_magenta(40, 20, Rgba{128, 128, 128, 255});
  bottom_magenta.Set(0, 19, kMagenta);
  dir.Write("Round/captionbar.bmp", CaptionBarBmp(kMagenta));
  dir.Write("Round/BORDERS.BMP", AsText(EncodeBmp(RgbaImage(30, 6, Rgba{1, 2, 3, 255}))));
  dir.Write("Square/CaptionBar.Bmp", AsText(EncodeBmp(bottom_magenta)));
  dir.Write("Almost/CaptionBar.Bmp", CaptionBarBmp(Rgba{255, 0, 254, 255}, 60, 22));
  dir.Write("Broken/CaptionBar.Bmp", "not a bitmap");
  dir.Write("Broken/Borders.Bmp", "BM");

  ThemeState state;
  LoadThemeBitmaps(dir.Path() + "Round/", state);
  EXPECT_TRUE(state.RoundedFrame);
  EXPECT_EQ(state.CaptionBar.Width(), 40);
  EXPECT_EQ(state.Borders.Width(), 30);
  EXPECT_TRUE(state.CapButton.Empty());

  LoadThemeBitmaps(dir.Path() + "Square/", state);
  EXPECT_FALSE(state.RoundedFrame);
  EXPECT_EQ(state.Borders.Width(), 30);  // not in this skin: the previous stays

  LoadThemeBitmaps(dir.Path() + "Almost/", state);
  EXPECT_FALSE(state.RoundedFrame);
  EXPECT_EQ(state.CaptionBar.Width(), 60);

  LoadThemeBitmaps(dir.Path() + "Round/", state);
  LoadThemeBitmaps(dir.Path() + "Broken/", state);  // damaged files change nothing
  EXPECT_TRUE(state.RoundedFrame);
  EXPECT_EQ(state.CaptionBar.Width(), 40);
  EXPECT_EQ(state.Borders.Width(), 30);

  const SkinBitmapSizes sizes = state.BitmapSizes();
  EXPECT_EQ(sizes.caption_bar_width, 40);
  EXPECT_EQ(sizes.borders_height, 6);
  EXPECT_EQ(sizes.cap_button_width, 0);
}

}  // namespace
}  // namespace bookloom
