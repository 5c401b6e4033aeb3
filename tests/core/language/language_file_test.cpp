#include "core/language/language_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

// "中文" in GBK.
constexpr std::string_view kGbkChinese = "\xD6\xD0\xCE\xC4";

TEST(ReadLanguageInfo, missing_file_leaves_the_pair_unchanged) {
  const LanguageInfo before{"Deutsch", 936};
  const LanguageInfo after = ReadLanguageInfo("/nonexistent/folder/x.ini", before);
  EXPECT_EQ(after.language, "Deutsch");
  EXPECT_EQ(after.codepage, 936);
}

TEST(ReadLanguageInfo, reads_info_with_defaults) {
  TempDir dir;
  struct Case {
    const char* content;
    const char* language;
    int codepage;
  } cases[] = {
      {"[Info]\r\nLanguage=Deutsch\r\nCodepage=1252\r\n", "Deutsch", 1252},
      {"[Info]\r\nLanguage=Polski\r\n", "Polski", 1252},             // no Codepage: 1252
      {"[INFO]\r\n  language = Dansk \r\nCODEPAGE=1250\r\n", "Dansk", 1250},  // names without case, blanks trimmed
      {"[Info]\r\nCodepage=936\r\n", "", 936},                         // no Language
      {"[Other]\r\nLanguage=X\r\nCodepage=7\r\n", "", 1252},           // no Info section
      {"[Info]\r\nLanguage=X\r\nCodepage=abc\r\n", "X", 1252},         // invalid number
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("lang.ini", c.content);
    // The pair passed in is replaced for an existing file, field by field.
    const LanguageInfo info = ReadLanguageInfo(path, {"previous", 1});
    EXPECT_EQ(info.language, c.language) << c.content;
    EXPECT_EQ(info.codepage, c.codepage) << c.content;
  }
}

TEST(ListLanguages, takes_ini_files_with_a_language_and_decodes_captions) {
  TempDir dir;
  dir.Write("German.ini", "[Info]\r\nLanguage=Deutsch\r\n");
  dir.Write("Chinese.INI", "[Info]\r\nLanguage=" + std::string(kGbkChinese) + "\r\nCodepage=936\r\n");
  dir.Write("NoName.ini", "[Info]\r\nCodepage=1250\r\n");
  dir.Write("Empty.ini", "[Info]\r\nLanguage=\r\n");
  dir.Write("readme.txt", "[Info]\r\nLanguage=Readme\r\n");
  dir.Write("folder.ini/inner.ini", "[Info]\r\nLanguage=Inner\r\n");

  dir.Write("cyrillic.ini", "[Info]\r\nLanguage=Russkij\r\nCodepage=1251\r\n");
  // In the order the folder is listed: by name without regard to case.
  const std::vector<LanguageEntry> entries = ListLanguages(dir.Path());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, dir.Path() + "Chinese.INI");
  EXPECT_EQ(entries[0].caption, kGbkChinese);
  EXPECT_EQ(entries[0].caption_utf8, "中文");
  EXPECT_EQ(entries[0].codepage, 936);
  EXPECT_EQ(entries[1].path, dir.Path() + "cyrillic.ini");
  EXPECT_EQ(entries[1].codepage, 1251);
  EXPECT_EQ(entries[2].path, dir.Path() + "German.ini");
  EXPECT_EQ(entries[2].caption_utf8, "Deutsch");
  EXPECT_EQ(entries[2].codepage, 1252);
}

TEST(ListLanguages, missing_folder_gives_no_entries) {
  EXPECT_TRUE(ListLanguages("/nonexistent/language/").empty());
}

TEST(LanguageFolder, is_found_without_regard_to_case) {
  TempDir dir;
  dir.MakeDir("Language");
  EXPECT_EQ(LanguageFolder(dir.Path()), dir.Path() + "Language/");
  TempDir none;
  EXPECT_EQ(LanguageFolder(none.Path()), none.Path() + "language/");
}

TEST(ChooseStartupLanguage, the_last_item_with_the_code_page_wins) {
  const std::vector<LanguageEntry> entries{
      {"A", "A", 1252, "/l/a.ini"}, {"B", "B", 936, "/l/b.ini"}, {"C", "C", 1252, "/l/c.ini"}};
  struct Case {
    int codepage;
    std::optional<std::size_t> chosen;
  } cases[] = {{1252, 2}, {936, 1}, {950, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ChooseStartupLanguage(entries, c.codepage), c.chosen) << c.codepage;
  EXPECT_EQ(ChooseStartupLanguage({}, 1252), std::nullopt);
}

TEST(StartupCodepage, remembered_value_else_the_system_code_page) {
  const char* old = std::getenv("BOOKLOOM_ACP");
  const std::string saved = old ? old : "";
  ::setenv("BOOKLOOM_ACP", "1250", 1);
  EXPECT_EQ(StartupCodepage(936), 936);
  EXPECT_EQ(StartupCodepage(std::nullopt), 1250);
  EXPECT_EQ(StartupCodepage(-1), 1250);
  if (old) ::setenv("BOOKLOOM_ACP", saved.c_str(), 1);
  else ::unsetenv("BOOKLOOM_ACP");
}

TEST(LookupText, falls_back_to_the_key_for_missing_and_empty_entries) {
  TempDir dir;
  const ProfileIni file(dir.Write("l.ini",
                                  "[String]\r\n"
                                  "Open=Oeffnen\r\n"
                                  "Save=\r\n"
                                  "  save as  =  Speichern unter  \r\n"
                                  "[Menu]\r\n"
                                  "Open=Menu-Oeffnen\r\n"));
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"String", "Open", "Oeffnen"},
      {"string", "OPEN", "Oeffnen"},            // names without regard to case
      {"Menu", "Open", "Menu-Oeffnen"},         // each section has its own keys
      {"String", "Save", "Save"},               // empty value: the key
      {"String", "Save As", "Speichern unter"}, // blanks trimmed
      {"String", "Close", "Close"},             // missing key
      {"DLG", "OK", "OK"},                      // missing section
  };
  for (const Case& c : cases) EXPECT_EQ(LookupText(file, c.section, c.key), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(LookupText(ProfileIni(dir.Path() + "missing.ini"), "String", "Open"), "Open");
}

TEST(ReadReaderTexts, gives_the_language_section_as_the_file_holds_it) {
  TempDir dir;
  const std::string path = dir.Write("l.ini",
                                     "[Info]\r\nLanguage=Chinese\r\nCodepage=936\r\n"
                                     "[language]\r\n"
                                     "Codepage=936\r\n"
                                     "back=" + std::string(kGbkChinese) + "\r\n"
                                     "; a comment\r\n"
                                     "search=Find=Now\r\n"
                                     "[String]\r\nback=ignored\r\n");
  const std::vector<std::string> expected{"Codepage=936", "back=" + std::string(kGbkChinese), "search=Find=Now"};
  EXPECT_EQ(ReadReaderTexts(path), expected);
  EXPECT_TRUE(ReadReaderTexts("").empty());
  EXPECT_TRUE(ReadReaderTexts(dir.Path() + "missing.ini").empty());
}

TEST(LanguageTextToUtf8, decodes_by_the_files_code_page) {
  EXPECT_EQ(LanguageTextToUtf8(kGbkChinese, 936), "中文");
  EXPECT_EQ(LanguageTextToUtf8("Zur\xFC" "ck", 1252), "Zurück");
  EXPECT_EQ(LanguageTextToUtf8("plain", 936), "plain");
  // A code page without a converter falls back to the default one.
  EXPECT_EQ(LanguageTextToUtf8("Zur\xFC" "ck", 99999), "Zurück");
}

}  // namespace
}  // namespace bookloom

namespace bookloom {
namespace {

TEST(FirstStartLanguage, takes_a_file_only_for_the_locale_language) {
  const std::vector<LanguageEntry> entries = {
      {"Deutsch", "Deutsch", 1252, "/tool/language/German.ini"},
      {"x", "中文(简体)", 936, "/tool/language/Chinese.ini"},
      {"Nederlands", "Nederlands", 1252, "/tool/language/nl.ini"},
      {"Custom", "Custom", 1252, "/tool/language/french-custom.ini"},
  };
  struct Case {
    const char* language;
    int codepage;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"en", 1252, std::nullopt},  // English speakers keep the built-in texts
      {"de", 1252, 0},             // by the native name in the file
      {"zh", 936, 1},
      {"nl", 1252, 2},
      {"fr", 1252, 3},             // by the English name in the file name
      {"de", 936, std::nullopt},   // the code page must match too
      {"", 1252, std::nullopt},    // the C locale
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFirstStartLanguage(entries, c.codepage, c.language), c.expected) << c.language;
}

}  // namespace
}  // namespace bookloom
