#include "core/sources/file_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "support/test_support.h"

namespace bookloom {
namespace {

struct SizeCase {
  std::int64_t bytes;
  const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes << " bytes: " << testing::Quoted(c.text); }

class SizeTextTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextTest, Text) { EXPECT_EQ(SizeText(GetParam().bytes), GetParam().text) << GetParam().bytes; }

INSTANTIATE_TEST_SUITE_P(
    Table, SizeTextTest,
    ::testing::Values(SizeCase{0, "0 B"}, SizeCase{999, "999 B"}, SizeCase{1000, "0.97 K"},
                      SizeCase{1024, "1 K"}, SizeCase{1126, "1.09 K"},  // truncated, not rounded to 1.1
                      SizeCase{1536, "1.5 K"}, SizeCase{2048, "2 K"}, SizeCase{1034, "1 K"},
                      SizeCase{1022976, "999 K"},
                      // Between 999 K and the change to M the K rule goes on.
                      SizeCase{1023999, "999.99 K"}, SizeCase{1024000, "0.97 M"}, SizeCase{1048576, "1 M"},
                      SizeCase{1047527424, "999 M"}, SizeCase{1048575999, "999.99 M"},
                      SizeCase{1048576000, "0.97 G"}, SizeCase{3221225472, "3 G"},
                      SizeCase{10995116277760, "10 T"},
                      SizeCase{std::numeric_limits<std::int64_t>::max(), "8191.99 P"},
                      // Negative totals come from unreadable files only.
                      SizeCase{-1, "0 B"}, SizeCase{-5000, "0 B"}),
    [](const auto& row) {
      return (row.param.bytes < 0 ? "Minus" : "") + std::to_string(row.param.bytes < 0 ? -row.param.bytes
                                                                                         : row.param.bytes);
    });

struct RelativeCase {
  const char* folder;
  const char* dir;
  const char* expected;
};

void PrintTo(const RelativeCase& c, std::ostream* os) {
  *os << testing::Quoted(c.dir) << " in " << testing::Quoted(c.folder) << ": " << testing::Quoted(c.expected);
}

class RelativeDirTest : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeDirTest, Relative) {
  const RelativeCase& c = GetParam();
  EXPECT_EQ(RelativeDir(c.folder, c.dir), c.expected) << c.folder << " | " << c.dir;
}

INSTANTIATE_TEST_SUITE_P(Table, RelativeDirTest,
                         ::testing::Values(RelativeCase{"/book", "/book/", ""},
                                           RelativeCase{"/book/", "/book/images/", "images\\"},
                                           RelativeCase{"/book", "/book/a/b/", "a\\b\\"},
                                           RelativeCase{"/book", "/book/page.htm", "page.htm"},
                                           // Prefix compared without regard to case, rest kept as is.
                                           RelativeCase{"/Book", "/bOOK/Images/", "Images\\"},
                                           RelativeCase{"/book", "/other/x/", "/other/x/"},
                                           RelativeCase{"/book", "/bookshelf/a.htm", "/bookshelf/a.htm"},
                                           RelativeCase{"/book", "/book", "/book"},
                                           RelativeCase{"/book", "http://example.org/a", "http://example.org/a"},
                                           RelativeCase{"", "/a/b.htm", "/a/b.htm"},
                                           RelativeCase{"/", "/etc/x/", "etc\\x\\"}),
                         [](const auto& row) { return testing::CaseName({row.param.folder, row.param.dir}); });

TEST(WithTrailingBackslash, AddsSeparatorOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingBackslash(""), "");
  EXPECT_EQ(WithTrailingBackslash("/book"), "/book/");
  EXPECT_EQ(WithTrailingBackslash("/book/"), "/book/");
  EXPECT_EQ(WithTrailingBackslash("/"), "/");
}

TEST(FileSizeOf, SizesAndUnreadable) {
  testing::TempDir dir;
  const std::string small = dir.Write("small.txt", "hello");
  EXPECT_EQ(FileSizeOf(small), 5);
  EXPECT_EQ(FileSize64Of(small), 5);
  EXPECT_EQ(FileSizeOf(dir.Path() + "missing.txt"), -1);
  EXPECT_EQ(FileSize64Of(dir.Path() + "missing.txt"), -1);
  EXPECT_EQ(FileSizeOf(dir.MakeDir("folder")), -1);

  // Sparse files: only the size matters.
  const std::string big = dir.Write("big.bin", "");
  std::filesystem::resize_file(big, 0x100000003ull);
  EXPECT_EQ(FileSizeOf(big), 3);
  EXPECT_EQ(FileSize64Of(big), 0x100000003ll);
  std::filesystem::resize_file(big, 0xC0000000ull);
  EXPECT_EQ(FileSizeOf(big), -1073741824);
}

}  // namespace
}  // namespace bookloom
