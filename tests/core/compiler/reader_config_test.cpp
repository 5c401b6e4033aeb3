#include "core/compiler/reader_config.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/platform/text.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

// "ebookcfg.ini" of a project with every setting at its starting value.
const std::vector<std::string> kInitialConfig{
    "[ebook]",
    "UseAbout=0",
    "AboutisSplash=0",
    "EnableSkin=0",
    "Title=Lumora77 Bookloom Studio",
    "Homepage=",
    "default=",
    "Logo=logo.bmp",
    "Logourl=https://www.lumora77.com/",
    "ContentsWidth=180",
    "Product=Bookloom Studio",
    "Copyright=Copyright (C) Lumora77. All rights reserved.",
    "Coolbar=1111111111111111",
    "other=111110100",
    "Labels=010100",
    "logoheight=30",
    "logowidth=100",
    "Splash=",
    "SplashTime=2",
    "MaxShow=0",
    "FormWidth=640",
    "FormHeight=480",
    "BgBitmap=Toolbar.bmp",
    "AboutHeight=320",
    "AboutWidth=400",
    "AboutURL=",
    "imgAbout=About\\",
    "[ToolbarLabel]",
    "back=Back",
    "forward=Forward",
    "Up=Up",
    "Down=Down",
    "stop=Stop",
    "refresh=Refresh",
    "home=Home",
    "font=Font",
    "contents=Contents",
    "search=Search",
    "bookmark=Bookmark",
    "fullscreen=Fullscreen",
    "scroll=Scroll",
    "print=Print",
    "about=About",
    "exit=Exit",
};

std::string ConfigOf(const Project& project, std::string_view logo = "logo.bmp") {
  MemoryStream stream;
  WriteReaderConfig(project, logo, stream);
  return stream.Text();
}

TEST(WriteReaderConfig, initial_project_gives_every_line_in_order) {
  MemoryStream stream(std::string(5000, 'x'));  // old content is replaced
  WriteReaderConfig(Project{}, "logo.bmp", stream);
  EXPECT_EQ(stream.Text(), JoinLinesCrlf(kInitialConfig));
}

TEST(WriteReaderConfig, each_setting_changes_its_own_line) {
  struct Case {
    const char* name;
    std::function<void(TProjectSettings&)> change;
    std::string line;  // the one line that differs from the initial file
  };
  const Case cases[] = {
      {"skin enabled without selection", [](TProjectSettings& s) { s.EnableSkin = true; }, "EnableSkin=0"},
      {"skin selected but not enabled", [](TProjectSettings& s) { s.SkinIndex = 2; }, "EnableSkin=0"},
      {"skin enabled and selected",
       [](TProjectSettings& s) {
         s.EnableSkin = true;
         s.SkinIndex = 0;
       },
       "EnableSkin=1"},
      {"home page inside the folder, other letter case",
       [](TProjectSettings& s) {
         s.FilePath = "/Book/";
         s.Homepage = "/book/pages/start.htm";
       },
       "Homepage=pages\\start.htm"},
      {"home page outside the folder",
       [](TProjectSettings& s) {
         s.FilePath = "/book/";
         s.Homepage = "/elsewhere/start.htm";
       },
       "Homepage=/elsewhere/start.htm"},
      {"default page in the folder itself",
       [](TProjectSettings& s) {
         s.FilePath = "/book/";
         s.Default = "/book/index.htm";
       },
       "default=index.htm"},
      {"about page relative to the about folder",
       [](TProjectSettings& s) {
         s.AboutPath = "/about/";
         s.AboutURL = "/about/html/index.htm";
       },
       "AboutURL=html\\index.htm"},
      {"about image by file name", [](TProjectSettings& s) { s.AboutImage = "/pics/me.jpg"; },
       "imgAbout=About\\me.jpg"},
      {"splash by file name", [](TProjectSettings& s) { s.SplashName = "/pics/intro.gif"; }, "Splash=intro.gif"},
      {"title unchanged", [](TProjectSettings& s) { s.Title = "A=B; C"; }, "Title=A=B; C"},
      {"auto sync", [](TProjectSettings& s) { s.other[kAutoSync] = true; }, "other=111110110"},
      {"all options off", [](TProjectSettings& s) { s.other.fill(false); }, "other=000000000"},
      {"image about dialog", [](TProjectSettings& s) { s.AboutKind = AboutDialogKind::kImageDialog; },
       "UseAbout=2"},
      {"about is splash", [](TProjectSettings& s) { s.UseSplashImage = true; }, "AboutisSplash=1"},
      {"maximised", [](TProjectSettings& s) { s.MaxShow = true; }, "MaxShow=1"},
      {"labels", [](TProjectSettings& s) { s.Labels.fill(true); }, "Labels=111111"},
      {"coolbar", [](TProjectSettings& s) { s.Coolbar[15] = false; }, "Coolbar=1111111111111110"},
      {"contents width", [](TProjectSettings& s) { s.ContentsWidth.SetPosition(400); }, "ContentsWidth=400"},
      {"window size", [](TProjectSettings& s) { s.FormWidth.SetPosition(0); }, "FormWidth=0"},
      {"logo link", [](TProjectSettings& s) { s.LogoUrl = ""; }, "Logourl="},
      {"a label", [](TProjectSettings& s) { s.ToolbarLabels[10] = "Lesezeichen"; }, "bookmark=Lesezeichen"},
  };
  for (const Case& c : cases) {
    Project project;
    c.change(project.settings);
    std::vector<std::string> expected = kInitialConfig;
    const std::string key = c.line.substr(0, c.line.find('=') + 1);
    bool replaced = false;
    for (std::string& line : expected) {
      if (line.rfind(key, 0) == 0) {
        line = c.line;
        replaced = true;
      }
    }
    ASSERT_TRUE(replaced) << c.name;
    EXPECT_EQ(ConfigOf(project), JoinLinesCrlf(expected)) << c.name;
  }
}

TEST(WriteReaderConfig, logo_line_names_the_packed_member) {
  const std::vector<std::string> lines = SplitLines(ConfigOf(Project{}, "logo.gif"));
  EXPECT_EQ(lines[7], "Logo=logo.gif");
}

TEST(WriteReaderLanguage, copies_the_language_section_under_its_header) {
  TempDir dir;
  const std::string file = dir.Write("German.ini",
                                     "[Info]\r\nLanguage=Deutsch\r\n"
                                     "[language]\r\nCodepage=1252\r\nback=Zur\xFC" "ck\r\n"
                                     "[String]\r\nBack=x\r\n");
  MemoryStream stream(std::string("old content"));
  WriteReaderLanguage(file, stream);
  EXPECT_EQ(stream.Text(), "[language]\r\nCodepage=1252\r\nback=Zur\xFC" "ck\r\n");

  WriteReaderLanguage("", stream);
  EXPECT_EQ(stream.Text(), "[language]\r\n");
  WriteReaderLanguage(dir.Path() + "missing.ini", stream);
  EXPECT_EQ(stream.Text(), "[language]\r\n");
  // A file without the section.
  WriteReaderLanguage(dir.Write("Bare.ini", "[Info]\r\nLanguage=Bare\r\n"), stream);
  EXPECT_EQ(stream.Text(), "[language]\r\n");
}

}  // namespace
}  // namespace bookloom
