#include "core/shell/folder_project.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

// A new project of a folder, made with an empty tool folder.
struct FolderProject {
  TempDir tool;
  Project project;
  FolderProjectReport report;
  explicit FolderProject(const std::string& folder) {
    FolderProjectOptions options;
    options.source_folder = folder;
    NewProjectFromFolder(project, options, tool.Path(), &report);
  }
};

TEST(FolderProject, HomeIsTheIndexPageElseTheFirstPageOfTheContents) {
  TempDir book;
  book.Write("zeta/Default.HTM", "<title>Not at the top</title>");
  book.Write("alpha/intro.htm", "<title>Intro</title>");
  book.Write("alpha/cover.gif", "gif");
  FolderProject without_index(book.Path());
  EXPECT_EQ(without_index.project.settings.Homepage, book.Path() + "alpha/intro.htm");
  EXPECT_EQ(without_index.project.settings.Default, book.Path() + "alpha/intro.htm");

  book.Write("Default.htm", "<title>Start</title>");
  FolderProject with_index(book.Path());
  EXPECT_EQ(with_index.project.settings.Homepage, book.Path() + "Default.htm");
  EXPECT_EQ(SourcePage(with_index.project, "ZETA/default.htm"), book.Path() + "zeta/Default.HTM");
  EXPECT_EQ(SourcePage(with_index.project, "zeta\\Default.HTM"), book.Path() + "zeta/Default.HTM");
  EXPECT_FALSE(SourcePage(with_index.project, "zeta/missing.htm"));
}

// Manuals that keep every page in one folder ("en/") below the book's own
// have their index page there.
TEST(FolderProject, HomeIsTheIndexPageOfTheFolderThatHoldsEveryPage) {
  TempDir book;
  book.Write("common/site.css", "body {}");
  book.Write("en/c/algorithm/bsearch.html", "<title>bsearch</title>");
  book.Write("en/Index.html", "<title>Reference</title>");
  EXPECT_EQ(FolderProject(book.Path()).project.settings.Homepage, book.Path() + "en/Index.html");
  EXPECT_EQ(FolderProject(book.Path()).project.settings.Title, "Reference");

  // A page in a second folder: no folder holds them all.
  book.Write("fr/index.html", "<title>Référence</title>");
  EXPECT_EQ(FolderProject(book.Path()).project.settings.Homepage, book.Path() + "en/c/algorithm/bsearch.html");
}

TEST(FolderProject, TheHomePageOrItsGroupLeadsTheContents) {
  TempDir book;
  book.Write("alpha/a.htm", "<title>A</title>");
  book.Write("zeta/start.htm", "<title>Start</title>");
  FolderProject folder(book.Path());
  Project& p = folder.project;
  ASSERT_EQ(p.contents.First()->Caption(), "alpha");
  p.settings.Homepage = book.Path() + "zeta/start.htm";
  EXPECT_TRUE(PutHomePageFirst(p));
  EXPECT_EQ(p.contents.First()->Caption(), "zeta");
  EXPECT_EQ(p.contents.TopLevel(1)->Caption(), "alpha");
  EXPECT_FALSE(PutHomePageFirst(p));  // already first
  p.settings.Homepage = book.Path() + "elsewhere.htm";
  EXPECT_FALSE(PutHomePageFirst(p));
}

TEST(FolderProject, TitleOfTheHomePageElseOfTheFolder) {
  TempDir parent;
  const std::string folder = parent.MakeDir("Loom Book");
  parent.Write("Loom Book/index.htm", "<title>Fish &amp; <b>Chips</b></title>");
  FolderProject titled(folder);
  EXPECT_EQ(TitleFromFolder(titled.project), "Fish & Chips");
  titled.project.settings.Homepage.clear();
  EXPECT_EQ(TitleFromFolder(titled.project), "Loom Book");
  parent.Write("Loom Book/index.htm", "<title>  </title>");
  FolderProject blank(folder);
  EXPECT_EQ(TitleFromFolder(blank.project), "Loom Book");
}

TEST(FolderProject, NamesTheListsCannotKeepAreReported) {
  TempDir book;
  book.Write("index.htm", "<title>Start</title>");
  book.Write("a\\b.htm", "<title>Split</title>");
  FolderProject folder(book.Path());
  EXPECT_EQ(folder.report.left_out_files,
            (std::vector<LeftOutFile>{{book.Path() + "a\\b.htm", LeftOutReason::kUnstorableName}}));
  EXPECT_EQ(folder.project.source_files.size(), 1u);
  EXPECT_EQ(folder.project.contents.Count(), 1u);
}

// The eBook of a book made from a folder is named after the book, beside
// the folder; every front end takes this one rule.
TEST(FolderProject, TheEbookIsNamedAfterTheBookBesideItsFolder) {
  TempDir root;
  const std::string folder = root.MakeDir("manual");
  root.Write("manual/index.htm", "<title>Weaving: A Guide</title>");
  FolderProject made(folder);
  EXPECT_EQ(made.project.settings.Title, "Weaving: A Guide");
  EXPECT_EQ(made.project.settings.OutFile, root.Path() + "Weaving_ A Guide");

  const struct {
    std::string title;
    std::string extension;
    std::string file;  // below root
  } cases[] = {
      {"Weaving: A Guide", ".exe", "Weaving_ A Guide.exe"},
      {"  ..hidden?  ", "", "hidden_"},
      {"a/b\\c", ".epub", "a_b_c.epub"},
      {std::string(kDefaultTitle), "", "manual-ebook"},  // the initial title: the folder's name, taken by it
      {"manual", ".exe", "manual.exe"},
      {" . ", "", "manual-ebook"},
  };
  Project& p = made.project;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    p.settings.Title = c.title;
    EXPECT_EQ(BookOutputPath(p, c.extension), root.Path() + c.file);
  }
  p.settings.FilePath.clear();
  EXPECT_EQ(BookOutputPath(p), "");
}

}  // namespace
}  // namespace bookloom

namespace bookloom {
namespace {

TEST(FolderProject, MissingContentsPagesAreTheLinksOfPagesNotInTheBook) {
  TempDir book;
  book.Write("index.htm", "<title>Start</title>");
  book.Write("sub/two.htm", "<title>Two</title>");
  FolderProject made(book.Path());
  Project& project = made.project;
  project.contents.Clear();
  ContentsTree& tree = project.contents;
  ContentsNode* group = tree.Add(nullptr, AttachMode::kAdd, "Group");
  tree.Add(group, AttachMode::kAddChild, "Part", "index.htm#part");
  tree.Add(group, AttachMode::kAddChild, "Two", "SUB\\two.htm");
  tree.Add(nullptr, AttachMode::kAdd, "Web", "https://example.org/a");
  tree.Add(nullptr, AttachMode::kAdd, "Mail", "mailto:someone@example.org");
  tree.Add(nullptr, AttachMode::kAdd, "Gone", "gone.htm#x");
  tree.Add(nullptr, AttachMode::kAdd, "Gone again", "gone.htm");
  EXPECT_EQ(MissingContentsPages(project), std::vector<std::string>{"gone.htm"});
  std::filesystem::remove(book.Path() + "sub/two.htm");
  EXPECT_EQ(MissingContentsPages(project), (std::vector<std::string>{"SUB\\two.htm", "gone.htm"}));
}

}  // namespace
}  // namespace bookloom
