// Every command that writes refuses an output that is one of its own
// inputs, whatever name leads to it, and writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/appearance/picture.h"
#include "core/platform/stream.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::CliRun;
using testing::TempDir;

// Every regular file under folder with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path().string()] = testing::ReadText(entry.path());
  }
  return files;
}

class OutputsOntoInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BOOKLOOM_TOOL_FOLDER")) saved_tool_ = old;
    ::setenv("BOOKLOOM_TOOL_FOLDER", tool_.Path().c_str(), 1);
    // A copy of the book: a refusal that fails would destroy its files.
    fs::copy(testing::FixturePath("shell/book"), dir_.Path() + "src", fs::copy_options::recursive);
    Picture::FromImage(RgbaImage(100, 30, {200, 0, 0, 255})).SaveToFile(dir_.Path() + "logo.bmp");
    dir_.Write("outline.md", "- Home -> index.htm\n");
    fs::create_hard_link(src_ + "index.htm", dir_.Path() + "hard-link.htm");
    fs::create_symlink("src/chapter/one.htm", dir_.Path() + "sym-link.htm");
    ASSERT_EQ(Cli({"project", "new", src_, "-o", dir_.Path() + "p.ebj"}).status, 0);
    ASSERT_EQ(Cli({"build", src_, "-o", dir_.Path() + "book.bin"}).status, 0);
    ASSERT_EQ(Cli({"project", "new", src_, "-o", dir_.Path() + "own.ebj"}).status, 0);
    ASSERT_EQ(Cli({"project", "set", dir_.Path() + "own.ebj", "OutFile=" + dir_.Path() + "own.ebj"}).status, 0);
  }
  void TearDown() override {
    if (saved_tool_) ::setenv("BOOKLOOM_TOOL_FOLDER", saved_tool_->c_str(), 1);
    else ::unsetenv("BOOKLOOM_TOOL_FOLDER");
  }

  TempDir tool_;
  TempDir dir_;
  const std::string src_ = dir_.Path() + "src/";
  std::optional<std::string> saved_tool_;
};

TEST_F(OutputsOntoInputsTest, every_writing_command_refuses_an_output_that_it_reads) {
  const std::string d = dir_.Path();
  struct Case {
    std::vector<std::string> args;
    std::string output;  // as the message names it
    std::string input;
  };
  const std::vector<Case> cases = {
      {{"compile", d + "p.ebj", "-o", d + "p.ebj"}, d + "p.ebj", d + "p.ebj"},
      {{"compile", d + "own.ebj"}, d + "own.ebj", d + "own.ebj"},
      {{"project", "contents", d + "p.ebj", "--export", d + "p.ebj"}, d + "p.ebj", d + "p.ebj"},
      {{"project", "contents", d + "p.ebj", "--export", src_ + "notes.txt"}, src_ + "notes.txt", src_ + "notes.txt"},
      {{"extract", d + "book.bin", "index.htm", "-o", d + "book.bin"}, d + "book.bin", d + "book.bin"},
      {{"build", src_, "-o", src_ + "index.htm"}, src_ + "index.htm", src_ + "index.htm"},
      {{"project", "new", src_, "-o", src_ + "index.htm"}, src_ + "index.htm", src_ + "index.htm"},
      {{"compile", d + "p.ebj", "-o", d + "logo.bmp", "--picture", "logo=" + d + "logo.bmp"}, d + "logo.bmp",
       d + "logo.bmp"},
      {{"build", src_, "-o", d + "outline.md", "--contents", d + "outline.md"}, d + "outline.md", d + "outline.md"},
      {{"build", src_, "-o", d + "book.bin", "--save-project", src_ + "chapter/one.htm"}, src_ + "chapter/one.htm",
       src_ + "chapter/one.htm"},
      // Another name for a file of the book: a hard link and a symbolic link.
      {{"build", src_, "-o", d + "hard-link.htm"}, d + "hard-link.htm", src_ + "index.htm"},
      {{"compile", d + "p.ebj", "-o", d + "sym-link.htm"}, d + "sym-link.htm", src_ + "chapter/one.htm"},
  };
  for (const Case& c : cases) {
    const auto before = Snapshot(d);
    const CliRun run = Cli(c.args);
    const std::string shown = c.args[0] + " ... " + c.args.back();
    EXPECT_EQ(run.status, 1) << shown << "\n" << run.out;
    EXPECT_NE(run.err.find("Cannot create file " + c.output + ": it is the same file as the input " + c.input),
              std::string::npos)
        << shown << "\n" << run.err;
    EXPECT_EQ(Snapshot(d), before) << shown;
  }
}

}  // namespace
}  // namespace bookloom
