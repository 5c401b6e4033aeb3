// "bookloom import", run in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::Cli;
using testing::TempDir;

TEST(ImportCommand, AnExportedBookComesBackAsAFolderAndAProject) {
  TempDir tool, book, out;
  setenv("BOOKLOOM_TOOL_FOLDER", tool.Path().c_str(), 1);
  book.Write("index.htm", "<title>Home</title><p>Hello</p>");
  book.Write("part/one.htm", "<title>One</title>");
  ASSERT_EQ(Cli({"export", book.Path(), "-o", out.Path() + "a.epub"}).status, 0);

  const auto run = Cli({"import", out.Path() + "a.epub", "-o", out.Path() + "pages", "--project", out.Path() + "p.ebj"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 files, 3 contents entries"), std::string::npos) << run.out;
  const auto shown = Cli({"project", "show", out.Path() + "p.ebj"});
  EXPECT_NE(shown.out.find(out.Path() + "pages/index.xhtml"), std::string::npos) << shown.out;

  // Its XHTML pages count as pages.
  const auto compiled = Cli({"compile", out.Path() + "p.ebj", "-o", out.Path() + "book"});
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_NE(compiled.out.find(": 2 pages, 0 other files"), std::string::npos) << compiled.out;

  // Into a folder that holds something: refused, exit 1.
  const auto again = Cli({"import", out.Path() + "a.epub", "-o", out.Path() + "pages"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("is not empty"), std::string::npos) << again.err;
  EXPECT_EQ(Cli({"import", out.Path() + "a.epub"}).status, 2);
  unsetenv("BOOKLOOM_TOOL_FOLDER");
}

}  // namespace
}  // namespace bookloom
