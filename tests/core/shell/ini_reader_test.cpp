// The in-memory ini reader that project settings are read with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/ini_text.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using Lines = std::vector<std::string>;

struct StringCase {
  const char* name;
  Lines lines;
  const char* section;
  const char* key;
  const char* expected;  // fallback is always "DEF"
};

void PrintTo(const StringCase& c, std::ostream* os) {
  for (const std::string& line : c.lines) *os << testing::Quoted(line) << " ";
  *os << c.section << " " << c.key << ": " << testing::Quoted(c.expected);
}

class ReadIniStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(ReadIniStringTest, FindsValue) {
  const StringCase& c = GetParam();
  EXPECT_EQ(ReadIniString(c.lines, c.section, c.key, "DEF"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadIniStringTest,
    ::testing::Values(
        StringCase{"Plain", {"[ebook]", "Title=Book"}, "[ebook]", "Title", "Book"},
        StringCase{"SectionAndKeyIgnoreCase", {"[EBook]", "TITLE=Book"}, "[ebook]", "title", "Book"},
        StringCase{"NoSection", {"Title=Book"}, "[ebook]", "Title", "DEF"},
        StringCase{"HeaderWithBlanksIsNoHeader", {" [ebook]", "Title=Book"}, "[ebook]", "Title", "DEF"},
        StringCase{"KeyBeforeSectionIgnored", {"Title=Early", "[ebook]", "Other=1"}, "[ebook]", "Title", "DEF"},
        StringCase{"KeyInLaterSectionFound", {"[ebook]", "A=1", "[Files]", "Title=Late"}, "[ebook]", "Title", "Late"},
        StringCase{"FirstOfTwoWins", {"[ebook]", "Title=One", "Title=Two"}, "[ebook]", "Title", "One"},
        StringCase{"BlankBeforeEqualsIsPartOfKey", {"[ebook]", "Title =Book"}, "[ebook]", "Title", "DEF"},
        StringCase{"ValueAfterFirstEquals", {"[ebook]", "Title=a=b"}, "[ebook]", "Title", "a=b"},
        StringCase{"CommentCut", {"[ebook]", "Title=Read http://x"}, "[ebook]", "Title", "Read http:"},
        StringCase{"CommentCutThenTrimmed", {"[ebook]", "Title=Book  // note"}, "[ebook]", "Title", "Book"},
        StringCase{"LeadingBlanksAndTabsGo", {"[ebook]", "Title= \t Book \t"}, "[ebook]", "Title", "Book"},
        StringCase{"EmptyValueGivesFallback", {"[ebook]", "Title="}, "[ebook]", "Title", "DEF"},
        StringCase{"OnlyCommentGivesFallback", {"[ebook]", "Title=//x"}, "[ebook]", "Title", "DEF"},
        StringCase{"LineWithoutEqualsSkipped", {"[ebook]", "Title", "Title=Book"}, "[ebook]", "Title", "Book"},
        StringCase{"EmptyText", {}, "[ebook]", "Title", "DEF"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

struct IntegerCase {
  const char* name;
  std::string value;
  std::int32_t expected;  // fallback is always 77
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << testing::Quoted(c.value) << ": " << c.expected; }

class ReadIniIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ReadIniIntegerTest, Converts) {
  const IntegerCase& c = GetParam();
  const Lines lines{"[ebook]", "N=" + c.value};
  EXPECT_EQ(ReadIniInteger(lines, "[ebook]", "N", 77), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadIniIntegerTest,
    ::testing::Values(IntegerCase{"Decimal", "180", 180}, IntegerCase{"Negative", "-1", -1},
                      IntegerCase{"PlusSign", "+5", 5}, IntegerCase{"Trimmed", "  43  ", 43},
                      IntegerCase{"HexLower", "0x1f", 31}, IntegerCase{"HexUpperX", "0X10", 16},
                      IntegerCase{"DollarHex", "$20", 32}, IntegerCase{"HexAllOnesIsMinusOne", "0xFFFFFFFF", -1},
                      IntegerCase{"BareZeroXInvalid", "0x", 77}, IntegerCase{"ZeroXNeedsDigits", "0xg", 77},
                      IntegerCase{"LeadingZerosDecimal", "0010", 10}, IntegerCase{"TrailingText", "12px", 77},
                      IntegerCase{"InnerBlank", "1 2", 77}, IntegerCase{"Empty", "", 77},
                      IntegerCase{"TooLarge", "2147483648", 77}, IntegerCase{"Smallest", "-2147483648", INT32_MIN},
                      IntegerCase{"CommentAfterNumber", "30 // px", 30},
                      // Only the first 255 characters count: 254 zeros, then "12" reads as 1.
                      IntegerCase{"CutAt255", std::string(254, '0') + "12", 1}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(ReadIniInteger, MissingKeyGivesFallback) {
  EXPECT_EQ(ReadIniInteger({"[ebook]"}, "[ebook]", "N", -3), -3);
  EXPECT_EQ(ReadIniInteger({}, "[ebook]", "N", 9), 9);
}

}  // namespace
}  // namespace bookloom
