// "bookloom project new" and "bookloom project show", run in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/archive/lum_zip.h"
#include "core/platform/profile_ini.h"
#include "core/shell/project_file.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::FixturePath;
using testing::TempDir;

using testing::Cli;
using testing::CliRun;

const ContentsNode* FindCaption(const ContentsTree& tree, std::string_view caption) {
  for (const ContentsNode* node : tree.InTreeOrder())
    if (node->Caption() == caption) return node;
  return nullptr;
}

class ProjectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BOOKLOOM_TOOL_FOLDER")) saved_tool_ = old;
    ::setenv("BOOKLOOM_TOOL_FOLDER", tool_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_tool_) ::setenv("BOOKLOOM_TOOL_FOLDER", saved_tool_->c_str(), 1);
    else ::unsetenv("BOOKLOOM_TOOL_FOLDER");
  }

  // Opens a saved project file the way the tool does.
  void Open(Project& project, const std::string& path) { OpenProject(project, path, tool_.Path()); }

  const std::string book_ = FixturePath("shell/book");
  const std::string about_ = FixturePath("shell/about");
  TempDir tool_;
  TempDir out_;
  std::optional<std::string> saved_tool_;
};

TEST_F(ProjectCommandTest, NewScansBuildsContentsAndSaves) {
  const std::string path = out_.Path() + "book.ebj";
  const CliRun run = Cli({"project", "new", book_, "-o", path, "--title", "Fixture Book"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Saved " + path + ": 3 pages, 1 other file, 213 B, 4 contents nodes\n");

  Project p;
  Open(p, path);
  EXPECT_EQ(p.settings.Title, "Fixture Book");
  EXPECT_EQ(p.settings.FilePath, book_ + "/");
  EXPECT_EQ(p.settings.FilesCount, "4");
  EXPECT_EQ(p.settings.FilesSize, "213 B");
  EXPECT_EQ(p.source_files.size(), 4u);
  EXPECT_TRUE(p.about_files.empty());
  EXPECT_EQ(p.settings.AboutPath, "");

  const ContentsNode* home = FindCaption(p.contents, "Home");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->Link(), "index.htm");
  EXPECT_EQ(home->ImageIndex(), 4);
  const ContentsNode* chapter = FindCaption(p.contents, "chapter");
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(chapter->ImageIndex(), 0);
  ASSERT_EQ(chapter->ChildCount(), 1u);  // the picture is no page under the default filter
  EXPECT_EQ(chapter->FirstChild()->Caption(), "First <Chapter>");
  EXPECT_EQ(chapter->FirstChild()->Link(), "chapter\\one.htm");
  EXPECT_EQ(FindCaption(p.contents, "notes")->Link(), "notes.txt");
}

TEST_F(ProjectCommandTest, NewWithoutTitleTakesTheHomePagesAndSavedDefaults) {
  ProfileIni(tool_.Path() + "Default.ini").WriteString("Default", "text1", "House style");
  const std::string path = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", book_, "-o", path}).status, 0);
  Project p;
  Open(p, path);
  EXPECT_EQ(p.settings.Title, "Home");
  EXPECT_EQ(p.settings.Product, "House style");
  // The eBook is named after the book, beside the source folder.
  EXPECT_EQ(p.settings.OutFile, book_.substr(0, book_.rfind('/') + 1) + "Home");

  // The project is there now: it is replaced only with --force.
  const CliRun again = Cli({"project", "new", book_, "-o", path, "--title", "Other"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, path + " exists; give --force to replace it\n");
  Open(p, path);
  EXPECT_EQ(p.settings.Title, "Home");
  ASSERT_EQ(Cli({"project", "new", book_, "-o", path, "--title", "Other", "--force"}).status, 0);
  Open(p, path);
  EXPECT_EQ(p.settings.Title, "Other");
}

TEST_F(ProjectCommandTest, CaptionFilterAndAboutOptions) {
  const std::string path = out_.Path() + "book.ebj";
  const CliRun run = Cli({"project", "new", book_, "-o", path, "--caption", "filename", "--filter", "*.htm;*.gif",
                       "--about-dir", about_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(", 1 about files, "), std::string::npos) << run.out;
  Project p;
  Open(p, path);
  EXPECT_NE(FindCaption(p.contents, "index"), nullptr);
  EXPECT_EQ(FindCaption(p.contents, "notes"), nullptr);
  const ContentsNode* chapter = FindCaption(p.contents, "chapter");
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(chapter->ChildCount(), 2u);
  EXPECT_NE(FindCaption(p.contents, "one"), nullptr);
  EXPECT_NE(FindCaption(p.contents, "dot"), nullptr);
  EXPECT_EQ(p.settings.AboutPath, about_ + "/");
  EXPECT_EQ(p.about_files, (FileList{{"about.htm", ""}}));
  EXPECT_EQ(p.settings.AboutCount, "1");
}

TEST_F(ProjectCommandTest, RelativeSourceFolderIsStoredAbsolute) {
  const std::string relative = std::filesystem::relative(book_).string();
  ASSERT_FALSE(relative.empty());
  ASSERT_NE(relative.front(), '/');
  const std::string path = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", relative + "/", "-o", path}).status, 0);
  Project p;
  Open(p, path);
  EXPECT_EQ(p.settings.FilePath, book_ + "/");
}

TEST_F(ProjectCommandTest, ShowPrintsSettingsContentsAndLists) {
  const std::string path = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", book_, "-o", path, "--title", "Fixture Book", "--about-dir", about_}).status, 0);
  const CliRun run = Cli({"project", "show", path});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  for (const std::string& expected :
       {"Project " + path + "\n", std::string("    Title:                      Fixture Book\n"),
        std::string("    FormWidth:                  640   (0 to 1500)\n"),
        std::string("    Coolbar[12]:                yes  Full\n"),
        std::string("    other[6]:                   no   Show Contents at startup\n"),
        std::string("    fullscreen:                 FullScreen\n"),
        "    FilePath:                   " + book_ + "/\n", std::string("Contents (4 nodes)\n"),
        std::string("  [4] Home -> index.htm\n"), std::string("  [0] chapter\n"),
        std::string("    [4] First <Chapter> -> chapter\\one.htm\n"),
        std::string("Source files (4 rows; totals 4 files, 213 B)\n"), std::string("  chapter\\dot.gif\n"),
        std::string("About files (1 rows; totals 1 files, 77 B)\n  about.htm\n")}) {
    EXPECT_NE(out.find(expected), std::string::npos) << "missing: " << expected << "\nin:\n" << out;
  }
}

TEST_F(ProjectCommandTest, ShowOfADeepTreeIsLinearAndItsIndentationStopsGrowing) {
  // Every node the only child of the one before.
  constexpr int kDepth = 5000;
  std::string record;
  for (int level = 0; level < kDepth; ++level)
    record += std::to_string(level) + "\r\nLevel " + std::to_string(level) + "\r\n0\r\n\r\n";
  MemoryStream archive;
  {
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    zip.OpenArchive();
    MemoryStream tree(record);
    zip.AddStream(tree, "tree.dat");
    zip.FlushArchive();
    zip.CloseArchive();
  }
  const std::string path = out_.Path() + "deep.ebj";
  archive.SaveToFile(path);

  const CliRun run = Cli({"project", "show", path});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Contents (5000 nodes)\n"), std::string::npos);
  EXPECT_LT(run.out.size(), std::size_t{kDepth} * 120) << "the output grows faster than the tree";
  const auto last = run.out.find("Level 4999\n");
  ASSERT_NE(last, std::string::npos);
  const auto line = run.out.rfind('\n', last) + 1;
  EXPECT_LT(last - line, 200u);
  // A line past the indentation's end still tells its level.
  EXPECT_NE(run.out.substr(line, last - line).find("4999"), std::string::npos);
}

TEST_F(ProjectCommandTest, FailuresPrintMessageAndExitOne) {
  const std::string missing = out_.Path() + "no-such-folder";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string not_archive = out_.Write("text.ebj", "plain text, no archive");
  const std::string empty = out_.Write("empty.ebj", "");
  const std::vector<Case> cases{
      {{"project", "new", missing, "-o", out_.Path() + "a.ebj"}, "Source folder does not exist: " + missing},
      {{"project", "new", book_, "-o", out_.Path() + "a.ebj", "--about-dir", missing},
       "About folder does not exist: " + missing},
      {{"project", "new", book_, "-o", missing + "/a.ebj"},
       "Cannot create file " + missing + "/a.ebj: No such file or directory"},
      {{"project", "new", book_, "-o", out_.Path()}, "Cannot create file " + out_.Path() + ": Is a directory"},
      {{"project", "show", missing + ".ebj"}, "Cannot open file " + missing + ".ebj: No such file or directory"},
      {{"project", "show", not_archive}, not_archive + " is not a Bookloom project (Unable To Read Stream)"},
      {{"project", "show", empty}, empty + " is not a Bookloom project: the file is empty"},
      {{"compile", empty, "-o", out_.Path() + "a"}, empty + " is not a Bookloom project: the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(out_.Path() + "a.ebj"));
  EXPECT_FALSE(std::filesystem::exists(out_.Path() + "a"));
}

TEST_F(ProjectCommandTest, BadUsageExitsTwo) {
  const std::string path = out_.Path() + "a.ebj";
  const std::vector<std::vector<std::string>> cases{
      {"project"},
      {"project", "remove", path},
      {"project", "new", book_},
      {"project", "new", "-o", path},
      {"project", "new", book_, "-o", path, "--caption", "heading"},
      {"project", "new", book_, "-o", path, "--title", "two\nlines"},
      {"project", "new", book_, "-o", path, "--colour", "red"},
      {"project", "show"},
      {"project", "show", path, "-o", path},
  };
  for (const auto& args : cases) {
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace bookloom
