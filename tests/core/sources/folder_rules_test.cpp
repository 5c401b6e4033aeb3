#include "core/sources/folder_rules.h"

#include <gtest/gtest.h>
#include "support/test_support.h"

namespace bookloom {
namespace {

struct PatternCase {
  const char* pattern;
  const char* path;
  bool folder;
  bool matches;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << testing::Quoted(c.pattern) << " on " << (c.folder ? "folder " : "file ") << testing::Quoted(c.path)
      << (c.matches ? " matches" : " does not match");
}

class PathPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PathPatternTest, Matches) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(PathPatternMatch(c.pattern, c.path, c.folder), c.matches) << c.pattern << " on " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathPatternTest,
    ::testing::Values(
        // A name alone matches at any depth.
        PatternCase{"*.bak", "a.bak", false, true}, PatternCase{"*.bak", "deep/er/a.BAK", false, true},
        PatternCase{"*~", "notes/page.htm~", false, true}, PatternCase{".git", "sub/.git", true, true},
        PatternCase{"*.bak", "a.bak/b.htm", false, false},
        // A path is matched whole from the folder; "*" stays within a name.
        PatternCase{"_sources/*", "_sources/a.txt", false, true},
        PatternCase{"_sources/*", "_sources/x/a.txt", false, false},
        PatternCase{"_sources/*", "other/_sources/a.txt", false, false},
        PatternCase{"/index.htm", "index.htm", false, true}, PatternCase{"/index.htm", "sub/index.htm", false, false},
        // "**" crosses folders, "**/" also matches none.
        PatternCase{"_sources/**", "_sources/x/y/a.txt", false, true},
        PatternCase{"**/draft.htm", "draft.htm", false, true},
        PatternCase{"**/draft.htm", "a/b/draft.htm", false, true},
        PatternCase{"**/draft.htm", "a/bdraft.htm", false, false},
        PatternCase{"a/**/z.htm", "a/z.htm", false, true}, PatternCase{"a/**/z.htm", "a/b/c/z.htm", false, true},
        // A trailing "/" matches folders only; "\" counts as "/"; "?" is one character of a name.
        PatternCase{"_sources/", "_sources", true, true}, PatternCase{"_sources/", "_sources", false, false},
        PatternCase{"old\\*.htm", "old/a.htm", false, true}, PatternCase{"page?.htm", "page1.htm", false, true},
        PatternCase{"a?b", "a/b", false, false}, PatternCase{"", "a", false, false},
        // Stars that cannot match are not tried again and again.
        PatternCase{"**a**a**a**a**a**a**a**b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false}),
    [](const auto& row) {
      return testing::CaseName({row.param.pattern, row.param.path}) + (row.param.folder ? "__Folder" : "");
    });

TEST(PathPatterns, KeptJoinedBySemicolonsAndChecked) {
  EXPECT_EQ(SplitPatterns(" _sources/ ;;*.bak;"), (std::vector<std::string>{"_sources/", "*.bak"}));
  EXPECT_EQ(JoinPatterns({"_sources/", "", "*.bak"}), "_sources/;*.bak");
  EXPECT_TRUE(PatternProblem("*.bak").empty());
  EXPECT_FALSE(PatternProblem("a;b").empty());
  EXPECT_FALSE(PatternProblem("/").empty());
  EXPECT_FALSE(PatternProblem("a\nb").empty());
}

}  // namespace
}  // namespace bookloom
