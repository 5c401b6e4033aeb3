#include "core/language/interface_texts.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

TEST(InterfaceTexts, english_keeps_the_windows_own_captions) {
  const InterfaceTexts en = InterfaceTexts::English();
  EXPECT_EQ(en.run, "Run %s");
  EXPECT_EQ(en.about_caption, "About");
  EXPECT_EQ(en.menu.file, "&File");
  EXPECT_EQ(en.menu.save_as, "Save &As");
  EXPECT_EQ(en.strings.bar_about, "About Dialog");
  EXPECT_EQ(en.strings.toolbar_checks[11], "Full");
  EXPECT_EQ(en.strings.toolbar_labels[11], "Fullscreen");
  EXPECT_EQ(en.strings.toolbar_checks[10], "BookMark");
  EXPECT_EQ(en.strings.toolbar_labels[10], "Bookmark");
  EXPECT_EQ(en.strings.compression_items[3], "Best (maximum)");
}

TEST(InterfaceTexts, keys_come_in_section_order_with_every_toolbar_key_twice) {
  const std::vector<InterfaceTextKey> keys = InterfaceTextKeys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front().key, "OK");
  for (std::size_t i = 1; i < keys.size(); ++i)
    EXPECT_LE(static_cast<int>(keys[i - 1].section), static_cast<int>(keys[i].section)) << keys[i].key;
  std::size_t bookmark = 0, compile = 0;
  for (const InterfaceTextKey& k : keys) {
    bookmark += k.key == "BookMark";
    compile += k.key == "Compile";
  }
  EXPECT_EQ(bookmark, 2u);
  EXPECT_EQ(compile, 3u);  // tool button, side bar, compile button
}

TEST(ApplyLanguage, missing_file_changes_nothing) {
  InterfaceTexts texts = InterfaceTexts::English();
  texts.run = "marker";
  EXPECT_FALSE(ApplyLanguage("/nonexistent/German.ini", texts));
  EXPECT_EQ(texts.run, "marker");
}

TEST(ApplyLanguage, translates_decodes_and_falls_back_to_keys) {
  TempDir dir;
  const std::string german = dir.Write("German.ini",
                                       "[Info]\r\nLanguage=Deutsch\r\nCodepage=1252\r\n"
                                       "[DLG]\r\nRun %s=%s starten\r\nCancel=\r\n"
                                       "[Menu]\r\n&File=&Datei\r\n"
                                       "[String]\r\n"
                                       "Back=Zur\xFC" "ck\r\n"
                                       "About=\xDC" "ber\r\n"
                                       "Open=\r\n"
                                       "Visible=Sichtbar\r\n");
  InterfaceTexts texts = InterfaceTexts::English();
  ASSERT_TRUE(ApplyLanguage(german, texts));
  EXPECT_EQ(texts.run, "%s starten");
  EXPECT_EQ(texts.cancel, "Cancel");  // empty value
  EXPECT_EQ(texts.menu.file, "&Datei");
  EXPECT_EQ(texts.menu.save_as, "Save &As...");  // missing key: the key, not the built-in caption
  // One entry serves the check box and the label of the first toolbar row.
  EXPECT_EQ(texts.strings.toolbar_checks[0], "Zurück");
  EXPECT_EQ(texts.strings.toolbar_labels[0], "Zurück");
  EXPECT_EQ(texts.strings.toolbar_labels[11], "Fullscreen");
  EXPECT_EQ(texts.strings.tool_about, "Über");
  EXPECT_EQ(texts.about_caption, "Über");
  EXPECT_EQ(texts.strings.tool_open, "Open");
  EXPECT_EQ(texts.strings.logo_visible, "Sichtbar");
  EXPECT_EQ(texts.strings.background_visible, "Sichtbar");
  EXPECT_EQ(texts.strings.status_bar_visible, "Sichtbar");

  // A file without sections restores the English keys everywhere.
  const std::string bare = dir.Write("Bare.ini", "[Info]\r\nLanguage=Bare\r\n");
  ASSERT_TRUE(ApplyLanguage(bare, texts));
  EXPECT_EQ(texts.run, "Run %s");
  EXPECT_EQ(texts.menu.file, "&File");
  EXPECT_EQ(texts.strings.toolbar_labels[0], "Back");
  EXPECT_EQ(texts.about_caption, "About");
}

TEST(ApplyLanguage, gbk_file_is_decoded_with_its_code_page) {
  TempDir dir;
  // "文件" and "确定" in GBK.
  const std::string chinese = dir.Write("Chinese.ini",
                                        "[Info]\r\nLanguage=x\r\nCodepage=936\r\n"
                                        "[Menu]\r\n&File=\xCE\xC4\xBC\xFE(&F)\r\n"
                                        "[DLG]\r\nOK=\xC8\xB7\xB6\xA8\r\n");
  InterfaceTexts texts = InterfaceTexts::English();
  ASSERT_TRUE(ApplyLanguage(chinese, texts));
  EXPECT_EQ(texts.menu.file, "文件(&F)");
  EXPECT_EQ(texts.ok, "确定");
}

}  // namespace
}  // namespace bookloom
