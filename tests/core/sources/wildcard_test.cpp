#include "core/sources/wildcard.h"

#include <gtest/gtest.h>
#include "support/test_support.h"

namespace bookloom {
namespace {

struct MatchCase {
  const char* name;
  const char* mask;
  bool ignore_case;
  bool expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << testing::Quoted(c.name) << " against " << testing::Quoted(c.mask) << (c.ignore_case ? " in any case" : "")
      << (c.expected ? " matches" : " does not match");
}

class WildcardMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatchTest, Matches) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.name, c.mask, c.ignore_case), c.expected)
      << "name \"" << c.name << "\" mask \"" << c.mask << "\" ignore_case " << c.ignore_case;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WildcardMatchTest,
    ::testing::Values(
        // "*.*" needs a dot; the dot entries match.
        MatchCase{"index.htm", "*.*", true, true}, MatchCase{"README", "*.*", true, false},
        MatchCase{".", "*.*", true, true}, MatchCase{"..", "*.*", true, true},
        MatchCase{"name.", "*.*", true, true}, MatchCase{"a.b.c", "*.*", false, true},
        // Letter case.
        MatchCase{"PAGE.HTM", "*.htm", true, true}, MatchCase{"PAGE.HTM", "*.htm", false, false},
        MatchCase{"page.htm", "*.HTM", false, false}, MatchCase{"\xC3\x89t\xC3\xA9.htm", "\xC3\xA9T\xC3\x89.HTM", true, true},
        // Two letters, "?" and "*": the name is used up and the mask ends in "*".
        MatchCase{"ab", "ab?*", true, true}, MatchCase{"abc", "ab?*", true, true},
        // letter, star, letter, star.
        MatchCase{"abc", "a*c*", true, true}, MatchCase{"ac", "a*c*", true, true},
        MatchCase{"abd", "a*c*", true, false}, MatchCase{"cab", "a*c*", true, false},
        // The last segment is compared with the end of the whole name.
        MatchCase{"abc", "ab*bc", false, true}, MatchCase{"abd", "a*b", false, false},
        MatchCase{"file.txt", "*.t?t", false, true}, MatchCase{"t", "*tt", false, false},
        MatchCase{"abcabc", "*bc*bc", false, true}, MatchCase{"aXbXc", "a*X*c", false, true},
        // "?" is one character, a code point in UTF-8.
        MatchCase{"abc", "a?c", false, true}, MatchCase{"abcd", "a?c", false, false},
        MatchCase{"\xC3\xA9.htm", "?.htm", false, true}, MatchCase{"ab", "abc", false, false},
        // Runs of stars collapse; a lone star matches anything.
        MatchCase{"anything", "*", false, true}, MatchCase{"anything", "***", false, true},
        MatchCase{"a", "a**", false, true}, MatchCase{"xay", "x**a**y", false, true},
        // An equal mask matches before any wildcard is read.
        MatchCase{"a*b", "a*b", false, true},
        // Empty texts.
        MatchCase{"", "", false, true}, MatchCase{"abc", "", false, false}),
    [](const auto& row) {
      return testing::CaseName({row.param.name, row.param.mask}) + (row.param.ignore_case ? "__AnyCase" : "");
    });

}  // namespace
}  // namespace bookloom
