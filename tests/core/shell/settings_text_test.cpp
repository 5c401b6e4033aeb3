// Writing and reading the settings member "ebookcfg.dat".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "core/shell/settings_keys.h"
#include "core/shell/settings_text.h"
#include "support/test_support.h"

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
      "AboutHeight=320", "AboutWidth=400", "AboutURL=", "LogoUrl=https://www.lumora77.com/", "AboutKind=0",
      "UseSplashImage=0", "AboutImage=", "Compression=3", "Language=", "ProjectFormat=2",
      "[ToolbarLabel]", "back=Back", "forward=Forward", "Up=Up", "Down=Down", "stop=Stop", "refresh=Refresh",
      "home=Home", "font=Font", "contents=Contents", "search=Search", "bookmark=Bookmark",
      "fullscreen=Fullscreen", "scroll=Scroll", "print=Print", "about=About", "exit=Exit",
      "[Files]", "FilePath=", "AboutPath=", "Exclude=", "FilesCount=0", "FilesSize=0", "AboutCount=0", "AboutSize=0"});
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

// The settings text as the first format wrote it: without the further keys
// and the format mark.
std::string FirstFormat(std::string text) {
  for (const char* key : {"LogoUrl", "AboutKind", "UseSplashImage", "AboutImage", "Compression", "Language",
                          "ProjectFormat"}) {
    const std::size_t at = text.find(std::string("\r\n") + key + "=");
    if (at == std::string::npos) continue;
    text.erase(at, text.find("\r\n", at + 2) - at);
  }
  return text;
}

TEST(ProjectSettingsText, FurtherKeysRoundTripAndTheirAbsenceLeavesTheSettings) {
  TProjectSettings changed;
  changed.LogoUrl = "https://example.org/logo?a=1";
  changed.AboutKind = AboutDialogKind::kImageDialog;
  changed.UseSplashImage = true;
  changed.AboutImage = "/pics/about.jpg";
  changed.Compression = PageCompression::kFast;
  changed.Language = "German.ini";
  EXPECT_EQ(Read(Written(changed)), changed);

  // A file of the first format opens as it did: these keep their values.
  const std::string first = FirstFormat(Written(TProjectSettings{}));
  ASSERT_EQ(first.find("Compression"), std::string::npos);
  EXPECT_EQ(Read(first, changed), changed);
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

TEST(ProjectSettingsText, ClearedTextsComeBackEmptyButAsDefaultsFromTheFirstFormat) {
  TProjectSettings s;
  s.Product.clear();
  s.ToolbarLabels[0].clear();
  s.ToolbarLabels[12].clear();
  const std::string text = Written(s);
  EXPECT_NE(text.find("\r\nProduct=\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nback=\r\n"), std::string::npos);
  EXPECT_EQ(Read(text), s);

  const TProjectSettings old = Read(FirstFormat(text));
  EXPECT_EQ(old.Product, "Bookloom Studio");
  EXPECT_EQ(old.ToolbarLabels[0], "back");
  EXPECT_EQ(old.ToolbarLabels[12], "scroll");
}

// Texts are written whole. They read back exactly; a file of the first
// format (no ProjectFormat) cuts them before "//" and trims their blanks,
// as its readers did.
TEST(ProjectSettingsText, TextsReadBackExactlyAndTheFirstFormatCutsAtComments) {
  const struct {
    std::string title;
    std::string first_format;
  } cases[] = {
      {"My Handbook // v2", "My Handbook"},
      {"  Guide to http://example.org", "Guide to http:"},
      {"Book one  // draft", "Book one"},
      {"Ends in blanks  ", "Ends in blanks"},
      {"a=b//c", "a=b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TProjectSettings s;
    s.Title = c.title;
    s.Product = "See https://example.org/help";
    const std::string text = Written(s);
    EXPECT_NE(text.find("\r\nTitle=" + c.title + "\r\n"), std::string::npos);
    const TProjectSettings back = Read(text);
    EXPECT_EQ(back.Title, c.title);
    EXPECT_EQ(back.Product, "See https://example.org/help");
    const TProjectSettings old = Read(FirstFormat(text));
    EXPECT_EQ(old.Title, c.first_format);
    EXPECT_EQ(old.Product, "See https:");
  }
  // A format mark of a later version reads exactly too; one of the first
  // format, or none that is a number, does not.
  EXPECT_EQ(Read("[ebook]\r\nTitle=a // b\r\nProjectFormat=3\r\n").Title, "a // b");
  EXPECT_EQ(Read("[ebook]\r\nTitle=a // b\r\nProjectFormat=1\r\n").Title, "a");
  EXPECT_EQ(Read("[ebook]\r\nTitle=a // b\r\nProjectFormat=two\r\n").Title, "a");
}

// Lines that no setting is read from come back after the keys of their
// section, sections of their own after [Files], in their order.
TEST(ProjectSettingsText, LinesItDoesNotReadAreKeptAndWrittenBack) {
  const std::string text = JoinLinesCrlf({
      "; written by hand",
      "[ebook]", "Title=Kept", "FutureKey=some value", "Title=second title, not read",
      "[ToolbarLabel]", "back=Zurück", "shiny=Glänzend",
      "[Files]", "FilePath=/books/a/",
      "[Newer]", "Answer=42", "Title=in another section",
      "[ebook]", "AfterRepeat=1"});
  SettingsReadReport report;
  TProjectSettings s;
  MemoryStream in(text);
  ReadProjectSettings(in, s, &report);
  EXPECT_EQ(s.Title, "Kept");
  EXPECT_TRUE(report.warnings.empty());
  const std::vector<SettingsSection> expected = {
      {"", {"; written by hand"}},
      {"[ebook]", {"FutureKey=some value", "Title=second title, not read", "AfterRepeat=1"}},
      {"[ToolbarLabel]", {"shiny=Glänzend"}},
      {"[Newer]", {"Answer=42", "Title=in another section"}},
  };
  EXPECT_EQ(report.unread, expected);

  MemoryStream out;
  WriteProjectSettings(s, out, report.unread);
  const std::string written = out.Text();
  const std::vector<std::string> lines = SplitLines(written);
  const auto at = [&lines](std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  EXPECT_EQ(lines.front(), "; written by hand");
  EXPECT_EQ(at("FutureKey=some value"), at("ProjectFormat=2") + 1);
  EXPECT_EQ(at("shiny=Glänzend"), at("exit=exit") + 1);
  EXPECT_EQ(at("[Newer]"), at("AboutSize=0") + 1);
  EXPECT_EQ(lines.back(), "Title=in another section");

  // Read again, the same settings and the same lines are left over.
  TProjectSettings again;
  SettingsReadReport second;
  MemoryStream back(written);
  ReadProjectSettings(back, again, &second);
  EXPECT_EQ(again, s);
  EXPECT_EQ(second.unread, expected);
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

void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << testing::Quoted(c.line) << ": Coolbar " << c.coolbar << ", other " << c.other << ", Labels " << c.labels;
}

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
        FlagCase{"other=0000000000", "1111111111111111", "00000000", "011100"}),
    [](const auto& row) { return testing::CaseName({row.param.line}); });

TEST(ReadProjectSettings, NumbersAreClampedOrFallBackAndSaySo) {
  MemoryStream in(JoinLinesCrlf({"[ebook]", "ContentsWidth=50", "logoheight=500", "logowidth=abc",
                                 "SplashTime=0x0A", "FormWidth=-20", "AboutWidth=0x", "SkinIndex=-4",
                                 "AboutKind=7", "Compression=-1", "AboutHeight=600", "MaxShow=yes",
                                 "EnableSkin= 1 "}));
  TProjectSettings s;
  SettingsReadReport report;
  ReadProjectSettings(in, s, &report);
  EXPECT_EQ(s.ContentsWidth.Position(), 100);
  EXPECT_EQ(s.logoheight.Position(), 70);
  EXPECT_EQ(s.logowidth.Position(), 100);
  EXPECT_EQ(s.SplashTime.Position(), 10);
  EXPECT_EQ(s.FormWidth.Position(), 0);
  EXPECT_EQ(s.AboutWidth.Position(), 400);
  EXPECT_EQ(s.SkinIndex, -1);
  EXPECT_EQ(s.AboutKind, AboutDialogKind::kImageDialog);
  EXPECT_EQ(s.Compression, PageCompression::kNone);
  EXPECT_EQ(s.AboutHeight.Position(), 600);
  EXPECT_FALSE(s.MaxShow);
  EXPECT_TRUE(s.EnableSkin);
  const std::vector<std::string> expected = {
      "SkinIndex=-4 is below -1 (no skin); -1 is used",
      "ContentsWidth=50 is out of range 100 to 400; 100 is used",
      "logoheight=500 is out of range 20 to 70; 70 is used",
      "logowidth=abc is not a number; 100 is used",
      "MaxShow=yes is not 0 or 1; 0 is used",
      "FormWidth=-20 is out of range 0 to 1500; 0 is used",
      "AboutWidth=0x is not a number; 400 is used",
      "AboutKind=7 is out of range 0 to 2; 2 is used",
      "Compression=-1 is out of range 0 to 3; 0 is used",
  };
  EXPECT_EQ(report.warnings, expected);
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
    case SettingKind::kChoice: return initial == "1" ? "2" : "1";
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
    // The further keys keep the value they had; the others take their read default.
    if (key.kept_when_missing) key.put(expected, key.Initial());
    else key.put(expected, key.get(Read(std::string(key.section) + "\r\n" + default_line + "\r\n")));
    EXPECT_EQ(Read(without), expected);
  }
}

}  // namespace
}  // namespace bookloom
