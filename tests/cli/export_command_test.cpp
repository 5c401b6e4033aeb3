// "bookloom export", run in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::Cli;
using testing::TempDir;

TEST(ExportCommand, WritesAnEpubOfAFolderOrAProjectAndRefusesWhatItCannotDo) {
  TempDir tool, book, out;
  setenv("BOOKLOOM_TOOL_FOLDER", tool.Path().c_str(), 1);
  book.Write("index.htm", "<title>Home</title><p>Hello</p>");
  book.Write("part/one.htm", "<title>One</title>");

  const auto folder = Cli({"export", book.Path(), "--format", "epub", "-o", out.Path() + "a.epub"});
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(folder.out.rfind("Exported " + out.Path() + "a.epub: 2 pages, 0 other files, ", 0), 0u) << folder.out;

  ASSERT_EQ(Cli({"project", "new", book.Path(), "-o", out.Path() + "p.ebj"}).status, 0);
  const auto project = Cli({"export", out.Path() + "p.ebj", "-o", out.Path() + "b.epub", "--title", "Other"});
  EXPECT_EQ(project.status, 0) << project.err;

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case refused[] = {
      {{"export", book.Path()}, "export needs -o BOOK.epub"},
      {{"export", book.Path(), "-o", "x", "--format", "pdf"}, "--format must be epub"},
      {{"export", book.Path(), "-o", "x", "--language", "German language"}, "--language takes a language tag"},
      {{"export", out.Path() + "p.ebj", "-o", "x", "--home", "index.htm"}, "--home applies to a SOURCE_DIR only"},
  };
  for (const Case& c : refused) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  unsetenv("BOOKLOOM_TOOL_FOLDER");
}

// Entries of a folder, hidden ones included.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportCommand, WritesAWebBookIntoAFolderAndReplacesOnlyWhatItMayReplace) {
  TempDir tool, book, out;
  setenv("BOOKLOOM_TOOL_FOLDER", tool.Path().c_str(), 1);
  book.Write("index.htm", "<title>Home</title><p>Hello</p>");
  book.Write("part/one.htm", "<title>One</title><p>Loom</p>");
  const std::string web = out.Path() + "site/web";

  const auto first = Cli({"export", book.Path(), "--format", "web", "-o", web});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.rfind("Exported " + web + ": 2 files of the book, 2 pages searched, ", 0), 0u) << first.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(web + "/index.html"));
  EXPECT_TRUE(std::filesystem::is_regular_file(web + "/book/part/one.htm"));
  // A web book written before is replaced whole.
  book.Write("two.htm", "<title>Two</title>");
  ASSERT_EQ(Cli({"export", book.Path(), "--format", "web", "-o", web}).status, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(web + "/book/two.htm"));

  // Folders the export may not replace: refused, untouched, nothing left beside them.
  out.Write("other/keep.txt", "mine");
  out.Write("file", "a file");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case refused[] = {
      {{"export", book.Path(), "--format", "web", "-o", out.Path() + "other"}, 1, "holds other files than a web book"},
      {{"export", book.Path(), "--format", "web", "-o", out.Path() + "file"}, 1, "a file of that name exists"},
      {{"export", book.Path(), "--format", "web", "-o", book.Path() + "part/web"}, 1, "lies in the book's own folder"},
      {{"export", book.Path(), "--format", "web", "-o", out.Path()}, 1, "holds other files than a web book"},
      {{"export", book.Path(), "--format", "web", "-o", book.Path()}, 1, "holds the book's own files"},
      {{"export", book.Path(), "--format", "web"}, 2, "export needs -o DIR"},
      {{"export", book.Path(), "--format", "web", "-o", "x", "--cover", "c.jpg"}, 2, "--cover applies to --format epub only"},
      {{"export", book.Path(), "-o", out.Path() + "x.epub", "--force"}, 2, "--force applies to --format web only"},
  };
  for (const Case& c : refused) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(Entries(out.Path() + "other"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(Entries(out.Path()), (std::vector<std::string>{"file", "other", "site"}));
  EXPECT_EQ(Entries(book.Path()), (std::vector<std::string>{"index.htm", "part", "two.htm"}));
  EXPECT_EQ(Entries(out.Path() + "site"), std::vector<std::string>{"web"});

  // --force replaces a folder of other files.
  const auto forced = Cli({"export", book.Path(), "--format", "web", "-o", out.Path() + "other", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_FALSE(std::filesystem::exists(out.Path() + "other/keep.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(out.Path() + "other/index.html"));
  unsetenv("BOOKLOOM_TOOL_FOLDER");
}

}  // namespace
}  // namespace bookloom
