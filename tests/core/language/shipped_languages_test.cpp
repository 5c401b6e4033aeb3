// Checks on the language files the product ships in resources/language.
#include <gtest/gtest.h>

#include <map>

#include "core/language/interface_texts.h"
#include "core/language/language_file.h"
#include "core/platform/codepage.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "reader/reader_texts.h"

namespace bookloom {
namespace {

const std::string kFolder = std::string(BOOKLOOM_SOURCE_DIR) + "/resources/language/";

struct Shipped {
  const char* file;
  const char* caption;
  int codepage;
};
constexpr Shipped kShipped[] = {{"Chinese.ini", "中文(简体)", 936}, {"German.ini", "Deutsch", 1252}};

TEST(ShippedLanguages, are_listed_with_their_names_and_code_pages) {
  std::map<std::string, LanguageEntry> by_file;
  for (const LanguageEntry& e : ListLanguages(kFolder)) by_file[e.path.substr(kFolder.size())] = e;
  for (const Shipped& s : kShipped) {
    ASSERT_EQ(by_file.count(s.file), 1u) << s.file;
    EXPECT_EQ(by_file[s.file].caption_utf8, s.caption) << s.file;
    EXPECT_EQ(by_file[s.file].codepage, s.codepage) << s.file;
  }
}

TEST(ShippedLanguages, every_line_is_text_of_the_files_code_page) {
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

// The printf-style placeholders of a text ("%d", "%s", "%%"), in order.
std::string Placeholders(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    out += text.substr(i, 2);
    ++i;
  }
  return out;
}

// A translation must exist, be non-empty and keep the key's placeholders.
void ExpectTranslated(const ProfileIni& file, std::string_view section, std::string_view key) {
  const std::string value = file.ReadString(section, key, "");
  EXPECT_FALSE(value.empty()) << file.Path() << " [" << section << "] " << key;
  EXPECT_EQ(Placeholders(value), Placeholders(key)) << file.Path() << " [" << section << "] " << key;
}

TEST(ShippedLanguages, translate_every_interface_text) {
  for (const Shipped& s : kShipped) {
    const ProfileIni file(kFolder + s.file);
    for (const InterfaceTextKey& k : InterfaceTextKeys()) ExpectTranslated(file, SectionName(k.section), k.key);
  }
}

TEST(ShippedLanguages, translate_every_reader_text_and_name_their_code_page) {
  for (const Shipped& s : kShipped) {
    const ProfileIni file(kFolder + s.file);
    EXPECT_EQ(file.ReadInteger("language", reader::kCodepageKey, -1), s.codepage) << s.file;
    for (std::string_view key : reader::kReaderTextKeys) ExpectTranslated(file, "language", key);
  }
}

}  // namespace
}  // namespace bookloom
