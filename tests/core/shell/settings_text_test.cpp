// Writing and reading the settings member "ebookcfg.dat".
#include <gtest/gtest.h>

#include <string>

#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "core/shell/settings_keys.h"
#include "core/shell/settings_text.h"

namespace bookloom {
namespace {

std::string Written(const TProjectSettings& settings) {
  MemoryStream stream;
  WriteProjectSettings(settings, stream);
  return stream.Text();
}

TProjectSettings Read(std::string_view text, TProjectSettings into = {}) {
  MemoryStream stream(text);
  stream.SeekToEnd();  // reading starts at the beginning wherever the position is
  ReadProjectSettings(stream, into);
  return into;
}

TEST(WriteProjectSettings, StartingValuesWriteEveryKeyInOrder) {
  const std::string expected = JoinLinesCrlf({
      "[ebook]", "EnableSkin=0", "SkinIndex=-1", "Title=Lumora77 Bookloom Studio", "Homepage=", "Default=",
      "Product=Bookloom Studio", "Copyright=Copyright (C) Lumora77. All rights reserved.", "OutFile=",
      "ContentsWidth=180", "Coolbar=1111111111111111", "other=11111010", "Labels=010100", "logoheight=30",
      "logowidth=100", "SplashName=", "SplashTime=2", "MaxShow=0", "FormWidth=640", "FormHeight=480",
      "AboutHeight=320", "AboutWidth=400", "AboutURL=",
      "[ToolbarLabel]", "back=Back", "forward=Forward", "Up=Up", "Down=Down", "stop=Stop", "refresh=Refresh",
      "home=Home", "font=Font", "contents=Contents", "search=Search", "bookmark=Bookmark",
      "fullscreen=Fullscreen", "scroll=Scroll", "print=Print", "about=About", "exit=Exit",
      "[Files]", "FilePath=", "AboutPath=", "FilesCount=0", "FilesSize=0", "AboutCount=0", "AboutSize=0"});
  const std::string text = Written(TProjectSettings{});
  EXPECT_EQ(text, expected);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(WriteProjectSettings, AppendsToStream) {
  MemoryStream stream("x");
  stream.SeekToEnd();
  WriteProjectSettings(TProjectSettings{}, stream);
  EXPECT_EQ(stream.Text().substr(0, 9), "x[ebook]\r");
}

TProjectSettings Changed() {
  TProjectSettings s;
  s.EnableSkin = true;
  s.SkinIndex = 3;
  s.Title = "My Book";
  s.Homepage = "/books/a/index.htm";
  s.Default = "/books/a/start.htm";
  s.Product = "Status one";
  s.Copyright = "Status two";
  s.OutFile = "/out/book.exe";
  s.ContentsWidth.SetPosition(250);
  s.Coolbar[2] = false;
  s.Coolbar[15] = false;
  s.other[kAutoSync] = true;
  s.other[kEnableCopy] = false;
  s.Labels = {true, false, true, false, true, true};
  s.logoheight.SetPosition(43);
  s.logowidth.SetPosition(150);
  s.SplashName = "/pics/splash.bmp";
  s.SplashTime.SetPosition(10);
  s.MaxShow = true;
  s.FormWidth.SetPosition(1500);
  s.FormHeight.SetPosition(0);
  s.AboutHeight.SetPosition(600);
  s.AboutWidth.SetPosition(1);
  s.AboutURL = "/about/index.htm";
  s.ToolbarLabels[0] = "Zurueck";
  s.ToolbarLabels[15] = "Ende";
  s.FilePath = "/books/a/";
  s.AboutPath = "/books/about/";
  s.FilesCount = "12";
  s.FilesSize = "1.5 K";
  s.AboutCount = "2";
  s.AboutSize = "999 B";
  return s;
}

TEST(ProjectSettingsText, RoundTripKeepsEveryCarriedSetting) {
  const TProjectSettings original = Changed();
  const TProjectSettings back = Read(Written(original));
  EXPECT_EQ(back, original);
}

TEST(ProjectSettingsText, ReadingLeavesSettingsTheFileDoesNotCarry) {
  TProjectSettings target;
  target.LogoUrl = "https://example.org/";
  target.AboutKind = AboutDialogKind::kHtmlDialog;
  target.UseSplashImage = true;
  target.AboutImage = "/pics/about.jpg";
  target.Compression = PageCompression::kFast;
  const TProjectSettings back = Read(Written(TProjectSettings{}), target);
  EXPECT_EQ(back.LogoUrl, "https://example.org/");
  EXPECT_EQ(back.AboutKind, AboutDialogKind::kHtmlDialog);
  EXPECT_TRUE(back.UseSplashImage);
  EXPECT_EQ(back.AboutImage, "/pics/about.jpg");
  EXPECT_EQ(back.Compression, PageCompression::kFast);
}

TEST(ReadProjectSettings, EmptyTextGivesReadDefaults) {
  const TProjectSettings s = Read("", Changed());
  EXPECT_FALSE(s.EnableSkin);
  EXPECT_EQ(s.SkinIndex, 0);
  EXPECT_EQ(s.Title, "");
  EXPECT_EQ(s.Homepage, "");
  EXPECT_EQ(s.Product, "Bookloom Studio");
  EXPECT_EQ(s.Copyright, kMakerNotice);
  EXPECT_EQ(s.ContentsWidth.Position(), 180);
  EXPECT_EQ(FlagString(s.Coolbar), "1111111111111111");
  EXPECT_EQ(FlagString(s.other), "11111111");
  EXPECT_EQ(FlagString(s.Labels), "011100");
  EXPECT_EQ(s.logoheight.Position(), 43);
  EXPECT_EQ(s.logowidth.Position(), 100);
  EXPECT_EQ(s.SplashTime.Position(), 2);
  EXPECT_FALSE(s.MaxShow);
  EXPECT_EQ(s.FormWidth.Position(), 640);
  EXPECT_EQ(s.FormHeight.Position(), 480);
  EXPECT_EQ(s.AboutHeight.Position(), 320);
  EXPECT_EQ(s.AboutWidth.Position(), 400);
  EXPECT_EQ(s.ToolbarLabels[0], "back");
  EXPECT_EQ(s.ToolbarLabels[2], "Up");
  EXPECT_EQ(s.ToolbarLabels[11], "fullscreen");
  EXPECT_EQ(s.FilePath, "");
  EXPECT_EQ(s.FilesCount, "0");
  EXPECT_EQ(s.AboutSize, "0");
}

TEST(ProjectSettingsText, ClearedTextsComeBackAsTheirDefaults) {
  TProjectSettings s;
  s.Product.clear();
  s.ToolbarLabels[0].clear();
  s.ToolbarLabels[12].clear();
  const std::string text = Written(s);
  EXPECT_NE(text.find("\r\nProduct=\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nback=\r\n"), std::string::npos);
  const TProjectSettings back = Read(text);
  EXPECT_EQ(back.Product, "Bookloom Studio");
  EXPECT_EQ(back.ToolbarLabels[0], "back");
  EXPECT_EQ(back.ToolbarLabels[12], "scroll");
}

TEST(ProjectSettingsText, TitleIsWrittenWholeButReadUpToComment) {
  TProjectSettings s;
  s.Title = "  Guide to http://example.org";
  const std::string text = Written(s);
  EXPECT_NE(text.find("\r\nTitle=  Guide to http://example.org\r\n"), std::string::npos);
  EXPECT_EQ(Read(text).Title, "Guide to http:");

  s.Title = "Book one  // draft";
  EXPECT_EQ(Read(Written(s)).Title, "Book one");
}

TEST(ReadProjectSettings, WithoutFilesHeaderFolderKeysAreNotFound) {
  // The [Files] keys are present but their header is gone: the section
  // search fails, so they read as defaults.
  const TProjectSettings s = Read(JoinLinesCrlf({"[ebook]", "Title=T", "FilePath=/books/a/", "AboutPath=/b/",
                                                 "FilesCount=5", "FilesSize=2 K", "AboutCount=1", "AboutSize=9 B"}));
  EXPECT_EQ(s.Title, "T");
  EXPECT_EQ(s.FilePath, "");
  EXPECT_EQ(s.AboutPath, "");
  EXPECT_EQ(s.FilesCount, "0");
  EXPECT_EQ(s.FilesSize, "0");
  EXPECT_EQ(s.AboutCount, "0");
  EXPECT_EQ(s.AboutSize, "0");
}

TEST(ReadProjectSettings, KeyInLaterSectionAndOtherLetterCaseStillRead) {
  const TProjectSettings s =
      Read(JoinLinesCrlf({"[EBOOK]", "skinindex=-1", "[ToolbarLabel]", "[Files]", "TITLE=Late title",
                          "BACK=Go back"}));
  EXPECT_EQ(s.SkinIndex, -1);
  EXPECT_EQ(s.Title, "Late title");
  EXPECT_EQ(s.ToolbarLabels[0], "Go back");
}

TEST(ReadProjectSettings, SectionOrderMatters) {
  // A key before its own header is out of reach of the search.
  const TProjectSettings s = Read(JoinLinesCrlf({"[Files]", "back=Early", "[ToolbarLabel]", "forward=F"}));
  EXPECT_EQ(s.ToolbarLabels[0], "back");
  EXPECT_EQ(s.ToolbarLabels[1], "F");
}

TEST(ReadProjectSettings, SingleFlagIsSetOnlyByOne) {
  for (const char* value : {"1", " 1 "}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(Read(std::string("[ebook]\r\nEnableSkin=") + value + "\r\nMaxShow=" + value + "\r\n").MaxShow);
  }
  for (const char* value : {"0", "2", "true", "11", "-1"}) {
    SCOPED_TRACE(value);
    const TProjectSettings s = Read(std::string("[ebook]\r\nEnableSkin=") + value + "\r\nMaxShow=" + value + "\r\n");
    EXPECT_FALSE(s.EnableSkin);
    EXPECT_FALSE(s.MaxShow);
  }
}

struct FlagCase {
  const char* line;
  const char* coolbar;
  const char* other;
  const char* labels;
};

class FlagStringRead : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagStringRead, AnyCharacterButZeroIsSet) {
  const FlagCase& c = GetParam();
  const TProjectSettings s = Read(std::string("[ebook]\r\n") + c.line + "\r\n");
  EXPECT_EQ(FlagString(s.Coolbar), c.coolbar);
  EXPECT_EQ(FlagString(s.other), c.other);
  EXPECT_EQ(FlagString(s.Labels), c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FlagStringRead,
    ::testing::Values(
        FlagCase{"Coolbar=1101111111111111", "1101111111111111", "11111111", "011100"},  // only Up hidden
        FlagCase{"Coolbar=x0 #00000000000a", "1011000000000001", "11111111", "011100"},
        // Shorter strings take the missing positions from the read default.
        FlagCase{"Labels=1", "1111111111111111", "11111111", "111100"},
        FlagCase{"Labels=0000", "1111111111111111", "11111111", "000000"},
        FlagCase{"other=000", "1111111111111111", "00011111", "011100"},
        // Longer strings: the tail is ignored.
        FlagCase{"other=0000000000", "1111111111111111", "00000000", "011100"}));

TEST(ReadProjectSettings, NumbersAreClampedOrFallBack) {
  const TProjectSettings s = Read(JoinLinesCrlf({"[ebook]", "ContentsWidth=50", "logoheight=500", "logowidth=abc",
                                                 "SplashTime=0x0A", "FormWidth=-20", "AboutWidth=0x"}));
  EXPECT_EQ(s.ContentsWidth.Position(), 100);
  EXPECT_EQ(s.logoheight.Position(), 70);
  EXPECT_EQ(s.logowidth.Position(), 100);
  EXPECT_EQ(s.SplashTime.Position(), 10);
  EXPECT_EQ(s.FormWidth.Position(), 0);
  EXPECT_EQ(s.AboutWidth.Position(), 400);
}

TEST(ReadProjectSettings, ReadsBareLineBreaksToo) {
  const TProjectSettings s = Read("[ebook]\nTitle=Unix\r[Files]\nFilePath=/b/\n");
  EXPECT_EQ(s.Title, "Unix");
  EXPECT_EQ(s.FilePath, "/b/");
}

// A value of key that is neither its initial value nor its read default.
std::string OtherValue(const SettingKey& key) {
  const std::string initial = key.Initial();
  switch (key.kind) {
    case SettingKind::kFlag: return initial == "1" ? "0" : "1";
    case SettingKind::kSkin: return "7";
    case SettingKind::kNumber:
      for (int n : {key.minimum, key.minimum + 1, key.maximum}) {
        const std::string text = std::to_string(n);
        if (text != initial && text != key.read_default) return text;
      }
      return {};
    case SettingKind::kFlags: {
      std::string flipped = initial;
      for (char& c : flipped) c = c == '1' ? '0' : '1';
      return flipped;
    }
    default: return "value of " + std::string(key.key);
  }
}

// Every row of the settings table is saved and read back, each on its own
// field: a row that one direction forgot, or two rows on one field, fail.
TEST(ProjectSettingsTable, EveryRowIsSavedAndReadBack) {
  TProjectSettings changed;
  for (const SettingKey& key : SettingKeys()) {
    SCOPED_TRACE(std::string(key.key));
    const std::string value = OtherValue(key);
    ASSERT_NE(value, key.Initial());
    TProjectSettings alone;
    key.put(alone, value);
    EXPECT_EQ(key.get(alone), value);
    for (const SettingKey& other : SettingKeys()) {
      if (&other != &key) {
        EXPECT_EQ(other.get(alone), other.Initial()) << "also changed by " << key.key;
      }
    }
    key.put(changed, value);
  }
  const std::string text = Written(changed);
  EXPECT_EQ(Read(text), changed);

  // Without its line, each key reads as its read default says.
  for (const SettingKey& key : SettingKeys()) {
    SCOPED_TRACE(std::string(key.key));
    const std::string line = std::string(key.key) + "=" + key.get(changed) + "\r\n";
    const std::size_t at = text.find("\n" + line);
    ASSERT_NE(at, std::string::npos);
    std::string without = text;
    without.erase(at + 1, line.size());
    const std::string default_line = std::string(key.key) + "=" + std::string(key.read_default);
    TProjectSettings expected = changed;
    key.put(expected, key.get(Read(std::string(key.section) + "\r\n" + default_line + "\r\n")));
    EXPECT_EQ(Read(without), expected);
  }
}

}  // namespace
}  // namespace bookloom
