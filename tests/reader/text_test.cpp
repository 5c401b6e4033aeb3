// Code pages, page charsets, and the reader's configuration and texts.
#include <gtest/gtest.h>

#include "core/appearance/toolbar_commands.h"
#include "reader/charset.h"
#include "reader/codepages.h"
#include "reader/name_forms.h"
#include "reader/reader_config.h"

namespace bookloom::reader {
namespace {

TEST(DecodeToUtf8, decodes_the_legacy_code_pages) {
  struct Case {
    int codepage;
    const char* bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {1252, "caf\xE9 \x80 \x93x\x94", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
      {1252, "\x81", "\xC2\x81"},  // the five holes of windows-1252 read as C1 controls, as browsers read them
      {1250, "\x8A\xE8", "\xC5\xA0\xC4\x8D"},
      {1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {936, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
      {950, "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
      {932, "\x93\xFA\x96\x7B\xB1", "\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1"},  // 日本ｱ (half-width ｱ is one byte)
      {949, "\xC7\xD1\xB1\xB9", "\xED\x95\x9C\xEA\xB5\xAD"},  // 한국
      {936, "a\xD6", "a\xEF\xBF\xBD"},                          // a lead byte cut off at the end
      {936, "\x81\x7F", "\xEF\xBF\xBD\x7F"},  // no such pair: the trail byte is read again
      {932, "\x81\x20x", "\xEF\xBF\xBD x"},  // an ASCII byte after a lead byte stays itself
      {20866, "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {65001, "ok\xC3", "ok\xEF\xBF\xBD"},
      {1200, "a\0\x2D\x4E", "a\xE4\xB8\xAD"},
      {1201, "\0a\x4E\x2D", "a\xE4\xB8\xAD"},
      {12345, "caf\xE9", "caf\xC3\xA9"},  // unknown: windows-1252
  };
  for (const Case& c : cases) {
    const std::string bytes(c.bytes, c.codepage == 1200 || c.codepage == 1201 ? 4 : std::char_traits<char>::length(c.bytes));
    EXPECT_EQ(DecodeToUtf8(bytes, c.codepage), c.utf8) << c.codepage << " " << c.bytes;
  }
}

TEST(DecomposedName, gives_one_form_for_composed_and_decomposed_names) {
  struct Case {
    const char* text;
    const char* decomposed;
  };
  const Case cases[] = {
      {"plain/ascii.htm", "plain/ascii.htm"},
      {"caf\xC3\xA9.htm", "cafe\xCC\x81.htm"},                          // é
      {"cafe\xCC\x81.htm", "cafe\xCC\x81.htm"},                         // already decomposed
      {"\xE1\xBB\x87", "e\xCC\xA3\xCC\x82"},                           // ệ: two marks, in canonical order
      {"e\xCC\x82\xCC\xA3", "e\xCC\xA3\xCC\x82"},                     // the same marks given the other way round
      {"\xE3\x81\x8C", "\xE3\x81\x8B\xE3\x82\x99"},                   // が: か + voiced mark
      {"\xED\x95\x9C", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"},       // 한: Hangul by arithmetic
      {"\xE2\x84\xAB", "A\xCC\x8A"},                                   // the Ångström sign
      {"\xEF\xAC\x81", "\xEF\xAC\x81"},                               // ﬁ: a compatibility form stays
      {"bad\xC3", "bad\xC3"},                                           // not UTF-8: left alone
  };
  for (const Case& c : cases) EXPECT_EQ(DecomposedName(c.text), c.decomposed) << c.text;
}

TEST(CodepageForLabel, knows_the_labels_pages_declare) {
  EXPECT_EQ(CodepageForLabel(" GB2312 ").value_or(0), 936);
  EXPECT_EQ(CodepageForLabel("gb18030").value_or(0), 936);
  EXPECT_EQ(CodepageForLabel("Shift_JIS").value_or(0), 932);
  EXPECT_EQ(CodepageForLabel("x-sjis").value_or(0), 932);
  EXPECT_EQ(CodepageForLabel("big5").value_or(0), 950);
  EXPECT_EQ(CodepageForLabel("ks_c_5601-1987").value_or(0), 949);
  EXPECT_EQ(CodepageForLabel("iso-8859-1").value_or(0), 1252);
  EXPECT_EQ(CodepageForLabel("latin2").value_or(0), 28592);
  EXPECT_EQ(CodepageForLabel("UTF-8").value_or(0), 65001);
  EXPECT_FALSE(CodepageForLabel("x-mac-klingon").has_value());
  for (const int codepage : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    EXPECT_TRUE(CanDecode(codepage)) << codepage;
    EXPECT_EQ(CodepageForLabel(CodepageLabel(codepage)).value_or(0), codepage) << codepage;
  }
}

TEST(DetectPageCodepage, follows_bom_then_declaration_then_utf8_then_the_fallback) {
  struct Case {
    std::string page;
    bool html;
    int expected;
  };
  const std::string filler(1100, ' ');
  const Case cases[] = {
      {"\xEF\xBB\xBF<meta charset=gbk>x", true, 65001},
      {"\xFF\xFEh\0i\0", true, 1200},
      {"<html><head><meta charset=\"gb2312\"></head>", true, 936},
      {"<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=Shift_JIS'>", true, 932},
      {"<meta content=\"text/html;charset=big5\" http-equiv=\"content-type\">", true, 950},
      {"<meta name=\"x\" content=\"charset=gbk\">caf\xE9", true, 1250},  // no http-equiv: not a declaration
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><html>", true, 1251},
      {"<meta charset=\"utf-16\">abc", true, 65001},
      {"<meta charset=\"klingon\">caf\xC3\xA9", true, 65001},
      {"<p>caf\xC3\xA9</p>", true, 65001},
      {"<p>caf\xE9</p>", true, 1250},
      {"<meta charset=gbk>caf\xE9", false, 1250},  // text pages declare nothing
      {filler + "<meta charset=gbk>\xD6\xD0", true, 1250},  // declared too late
  };
  for (const Case& c : cases) EXPECT_EQ(DetectPageCodepage(c.page, c.html, 1250), c.expected) << c.page.substr(0, 60);
  EXPECT_EQ(DetectPageCodepage("caf\xE9", true, 0), 1252);
}

TEST(DecodeBookText, keeps_utf8_and_decodes_the_rest_with_the_codepage) {
  EXPECT_EQ(DecodeBookText("caf\xC3\xA9", 936), "caf\xC3\xA9");
  EXPECT_EQ(DecodeBookText("\xD6\xD0\xCE\xC4", 936), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(DecodeBookText("caf\xE9", 0), "caf\xC3\xA9");
  EXPECT_EQ(DecodeBookText("caf\xE9", 99999), "caf\xC3\xA9");
}

TEST(ParseReaderConfig, reads_every_key_and_defaults_missing_ones) {
  const std::string ini =
      "[ebook]\r\nUseAbout=1\r\nAboutisSplash=1\r\nEnableSkin=1\r\nTitle=A = b; c // d\r\n"
      "Homepage=pages\\start.htm\r\ndefault=intro.htm\r\nLogo=logo.gif\r\nLogourl=http://example.com/x\r\n"
      "ContentsWidth=250\r\nProduct=P\r\nCopyright=\r\nCoolbar=1101111111111111\r\nother=000100000\r\n"
      "Labels=100001\r\nlogoheight=43\r\nlogowidth=120\r\nSplash=s.bmp\r\nSplashTime=5\r\nMaxShow=1\r\n"
      "FormWidth=800\r\nFormHeight=$258\r\nBgBitmap=Toolbar.bmp\r\nAboutHeight=200\r\nAboutWidth=300\r\n"
      "AboutURL=sub\\a.htm\r\nimgAbout=About\\\r\n[ToolbarLabel]\r\nback=Zur\xFC" "ck\r\nforward=\r\nUp=Up!\r\n";
  const ReaderConfig c = ParseReaderConfig(ini, 1252);
  EXPECT_EQ(c.use_about, AboutKind::kHtml);
  EXPECT_TRUE(c.about_is_splash);
  EXPECT_TRUE(c.enable_skin);
  EXPECT_EQ(c.title, "A = b; c // d");
  EXPECT_EQ(c.homepage, "pages\\start.htm");
  EXPECT_EQ(c.default_page, "intro.htm");
  EXPECT_EQ(c.logo, "logo.gif");
  EXPECT_EQ(c.logo_url, "http://example.com/x");
  EXPECT_EQ(c.contents_width, 250);
  EXPECT_EQ(c.product, "P");
  EXPECT_EQ(c.copyright, "");
  EXPECT_FALSE(c.coolbar[2]);
  EXPECT_TRUE(c.coolbar[0] && c.coolbar[3] && c.coolbar[15]);
  EXPECT_EQ(c.other, (std::array<bool, 8>{false, false, false, true, false, false, false, false}));
  EXPECT_EQ(c.labels, (std::array<bool, 6>{true, false, false, false, false, true}));
  EXPECT_EQ(c.logo_height, 43);
  EXPECT_EQ(c.logo_width, 120);
  EXPECT_EQ(c.splash, "s.bmp");
  EXPECT_EQ(c.splash_time, 5);
  EXPECT_TRUE(c.max_show);
  EXPECT_EQ(c.form_width, 800);
  EXPECT_EQ(c.form_height, 600);
  EXPECT_EQ(c.about_height, 200);
  EXPECT_EQ(c.about_width, 300);
  EXPECT_EQ(c.about_url, "sub\\a.htm");
  EXPECT_EQ(c.img_about, "About\\");
  EXPECT_EQ(c.toolbar_labels[0], "Zur\xC3\xBC" "ck");
  EXPECT_EQ(c.toolbar_labels[1], "");     // present but empty: stays empty
  EXPECT_EQ(c.toolbar_labels[2], "Up!");  // keys without regard to case
  EXPECT_EQ(c.toolbar_labels[10], kToolbarCommands[10].label);  // missing: the tool's label

  const ReaderConfig d = ParseReaderConfig("", 0);
  EXPECT_EQ(d.use_about, AboutKind::kNone);
  EXPECT_EQ(d.contents_width, 180);
  EXPECT_EQ(d.form_width, 640);
  EXPECT_EQ(d.form_height, 480);
  EXPECT_EQ(d.splash_time, 2);
  EXPECT_EQ(d.coolbar, (std::array<bool, 16>{true, true, true, true, true, true, true, true, true, true, true, true,
                                              true, true, true, true}));
  EXPECT_EQ(d.other, (std::array<bool, 8>{true, true, true, true, true, true, true, true}));
  EXPECT_EQ(d.labels, (std::array<bool, 6>{false, true, true, true, false, false}));
  EXPECT_EQ(d.bg_bitmap, "Toolbar.bmp");
}

TEST(ParseReaderConfig, keys_of_one_section_do_not_answer_for_the_other) {
  const ReaderConfig c = ParseReaderConfig("[ToolbarLabel]\r\nTitle=wrong\r\n[ebook]\r\nback=wrong\r\n", 0);
  EXPECT_EQ(c.title, "");
  EXPECT_EQ(c.toolbar_labels[0], "Back");
}

TEST(ParseReaderLanguage, decodes_with_its_own_codepage_and_keeps_english_for_the_rest) {
  const std::string ini = "[Info]\r\nSearch=no\r\n[language]\r\nCodepage=936\r\nSearch=\xCB\xD1\xCB\xF7\r\nFind=\r\n";
  const ReaderLanguage language = ParseReaderLanguage(ini);
  EXPECT_EQ(language.codepage, 936);
  EXPECT_EQ(language.Text("search"), "\xE6\x90\x9C\xE7\xB4\xA2");  // 搜索
  EXPECT_EQ(language.Text("Find"), "Find");
  EXPECT_EQ(language.Text("Bookmarks"), "Bookmarks");
  // The configuration's texts follow language.ini's code page.
  EXPECT_EQ(ParseReaderConfig("[ebook]\r\nTitle=\xD6\xD0\xCE\xC4\r\n", language.codepage).title, "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(ParseReaderLanguage("[language]\r\n").codepage, 0);
}

TEST(ParseReaderLanguage, a_named_codepage_wins_over_bytes_that_happen_to_be_utf8) {
  // "目录" in GBK is C4 BF C2 BC, which is also the UTF-8 of "Ŀ¼".
  const ReaderLanguage gbk = ParseReaderLanguage("[language]\r\nCodepage=936\r\nContents=\xC4\xBF\xC2\xBC\r\n");
  EXPECT_EQ(gbk.Text("Contents"), "\xE7\x9B\xAE\xE5\xBD\x95");
  // Without a code page, or with UTF-8 named, valid UTF-8 stays as it is.
  for (const char* header : {"[language]\r\n", "[language]\r\nCodepage=65001\r\n"}) {
    const ReaderLanguage utf8 = ParseReaderLanguage(std::string(header) + "Contents=\xE7\x9B\xAE\xE5\xBD\x95\r\n");
    EXPECT_EQ(utf8.Text("Contents"), "\xE7\x9B\xAE\xE5\xBD\x95") << header;
  }
}

}  // namespace
}  // namespace bookloom::reader
