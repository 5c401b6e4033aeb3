// Checks on the language files the product ships in resources/language.
#include <gtest/gtest.h>

#include <map>

#include "core/appearance/toolbar_commands.h"
#include "core/language/interface_texts.h"
#include "core/language/language_file.h"
#include "core/platform/codepage.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"

namespace bookloom {
namespace {

const std::string kFolder = std::string(BOOKLOOM_SOURCE_DIR) + "/resources/language/";

struct Shipped {
  const char* file;
  const char* caption;
  int codepage;
};
constexpr Shipped kShipped[] = {{"Chinese.ini", "中文(简体)", 936}, {"German.ini", "Deutsch", 1252}};

TEST(shipped_languages, are_listed_with_their_names_and_code_pages) {
  std::map<std::string, LanguageEntry> by_file;
  for (const LanguageEntry& e : ListLanguages(kFolder)) by_file[e.path.substr(kFolder.size())] = e;
  for (const Shipped& s : kShipped) {
    ASSERT_EQ(by_file.count(s.file), 1u) << s.file;
    EXPECT_EQ(by_file[s.file].caption_utf8, s.caption) << s.file;
    EXPECT_EQ(by_file[s.file].codepage, s.codepage) << s.file;
  }
}

TEST(shipped_languages, every_line_is_text_of_the_files_code_page) {
  for (const Shipped& s : kShipped) {
    const Bytes bytes = ReadFileBytes(kFolder + s.file);
    const std::string text(bytes.begin(), bytes.end());
    // Stored in the code page, not as UTF-8 (which could round-trip too).
    EXPECT_FALSE(IsValidUtf8(text)) << s.file;
    for (const std::string& line : SplitLines(text)) {
      const std::string utf8 = DecodeToUtf8(line, s.codepage);
      EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << s.file << ": " << utf8;
      EXPECT_EQ(EncodeFromUtf8(utf8, s.codepage), line) << s.file << ": " << utf8;
    }
  }
}

TEST(shipped_languages, translate_every_interface_text) {
  for (const Shipped& s : kShipped) {
    const ProfileIni file(kFolder + s.file);
    for (const InterfaceTextKey& k : InterfaceTextKeys()) {
      const std::string value = file.ReadString(SectionName(k.section), k.key, "");
      EXPECT_FALSE(value.empty()) << s.file << " [" << SectionName(k.section) << "] " << k.key;
    }
  }
}

TEST(shipped_languages, carry_the_readers_texts_and_code_page) {
  for (const Shipped& s : kShipped) {
    const ProfileIni file(kFolder + s.file);
    EXPECT_EQ(file.ReadInteger("language", "Codepage", -1), s.codepage) << s.file;
    for (const ToolbarCommand& c : kToolbarCommands)
      EXPECT_FALSE(file.ReadString("language", c.project_key, "").empty()) << s.file << " " << c.project_key;
  }
}

}  // namespace
}  // namespace bookloom
