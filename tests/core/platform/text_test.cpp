#include "core/platform/text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bookloom {
namespace {

TEST(Text, upper_name_folds_ascii_latin_greek_and_cyrillic) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"index.htm", "INDEX.HTM"},
      {"Über-Größe.htm", "ÜBER-GRÖßE.HTM"},
      {"ÿ", "Ÿ"},
      {"łódź", "ŁÓDŹ"},
      {"αβγ", "ΑΒΓ"},
      {"книга", "КНИГА"},
      {"中文.htm", "中文.HTM"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperName(c.in), c.out) << c.in;
}

TEST(Text, upper_name_of_single_byte_text_uses_latin1_letters) {
  // "é" in windows-1252 is the single byte 0xE9, which is not valid UTF-8.
  EXPECT_EQ(UpperName("caf\xE9"), "CAF\xC9");
  EXPECT_EQ(UpperName("\xF7"), "\xF7");  // division sign has no capital
}

TEST(Text, upper_name_of_code_page_text_follows_that_page) {
  struct Case {
    const char* acp;
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"936", "\xE1\xA1.htm", "\xC1\xA1.htm", false},  // two different characters, not letter cases
      {"936", "\x81\x61.htm", "\x81\x41.htm", false},  // a trail byte is no ASCII letter
      {"936", "\xD6\xD0\xCE\xC4" "a.htm", "\xD6\xD0\xCE\xC4" "A.HTM", true},
      {"932", "\x82\xA0" "b.htm", "\x82\xA0" "B.HTM", true},
      {"874", "\xE0", "\xC0", false},   // Thai letters have no case
      {"1255", "\xE0", "\xC0", false},  // nor Hebrew
      {"1256", "\xE1", "\xC1", false},  // nor Arabic
      {"1251", "\xF7\xFF", "\xD7\xDF", true},
      {"1253", "\xE1\xF2", "\xC1\xD3", true},
      {"1252", "caf\xE9\xFF", "CAF\xC9\x9F", true},
  };
  for (const auto& c : cases) {
    ::setenv("BOOKLOOM_ACP", c.acp, 1);
    const bool same = SameText(c.a, c.b);
    ::unsetenv("BOOKLOOM_ACP");
    EXPECT_EQ(same, c.same) << c.acp << " " << c.a;
  }
}

TEST(Text, same_text_ignores_letter_case_only) {
  EXPECT_TRUE(SameText("Tree.DAT", "tree.dat"));
  EXPECT_TRUE(SameText("Ärger", "äRGER"));
  EXPECT_FALSE(SameText("tree.dat", "tree.da"));
}

TEST(Text, split_lines_accepts_every_line_break) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), V{});
  EXPECT_EQ(SplitLines("a\r\n"), V{"a"});
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("\r\n\r\n"), (V{"", ""}));
  EXPECT_EQ(SplitLines("a\n\rb"), (V{"a", "", "b"}));
  EXPECT_EQ(JoinLinesCrlf({"a", ""}), "a\r\n\r\n");
}

TEST(Text, parse_integer_follows_the_platform_conversion) {
  struct Case {
    const char* in;
    std::optional<std::int32_t> out;
  } cases[] = {
      {"0", 0},           {"-12", -12},          {"+7", 7},       {"$1F", 31},
      {"-$10", -16},      {"$FFFFFFFF", -1},     {"2147483647", 2147483647},
      {"2147483648", {}}, {"-2147483648", INT32_MIN},             {"", {}},
      {"-", {}},          {"$", {}},             {"12a", {}},     {" 1", {}},
      {"0x10", {}},       {"$100000000", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.in), c.out) << c.in;
}

TEST(Text, trim_removes_blanks_and_control_characters) {
  EXPECT_EQ(Trim(" \t\x01 a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
}

}  // namespace
}  // namespace bookloom
