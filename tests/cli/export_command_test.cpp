// "bookloom export", run in-process.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace bookloom
