#include "core/platform/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/platform/error.h"

namespace bookloom {
namespace {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Codepage, ansi_code_page_follows_the_locale_language) {
  ScopedEnv acp("BOOKLOOM_ACP", nullptr);
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv ctype("LC_CTYPE", nullptr);
  struct Case {
    const char* lang;
    int cp;
  } cases[] = {{"zh_CN.UTF-8", 936}, {"zh_TW.UTF-8", 950}, {"ja_JP.UTF-8", 932}, {"ru_RU.UTF-8", 1251},
               {"pl_PL", 1250},      {"de_DE.UTF-8", 1252}, {"C", 1252},         {"th_TH", 874}};
  for (const auto& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(SystemAnsiCodePage(), c.cp) << c.lang;
  }
  ScopedEnv forced("BOOKLOOM_ACP", "936");
  EXPECT_EQ(SystemAnsiCodePage(), 936);
  EXPECT_EQ(RecordCodePage(), 936);
}

TEST(Codepage, converts_between_code_pages) {
  EXPECT_EQ(DecodeToUtf8("\xC4\xE3\xBA\xC3", 936), "你好");
  EXPECT_EQ(EncodeFromUtf8("你好", 936), "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(DecodeToUtf8("Gr\xFC\xDF" "e", 1252), "Grüße");
  EXPECT_EQ(EncodeFromUtf8("Grüße", 1252), "Gr\xFC\xDF" "e");
  EXPECT_EQ(DecodeToUtf8("\xA1\xB0", 936), "\xE2\x80\x9C");  // left double quotation mark
}

TEST(Codepage, text_that_cannot_be_represented_is_an_error) {
  EXPECT_THROW(EncodeFromUtf8("你好", 1252), Error);
  EXPECT_THROW(EncodeFromUtf8("\xFF", kUtf8CodePage), Error);
}

TEST(Codepage, collation_is_case_sensitive_and_locale_aware) {
  EXPECT_LT(CollateCompare("apple", "Banana"), 0);  // not byte order
  EXPECT_NE(CollateCompare("a", "A"), 0);
  EXPECT_EQ(CollateCompare("same", "same"), 0);
}

}  // namespace
}  // namespace bookloom
