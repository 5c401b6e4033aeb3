// "bookloom project set", "project show --json" and "project contents",
// run in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/appearance/picture.h"
#include "core/contents/tree_record.h"
#include "core/platform/stream.h"
#include "core/shell/project_file.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::CliRun;
using testing::FixturePath;
using testing::TempDir;

class ProjectSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BOOKLOOM_TOOL_FOLDER")) saved_tool_ = old;
    ::setenv("BOOKLOOM_TOOL_FOLDER", tool_.Path().c_str(), 1);
    tool_.Write("Themes/Ocean/Ocean.ini", "[Theme]\r\nThemeName=Ocean\r\n");
    tool_.Write("language/German.ini", "[Info]\r\nLanguage=Deutsch\r\nCodepage=1252\r\n");
    ASSERT_EQ(Cli({"project", "new", book_, "-o", project_}).status, 0);
  }
  void TearDown() override {
    if (saved_tool_) ::setenv("BOOKLOOM_TOOL_FOLDER", saved_tool_->c_str(), 1);
    else ::unsetenv("BOOKLOOM_TOOL_FOLDER");
  }
  nlohmann::json Shown() {
    const CliRun run = Cli({"project", "show", project_, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
  }
  std::string TreeRecord() {
    Project p;
    OpenProject(p, project_, tool_.Path());
    MemoryStream record;
    SaveTree(p.contents, record);
    return record.Text();
  }

  const std::string book_ = FixturePath("shell/book");
  const std::string about_ = FixturePath("shell/about");
  TempDir tool_;
  TempDir out_;
  const std::string project_ = out_.Path() + "book.ebj";
  std::optional<std::string> saved_tool_;
};

TEST_F(ProjectSetTest, KeysWithGoodBadAndOutOfRangeValues) {
  const std::string picture = out_.Path() + "splash.bmp";
  Picture::FromImage(RgbaImage(8, 8, {1, 2, 3, 255})).SaveToFile(picture);
  const std::string fake_gif = out_.Write("fake.gif", "no picture");
  const std::string text_file = out_.Write("splash.txt", "text");
  struct Case {
    std::string assignment;
    std::string refusal;             // empty: taken
    std::string key = {};            // the JSON setting to look at
    nlohmann::json value = nullptr;  // its value afterwards
    std::string part = "settings";   // the part of the JSON that holds it
  } cases[] = {
      {"Title=A new title", "", "Title", "A new title"},
      // Texts come back as they were set, "//" and all.
      {"Title=My Handbook // v2", "", "Title", "My Handbook // v2"},
      {"Copyright=See https://example.org/legal", "", "Copyright", "See https://example.org/legal"},
      {"Product=  padded  ", "", "Product", "  padded  "},
      {"LogoUrl=https://example.org/a//b?c=d", "", "LogoUrl", "https://example.org/a//b?c=d"},
      {"AboutKind=html", "", "AboutKind", "html"},
      {"AboutKind=2", "", "AboutKind", "image"},
      {"AboutKind=popup", "AboutKind must be none, html or image (or 0 to 2)"},
      {"UseSplashImage=1", "", "UseSplashImage", true},
      {"AboutImage=" + picture, "", "AboutImage", picture},
      {"AboutImage=" + text_file,
       "AboutImage must be a GIF, JPEG, bitmap or icon picture (.gif, .jpg, .jpeg, .bmp, .ico)"},
      {"Compression=FAST", "", "Compression", "fast"},
      {"Compression=9", "Compression must be none, fast, good or best (or 0 to 3)"},
      {"Language=deutsch", "", "Language", "German.ini"},
      {"Language=Klingon", "Language must be none or a language of the tool's language folder: German"},
      {"Language=none", "", "Language", ""},
      {"Skin=ocean", "", "Skin", "Ocean"},
      {"Skin=none", "", "EnableSkin", false},
      {"Skin=Desert", "Skin must be none or a skin of the tool's Themes folder: Ocean"},
      {"Picture[logo]=" + picture, "", "logo",
       {{"kind", "bmp"}, {"width", 8}, {"height", 8}, {"bytes", fs::file_size(picture)}}, "pictures"},
      {"icon=" + picture, "icon: Error Loading Ico"},
      {"Picture[exit]=" + fake_gif, "exit: Bitmap image is not valid"},
      {"Picture[cover]=" + picture, "unknown picture cover (logo, icon, background or a toolbar button)"},
      {"Title=two\nlines", "Title takes one line"},
      {"ContentsWidth=250", "", "ContentsWidth", 250},
      {"contentswidth=100", "", "ContentsWidth", 100},
      {"ContentsWidth=99", "ContentsWidth must be a whole number from 100 to 400"},
      {"ContentsWidth=401", "ContentsWidth must be a whole number from 100 to 400"},
      {"ContentsWidth=wide", "ContentsWidth must be a whole number from 100 to 400"},
      {"FormWidth=1500", "", "FormWidth", 1500},
      {"FormHeight=-1", "FormHeight must be a whole number from 0 to 1500"},
      {"SplashTime=0", "SplashTime must be a whole number from 1 to 10"},
      {"logoheight=70", "", "logoheight", 70},
      {"AboutWidth=801", "AboutWidth must be a whole number from 0 to 800"},
      {"MaxShow=yes", "", "MaxShow", true},
      {"EnableSkin=2", "EnableSkin must be 0 or 1"},
      {"SkinIndex=0", "", "SkinIndex", 0},
      {"SkinIndex=0", "", "EnableSkin", true},
      {"SkinIndex=1", "SkinIndex must be -1 (none) or a skin from 0 to 0 (Ocean)"},
      {"other[6]=1", "", "other", "11111110"},
      {"other[9]=1", "other positions run from 1 to 8"},
      {"other[0]=1", "other positions run from 1 to 8"},
      {"Coolbar[2]=maybe", "Coolbar[2] must be 0 or 1"},
      {"Coolbar=101", "Coolbar must be 16 characters of 0 and 1"},
      {"Labels=111111", "", "Labels", "111111"},
      {"Title[1]=x", "Title has no positions"},
      {"Homepage=chapter/one.htm", "", "Homepage", book_ + "/chapter/one.htm"},
      {"Default=CHAPTER\\ONE.HTM", "", "Default", book_ + "/chapter/one.htm"},
      {"Homepage=missing.htm", "Homepage must be a file of the source folder"},
      {"AboutURL=about.htm", "AboutURL must be a file of the about folder"},
      {"AboutPath=" + about_, "", "AboutPath", about_ + "/"},
      {"AboutURL=about.htm", "", "AboutURL", about_ + "/about.htm"},
      {"SplashName=" + picture, "", "SplashName", picture},
      {"SplashName=" + fake_gif, "SplashName: "},
      {"SplashName=" + text_file, "SplashName must be a GIF, JPEG or bitmap picture (.gif, .jpg, .jpeg, .bmp)"},
      {"OutFile=book.exe", "", "OutFile", fs::current_path().string() + "/book.exe"},
      {"OutFile=/dev/null", "Cannot create file /dev/null: Not a regular file"},
      {"back=Go back", "", "back", "Go back"},
      {"FilePath=" + out_.Path() + "none", "Source folder does not exist: " + out_.Path() + "none"},
      {"Colour=red", "unknown key Colour (project show lists the keys)"},
      {"Title", "'Title' is not KEY=VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const Bytes before = ReadFileBytes(project_);
    const CliRun run = Cli({"project", "set", project_, c.assignment});
    if (c.refusal.empty()) {
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "Saved " + project_ + ": 1 setting set\n");
      EXPECT_EQ(Shown()[c.part][c.key], c.value);
    } else {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err.rfind("bookloom project set: " + c.refusal, 0), 0u) << run.err;
      EXPECT_EQ(ReadFileBytes(project_), before);
    }
  }
}

TEST_F(ProjectSetTest, SeveralAtOnceAreAllOrNothing) {
  CliRun run = Cli({"project", "set", project_, "Title=Kept", "Product=Mine", "FormWidth=9999"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(Shown()["settings"]["Title"], "Kept");
  run = Cli({"project", "set", project_, "Title=Kept", "Product=Mine"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json shown = Shown();
  EXPECT_EQ(shown["settings"]["Title"], "Kept");
  EXPECT_EQ(shown["settings"]["Product"], "Mine");
}

TEST_F(ProjectSetTest, ShowJsonHoldsEverySettingTheTextShows) {
  const nlohmann::json shown = Shown();
  EXPECT_EQ(shown["project"], project_);
  EXPECT_EQ(shown["source_files"], (nlohmann::json{"index.htm", "notes.txt", "chapter\\dot.gif", "chapter\\one.htm"}));
  ASSERT_EQ(shown["contents"].size(), 3u);
  // The home page leads the contents.
  EXPECT_EQ(shown["contents"][0]["link"], "index.htm");
  EXPECT_EQ(shown["contents"][1]["caption"], "chapter");
  EXPECT_EQ(shown["contents"][1]["children"][0]["link"], "chapter\\one.htm");
  EXPECT_EQ(shown["contents"][1]["children"][0]["image"], 4);
  EXPECT_EQ(shown["totals"]["FilesCount"], "4");
  const CliRun text = Cli({"project", "show", project_});
  for (const auto& [key, value] : shown["settings"].items()) {
    EXPECT_NE(text.out.find("\n    " + key + ":"), std::string::npos) << key;
    // Every key shown is one project set takes.
    const std::string given = value.is_boolean() ? (value.get<bool>() ? "1" : "0")
                              : value.is_number() ? std::to_string(value.get<int>())
                                                  : value.get<std::string>();
    if (key == "FilePath" || key == "AboutPath" || given.empty()) continue;
    EXPECT_EQ(Cli({"project", "set", project_, key + "=" + given}).status, 0) << key << "=" << given;
  }
  EXPECT_EQ(Shown(), shown);
}

TEST_F(ProjectSetTest, OutlineRoundTripGivesTheSameTreeRecord) {
  const std::string sample = std::string(BOOKLOOM_SOURCE_DIR) + "/examples/sample-book";
  ASSERT_EQ(Cli({"project", "new", sample, "-o", project_, "--force"}).status, 0);
  const std::string before = TreeRecord();
  ASSERT_FALSE(before.empty());
  const std::string outline = out_.Path() + "contents.md";
  CliRun run = Cli({"project", "contents", project_, "--export", outline});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Cli({"project", "contents", project_, "--export", "-"}).out, testing::ReadText(outline));

  // An empty outline is refused and changes nothing; the outline is read back.
  const std::string empty = out_.Write("empty.md", "");
  run = Cli({"project", "contents", project_, "--import", empty});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind(empty + ": the outline has no items", 0), 0u) << run.err;
  EXPECT_EQ(TreeRecord(), before);
  run = Cli({"project", "contents", project_, "--import", outline});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(TreeRecord(), before);
}

TEST_F(ProjectSetTest, OutlinesNameTheLinesTheyCannotTake) {
  const std::string outline = out_.Write("contents.md",
                                         "- [Start](index.htm)\n"
                                         "- Chapters\n"
                                         "  - [Gone](chapter/two.htm)\n"
                                         "  - [One](chapter/one.htm)\n");
  const Bytes before = ReadFileBytes(project_);
  CliRun run = Cli({"project", "contents", project_, "--import", outline});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, outline + ":3: chapter\\two.htm is not in the source list\n");
  EXPECT_EQ(ReadFileBytes(project_), before);

  run = Cli({"build", book_, "-o", out_.Path() + "book", "--contents", outline});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, outline + ":3: chapter\\two.htm is not in the source list\n");
  EXPECT_FALSE(fs::exists(out_.Path() + "book"));

  // Without the missing page the outline is the book's contents, in its order.
  out_.Write("contents.md", "- Chapters\n  - [One](chapter/one.htm)\n- [Start](index.htm)\n");
  run = Cli({"build", book_, "-o", out_.Path() + "book", "--contents", outline, "--save-project", project_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(TreeRecord(), "0\r\nChapters\r\n0\r\n\r\n1\r\nOne\r\n4\r\nchapter\\one.htm\r\n0\r\nStart\r\n4\r\nindex.htm\r\n");

  const std::string empty = out_.Write("empty.md", "\n");
  run = Cli({"build", book_, "-o", out_.Path() + "other", "--contents", empty});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind(empty + ": the outline has no items", 0), 0u) << run.err;

  EXPECT_EQ(Cli({"project", "contents", project_}).status, 2);
  EXPECT_EQ(Cli({"project", "contents", project_, "--import", outline, "--export", outline}).status, 2);
}

}  // namespace
}  // namespace bookloom
