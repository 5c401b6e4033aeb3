// New projects from the saved defaults of a tool folder, and the
// "Set As Default" writers.
#include <gtest/gtest.h>

#include <string>

#include "core/appearance/bitmap.h"
#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/toolbar_commands.h"
#include "core/platform/paths.h"
#include "core/platform/profile_ini.h"
#include "core/shell/project_reset.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

std::string AsText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

Bytes BmpBytes(std::uint8_t shade) { return EncodeBmp(RgbaImage(3, 2, Rgba{shade, 0, 0, 255})); }
Picture Bitmap(std::uint8_t shade) { return Picture::FromBytes(PictureKind::kBitmap, BmpBytes(shade)); }
Picture Icon(std::uint8_t shade) {
  return Picture::FromBytes(PictureKind::kIcon, BuildEbookIconFile(RgbaImage(32, 32, Rgba{0, shade, 0, 255})));
}

class ResetTest : public ::testing::Test {
 protected:
  // A project that differs from a new one in every setting.
  static void Dirty(Project& p) {
    TProjectSettings& s = p.settings;
    s.EnableSkin = true;
    s.SkinIndex = 2;
    s.Title = "Old";
    s.Homepage = "/b/home.htm";
    s.Default = "/b/start.htm";
    s.Product = "P";
    s.Copyright = "C";
    s.OutFile = "/out/x.exe";
    s.ContentsWidth.SetPosition(300);
    s.Coolbar.fill(false);
    s.other.fill(false);
    s.Labels.fill(true);
    s.logoheight.SetPosition(60);
    s.logowidth.SetPosition(40);
    s.SplashName = "/pics/s.bmp";
    s.SplashTime.SetPosition(9);
    s.MaxShow = true;
    s.FormWidth.SetPosition(1000);
    s.FormHeight.SetPosition(900);
    s.AboutHeight.SetPosition(10);
    s.AboutWidth.SetPosition(20);
    s.AboutURL = "/about/a.htm";
    s.ToolbarLabels.fill("x");
    s.FilePath = "/b/";
    s.AboutPath = "/about/";
    s.FilesCount = s.FilesSize = s.AboutCount = s.AboutSize = "9";
    s.LogoUrl = "https://old.example/";
    s.AboutKind = AboutDialogKind::kImageDialog;
    s.UseSplashImage = true;
    s.AboutImage = "/pics/about.jpg";
    s.Compression = PageCompression::kNone;
    p.contents.Add(nullptr, AttachMode::kAdd, "Node", "a.htm");
    p.source_files = {{"a.htm", ""}};
    p.about_files = {{"b.htm", ""}};
    p.ProjectFileName = "/books/old.ebj";
  }

  std::string Tool(std::string_view relative) const { return tool_.Path() + std::string(relative); }
  void WriteDefault(std::string_view key, std::string_view value) {
    ProfileIni(Tool("Default.ini")).WriteString("Default", key, value);
  }

  TempDir tool_;
};

TEST(BuiltinPictures, NewProjectStartsWithTheToolsOwnPictures) {
  const Project p;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    ASSERT_TRUE(p.pictures.glyphs[i]) << i;
    EXPECT_EQ(p.pictures.glyphs[i]->Kind(), PictureKind::kBitmap);
    EXPECT_EQ(p.pictures.glyphs[i]->Width(), 24) << i;
    EXPECT_EQ(p.pictures.glyphs[i]->Height(), 24) << i;
  }
  EXPECT_NE(p.pictures.glyphs[0]->Data(), p.pictures.glyphs[1]->Data());
  ASSERT_TRUE(p.pictures.logo);
  EXPECT_EQ(p.pictures.logo->Kind(), PictureKind::kBitmap);
  EXPECT_EQ(p.pictures.logo->Width(), 100);
  EXPECT_EQ(p.pictures.logo->Height(), 30);
  ASSERT_TRUE(p.pictures.toolbar_background);
  EXPECT_EQ(p.pictures.toolbar_background->Kind(), PictureKind::kBitmap);
  ASSERT_TRUE(p.pictures.icon);
  EXPECT_EQ(p.pictures.icon->Kind(), PictureKind::kIcon);
  // The compiled-in icon passes the check a chosen eBook icon must pass.
  MemoryStream icon(p.pictures.icon->Data());
  EXPECT_TRUE(CheckEbookIcon(icon).Accepted());
}

TEST_F(ResetTest, EmptyToolFolderGivesStartingValues) {
  Project p;
  Dirty(p);
  ResetProject(p, tool_.Path());
  const TProjectSettings& s = p.settings;
  const char* labels[] = {"Back", "Forward", "Up",     "Down",       "Stop",   "Refresh", "Home",  "Font",
                          "Contents", "Search", "Bookmark", "FullScreen", "Scroll", "Print", "About", "Exit"};
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) EXPECT_EQ(s.ToolbarLabels[i], labels[i]) << i;
  EXPECT_EQ(s.logoheight.Position(), 30);
  EXPECT_EQ(s.logowidth.Position(), 100);
  EXPECT_EQ(s.LogoUrl, "https://www.lumora77.com/");
  EXPECT_EQ(s.Product, "Bookloom Studio");
  EXPECT_EQ(s.Copyright, "Copyright (C) Lumora77. All rights reserved.");
  EXPECT_EQ(s.Title, "Lumora77 Bookloom Studio");
  EXPECT_EQ(s.FormWidth.Position(), 640);
  EXPECT_EQ(s.FormHeight.Position(), 480);
  EXPECT_EQ(s.AboutHeight.Position(), 320);
  EXPECT_EQ(s.AboutWidth.Position(), 400);
  EXPECT_EQ(s.SplashTime.Position(), 2);
  EXPECT_FALSE(s.MaxShow);
  EXPECT_EQ(FlagString(s.other), "11111010");
  EXPECT_FALSE(s.Labels[kShowSplash]);
  EXPECT_TRUE(s.Labels[kLogoVisible]);
  EXPECT_FALSE(s.Labels[kBackgroundVisible]);
  EXPECT_FALSE(s.Labels[kStatusBarVisible]);
  using Texts = std::initializer_list<const std::string*>;
  for (const std::string* text : Texts{&s.Homepage, &s.Default, &s.OutFile, &s.SplashName, &s.AboutURL, &s.FilePath,
                                       &s.AboutPath, &p.ProjectFileName})
    EXPECT_EQ(*text, "");
  for (const std::string* total : Texts{&s.FilesCount, &s.FilesSize, &s.AboutCount, &s.AboutSize})
    EXPECT_EQ(*total, "0");
  EXPECT_TRUE(p.contents.Empty());
  EXPECT_TRUE(p.source_files.empty());
  EXPECT_TRUE(p.about_files.empty());

  // Left as they were.
  EXPECT_TRUE(s.EnableSkin);
  EXPECT_EQ(s.SkinIndex, 2);
  EXPECT_EQ(FlagString(s.Coolbar), std::string(16, '0'));
  EXPECT_TRUE(s.Labels[kToolbarEnabled]);
  EXPECT_TRUE(s.Labels[kShowButtonLabels]);
  EXPECT_EQ(s.ContentsWidth.Position(), 300);
  EXPECT_EQ(s.AboutKind, AboutDialogKind::kImageDialog);
  EXPECT_TRUE(s.UseSplashImage);
  EXPECT_EQ(s.AboutImage, "/pics/about.jpg");
  EXPECT_EQ(s.Compression, PageCompression::kNone);
}

TEST_F(ResetTest, TakesValuesOfDefaultIni) {
  tool_.Write("default.INI", "[DEFAULT]\r\nback = Zurueck\r\nExit=\r\nLogoHeight=0x30\r\nLogoWidth=wide\r\n"
                             "LogoUrl=https://example.org/\r\ntext1=Status\r\ntext2=\"Quoted notice\"\r\n");
  Project p;
  Dirty(p);
  ResetProject(p, tool_.Path());
  EXPECT_EQ(p.settings.ToolbarLabels[0], "Zurueck");
  EXPECT_EQ(p.settings.ToolbarLabels[1], "Forward");
  EXPECT_EQ(p.settings.ToolbarLabels[15], "");  // present and empty stays empty
  EXPECT_EQ(p.settings.logoheight.Position(), 48);
  EXPECT_EQ(p.settings.logowidth.Position(), 100);
  EXPECT_EQ(p.settings.LogoUrl, "https://example.org/");
  EXPECT_EQ(p.settings.Product, "Status");
  EXPECT_EQ(p.settings.Copyright, "Quoted notice");
}

TEST_F(ResetTest, LoadsDefaultPicturesThatExist) {
  tool_.Write("Buttons/back.bmp", AsText(BmpBytes(10)));    // found in any letter case
  tool_.Write("Buttons/Exit.bmp", AsText(BmpBytes(20)));
  tool_.Write("back.BMP", AsText(BmpBytes(30)));            // toolbar background
  const Bytes icon = BuildEbookIconFile(RgbaImage(32, 32, Rgba{1, 2, 3, 255}));
  tool_.Write("Default.ico", AsText(icon));
  const Bytes jpeg = EncodeJpeg(RgbaImage(8, 8, Rgba{200, 100, 0, 255}));
  const std::string logo = tool_.Write("logo.jpg", AsText(jpeg));
  WriteDefault("Logofile", logo);

  Project p;
  p.pictures.glyphs[1] = Bitmap(99);
  ResetProject(p, tool_.Path());
  ASSERT_TRUE(p.pictures.glyphs[0]);
  EXPECT_EQ(p.pictures.glyphs[0]->Data(), BmpBytes(10));
  ASSERT_TRUE(p.pictures.glyphs[15]);
  EXPECT_EQ(p.pictures.glyphs[15]->Data(), BmpBytes(20));
  ASSERT_TRUE(p.pictures.glyphs[1]);  // no file: the picture stays
  EXPECT_EQ(p.pictures.glyphs[1]->Data(), BmpBytes(99));
  ASSERT_TRUE(p.pictures.glyphs[2]);  // still the tool's own
  EXPECT_EQ(p.pictures.glyphs[2]->Data(), BuiltinPictures().glyphs[2]->Data());
  ASSERT_TRUE(p.pictures.toolbar_background);
  EXPECT_EQ(p.pictures.toolbar_background->Data(), BmpBytes(30));
  ASSERT_TRUE(p.pictures.icon);
  EXPECT_EQ(p.pictures.icon->Data(), icon);
  ASSERT_TRUE(p.pictures.logo);
  EXPECT_EQ(p.pictures.logo->Kind(), PictureKind::kJpeg);
  EXPECT_EQ(p.pictures.logo->Data(), jpeg);
}

TEST_F(ResetTest, LogofileNamingMissingFileKeepsLogo) {
  WriteDefault("Logofile", Tool("elsewhere/logo.bmp"));
  Project p;
  p.pictures.logo = Bitmap(5);
  ResetProject(p, tool_.Path());
  ASSERT_TRUE(p.pictures.logo);
  EXPECT_EQ(p.pictures.logo->Data(), BmpBytes(5));
}

TEST_F(ResetTest, DamagedGlyphStopsResetAtItsStep) {
  tool_.Write("Buttons/Back.bmp", AsText(BmpBytes(10)));
  tool_.Write("Buttons/Stop.bmp", "not a bitmap");
  WriteDefault("Back", "Never read");
  Project p;
  Dirty(p);
  EXPECT_ERROR_MSG(ResetProject(p, tool_.Path()), "Bitmap image is not valid");
  // Earlier steps took effect ...
  EXPECT_TRUE(p.contents.Empty());
  EXPECT_EQ(p.settings.SplashName, "");
  ASSERT_TRUE(p.pictures.glyphs[0]);
  // ... later ones did not.
  EXPECT_EQ(p.settings.ToolbarLabels[0], "x");
  EXPECT_EQ(p.settings.Title, "Old");
  EXPECT_EQ(p.ProjectFileName, "/books/old.ebj");
}

TEST_F(ResetTest, DamagedIconStopsResetAtItsStep) {
  tool_.Write("default.ico", "not an icon");
  Project p;
  Dirty(p);
  EXPECT_ERROR_MSG(ResetProject(p, tool_.Path()), "Icon image is not valid");
  EXPECT_EQ(p.settings.FormWidth.Position(), 640);  // before the icon
  EXPECT_EQ(p.settings.Title, "Old");                // after it
  EXPECT_EQ(p.settings.OutFile, "/out/x.exe");
}

TEST_F(ResetTest, ToolbarDefaultsRoundTrip) {
  Project p;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    p.settings.ToolbarLabels[i] = "Label " + std::to_string(i);
    p.pictures.glyphs[i] = Bitmap(static_cast<std::uint8_t>(i * 10));
  }
  p.settings.ToolbarLabels[4].clear();
  SaveToolbarDefaults(p, tool_.Path());
  EXPECT_TRUE(FileExists(Tool("Buttons/Fullscreen.bmp")));
  EXPECT_TRUE(FileExists(Tool("Buttons/up.bmp")));

  Project fresh;
  ResetProject(fresh, tool_.Path());
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    EXPECT_EQ(fresh.settings.ToolbarLabels[i], p.settings.ToolbarLabels[i]) << i;
    ASSERT_TRUE(fresh.pictures.glyphs[i]) << i;
    EXPECT_EQ(fresh.pictures.glyphs[i]->Data(), p.pictures.glyphs[i]->Data()) << i;
  }
  EXPECT_EQ(fresh.settings.ToolbarLabels[4], "");
}

TEST_F(ResetTest, ToolbarDefaultsReplaceFileInOtherLetterCase) {
  tool_.Write("BUTTONS/BACK.BMP", AsText(BmpBytes(1)));
  Project p;
  p.pictures.glyphs[0] = Bitmap(2);
  SaveToolbarDefaults(p, tool_.Path());
  EXPECT_EQ(testing::ReadText(Tool("BUTTONS/BACK.BMP")), AsText(BmpBytes(2)));
  EXPECT_FALSE(DirectoryExists(Tool("Buttons")));
}

TEST_F(ResetTest, ButtonsFolderThatCannotBeMadeStillWritesLabels) {
  tool_.Write("Buttons", "a file where the folder should be");
  Project p;
  p.pictures.glyphs[0] = Bitmap(2);
  p.settings.ToolbarLabels[0] = "Go back";
  SaveToolbarDefaults(p, tool_.Path());
  EXPECT_EQ(ProfileIni(Tool("Default.ini")).ReadString("Default", "Back", "?"), "Go back");
  EXPECT_EQ(testing::ReadText(Tool("Buttons")), "a file where the folder should be");
}

TEST_F(ResetTest, GlyphThatCannotBeWrittenStopsBeforeLabels) {
  tool_.MakeDir("Buttons/Forward.bmp");  // a folder in the way of the file
  Project p;
  for (auto& glyph : p.pictures.glyphs) glyph = Bitmap(3);
  EXPECT_ERROR_MSG(SaveToolbarDefaults(p, tool_.Path()), "Cannot create file " + Tool("Buttons/Forward.bmp"));
  EXPECT_TRUE(FileExists(Tool("Buttons/Back.bmp")));
  EXPECT_FALSE(FileExists(Tool("Buttons/up.bmp")));
  EXPECT_FALSE(FileExists(Tool("Default.ini")));
}

TEST_F(ResetTest, UnwritableDefaultIniIsReported) {
  tool_.MakeDir("Default.ini");
  Project p;
  EXPECT_ERROR_MSG(SaveStatusBarDefaults(p, tool_.Path()), "Unable to write to " + Tool("Default.ini"));
}

TEST_F(ResetTest, LogoDefaultsRoundTrip) {
  const Bytes jpeg = EncodeJpeg(RgbaImage(8, 8, Rgba{0, 0, 255, 255}));
  Project p;
  p.pictures.logo = Picture::FromBytes(PictureKind::kJpeg, jpeg);
  p.settings.LogoUrl = "https://example.org/shop";
  p.settings.logoheight.SetPosition(55);
  p.settings.logowidth.SetPosition(120);
  SaveLogoDefaults(p, tool_.Path());
  const ProfileIni ini(Tool("Default.ini"));
  EXPECT_EQ(ini.ReadString("Default", "Logofile", ""), Tool("logo.jpg"));
  EXPECT_EQ(ini.ReadString("Default", "LogoHeight", ""), "55");
  EXPECT_EQ(ini.ReadString("Default", "LogoWidth", ""), "120");

  Project fresh;
  ResetProject(fresh, tool_.Path());
  ASSERT_TRUE(fresh.pictures.logo);
  EXPECT_EQ(fresh.pictures.logo->Data(), jpeg);
  EXPECT_EQ(fresh.settings.LogoUrl, "https://example.org/shop");
  EXPECT_EQ(fresh.settings.logoheight.Position(), 55);
  EXPECT_EQ(fresh.settings.logowidth.Position(), 120);

  // A bitmap logo saved later: a second file, and Logofile names the newest.
  p.pictures.logo = Bitmap(7);
  SaveLogoDefaults(p, tool_.Path());
  EXPECT_TRUE(FileExists(Tool("logo.jpg")));
  EXPECT_EQ(ProfileIni(Tool("Default.ini")).ReadString("Default", "Logofile", ""), Tool("logo.bmp"));
}

TEST_F(ResetTest, LogoThatCannotBeWrittenWritesNoKey) {
  tool_.MakeDir("logo.bmp");
  Project p;
  p.pictures.logo = Bitmap(7);
  EXPECT_ERROR_MSG(SaveLogoDefaults(p, tool_.Path()), "Cannot create file " + Tool("logo.bmp"));
  EXPECT_FALSE(FileExists(Tool("Default.ini")));
}

TEST_F(ResetTest, SavedDefaultsNeverReplaceAFileOfTheBook) {
  // A book kept in the tool folder: each file a writer would replace is one
  // of its pages.
  const std::string buttons_file(kToolbarCommands[0].buttons_file);
  struct Case {
    std::string file;  // relative to the tool folder
    std::string (*save)(const Project&, std::string_view);
  };
  const Case cases[] = {
      {"Default.ini", &SaveStatusBarDefaults},
      {"logo.bmp", &SaveLogoDefaults},
      {std::string(kBackgroundFileName), &SaveBackgroundDefault},
      {std::string(kIconFileName), &SaveIconDefault},
      {"Buttons/" + buttons_file, &SaveToolbarDefaults},
  };
  for (const Case& c : cases) {
    TempDir tool;
    const std::string page = tool.Write(c.file, "a page of the book");
    Project p;
    p.pictures.logo = Bitmap(7);
    p.pictures.toolbar_background = Bitmap(8);
    p.pictures.icon = Icon(9);
    p.settings.FilePath = WithTrailingSeparator(DirectoryPart(page));
    p.source_files.push_back({FileNamePart(page), ""});
    try {
      c.save(p, tool.Path());
      ADD_FAILURE() << c.file << " was written";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + page) << c.file;
      EXPECT_NE(e.reason().find("the same file as the input " + page), std::string::npos) << e.reason();
    }
    EXPECT_EQ(testing::ReadText(page), "a page of the book") << c.file;
  }
}

TEST_F(ResetTest, EmptyPictureSlotsSaveNoFile) {
  // A zero-byte picture file would make every later reset fail.
  Project p;
  p.pictures.icon = Picture{};
  p.pictures.toolbar_background = Picture{};
  p.pictures.logo = std::nullopt;
  p.pictures.glyphs[0] = Picture{};
  SaveIconDefault(p, tool_.Path());
  SaveBackgroundDefault(p, tool_.Path());
  SaveToolbarDefaults(p, tool_.Path());
  SaveLogoDefaults(p, tool_.Path());
  EXPECT_FALSE(FileExists(Tool("Default.ico")));
  EXPECT_FALSE(FileExists(Tool("Back.bmp")));
  EXPECT_FALSE(FileExists(Tool("Buttons/Back.bmp")));
  EXPECT_EQ(ProfileIni(Tool("Default.ini")).ReadString("Default", "Logofile", "?"), "");
  Project fresh;
  EXPECT_NO_THROW(ResetProject(fresh, tool_.Path()));
}

TEST_F(ResetTest, BackgroundStatusBarAndIconRoundTrip) {
  Project p;
  p.pictures.toolbar_background = Bitmap(40);
  p.pictures.icon = Icon(50);
  p.settings.Product = "First line";
  p.settings.Copyright = "Second line";
  SaveBackgroundDefault(p, tool_.Path());
  SaveIconDefault(p, tool_.Path());
  SaveStatusBarDefaults(p, tool_.Path());
  EXPECT_TRUE(FileExists(Tool("Back.bmp")));
  EXPECT_TRUE(FileExists(Tool("Default.ico")));

  Project fresh;
  ResetProject(fresh, tool_.Path());
  ASSERT_TRUE(fresh.pictures.toolbar_background);
  EXPECT_EQ(fresh.pictures.toolbar_background->Data(), p.pictures.toolbar_background->Data());
  ASSERT_TRUE(fresh.pictures.icon);
  EXPECT_EQ(fresh.pictures.icon->Data(), p.pictures.icon->Data());
  EXPECT_EQ(fresh.settings.Product, "First line");
  EXPECT_EQ(fresh.settings.Copyright, "Second line");
}

}  // namespace
}  // namespace bookloom
