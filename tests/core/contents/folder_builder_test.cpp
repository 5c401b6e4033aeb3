#include "core/contents/folder_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/contents/tree_record.h"
#include "core/sources/folder_snapshot.h"
#include "support/test_support.h"
#include "tree_test_util.h"

namespace bookloom {
namespace {

using testing::Find;
using testing::Has;
using testing::Shape;

class FolderBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { options_.source_folder = book_.Path(); }
  bool BuildBook() { return BuildFromFolder(tree_, book_.Path(), nullptr, options_); }

  testing::TempDir book_;
  BuildOptions options_;
  ContentsTree tree_;
};

TEST_F(FolderBuilderTest, DefaultFilterDropsFolderWithoutPages) {
  book_.Write("index.htm", "<html><head><title>Home</title></head></html>");
  book_.Write("pictures/cover.jpg", "jpg");
  EXPECT_TRUE(BuildBook());
  EXPECT_EQ(Shape(tree_), "Home");
  EXPECT_EQ(tree_.First()->Link(), "index.htm");
  EXPECT_EQ(tree_.First()->ImageIndex(), 4);
  EXPECT_EQ(tree_.First()->SelectedImageIndex(), 4);
}

TEST_F(FolderBuilderTest, PictureFilterMakesGroupNode) {
  book_.Write("index.htm", "<title>Home</title>");
  book_.Write("pictures/cover.jpg", "jpg");
  options_.filter = "*.bmp;*.jpg;*.gif";
  EXPECT_TRUE(BuildBook());
  EXPECT_EQ(Shape(tree_), "pictures(cover)");
  EXPECT_EQ(tree_.First()->ImageIndex(), 0);
  EXPECT_EQ(tree_.First()->Link(), "");
  EXPECT_EQ(tree_.First()->FirstChild()->Link(), "pictures\\cover.jpg");
  EXPECT_EQ(tree_.First()->FirstChild()->ImageIndex(), 4);
}

TEST_F(FolderBuilderTest, NestedFoldersWithoutPagesLeaveNothing) {
  book_.Write("a/b/c/pic.gif", "gif");
  book_.Write("a/b/d/.hidden.htm", "<title>Hidden</title>");
  book_.Write(".git/config.htm", "<title>Hidden folder</title>");
  book_.Write(".secret.htm", "<title>Hidden page</title>");
  EXPECT_FALSE(BuildBook());
  EXPECT_TRUE(tree_.Empty());
}

TEST_F(FolderBuilderTest, CaptionsAndFilterStarDotStar) {
  book_.Write("sub/my.page.htm", "<title>Ignored under Read filename</title>");
  book_.Write("sub/README", "no dot");
  book_.Write("sub/notes.txt", "text");
  options_.caption = CaptionChoice::kReadFilename;
  options_.filter = "*.*";
  EXPECT_TRUE(BuildBook());
  EXPECT_EQ(Find(tree_, "my.page")->Link(), "sub\\my.page.htm");
  EXPECT_EQ(Find(tree_, "notes")->Link(), "sub\\notes.txt");
  // A name without a dot qualifies under "*.*" and is its own caption.
  EXPECT_EQ(Find(tree_, "README")->Link(), "sub\\README");
  EXPECT_EQ(Find(tree_, "sub")->ChildCount(), 3u);
}

TEST_F(FolderBuilderTest, PagesWithoutTitleOrUnreadableAreNamedAfterFile) {
  book_.Write("plain.html", "<html><body>no title</body></html>");
  book_.Write("empty.htm", "<title></title>");
  book_.Write("blank.htm", "<title> &nbsp;<br> </title>");
  book_.Write("open.htm", "<title>never closed");
  EXPECT_TRUE(BuildBook());
  EXPECT_TRUE(Has(tree_, "plain"));
  EXPECT_TRUE(Has(tree_, "empty"));
  EXPECT_TRUE(Has(tree_, "open"));
  EXPECT_TRUE(Has(tree_, "blank"));
  EXPECT_EQ(tree_.Count(), 4u);
  EXPECT_EQ(PageCaption(book_.Path() + "gone.htm", CaptionChoice::kReadHtmlTitle), "gone");
}

// A page the process may not read is left out, as the source list leaves it
// (marked in the snapshot, so that the case is met as root too).
TEST_F(FolderBuilderTest, PagesThatCannotBeReadAreLeftOut) {
  book_.Write("index.htm", "<title>Home</title>");
  book_.Write("secret.htm", "<title>Secret</title>");
  book_.Write("only/secret.htm", "<title>Alone</title>");
  FolderSnapshot folders;
  folders.Take(book_.Path());
  folders.MarkUnreadable(book_.Path() + "secret.htm");
  folders.MarkUnreadable(book_.Path() + "only/secret.htm");
  options_.folders = &folders;
  EXPECT_TRUE(BuildBook());
  EXPECT_TRUE(Has(tree_, "Home"));
  EXPECT_EQ(tree_.Count(), 1u);
}

TEST_F(FolderBuilderTest, CreateWithFoldersAppendsAfterExistingTree) {
  book_.Write("index.htm", "<title>Home</title>");
  tree_.Add(nullptr, AttachMode::kAdd, "Existing");
  std::string folder = book_.Path();
  folder.pop_back();
  EXPECT_TRUE(CreateWithFolders(tree_, folder, options_));
  EXPECT_TRUE(CreateWithFolders(tree_, folder, options_));
  EXPECT_EQ(Shape(tree_), "Existing Home Home");
  EXPECT_EQ(tree_.TopLevel(2)->Link(), "index.htm");

  EXPECT_FALSE(CreateWithFolders(tree_, "", options_));
  EXPECT_FALSE(CreateWithFolders(tree_, book_.Path() + "missing", options_));
  EXPECT_EQ(tree_.Count(), 3u);
}

TEST_F(FolderBuilderTest, BuildsUnderGivenParent) {
  book_.Write("a.txt", "a");
  ContentsNode* parent = tree_.Add(nullptr, AttachMode::kAdd, "P");
  EXPECT_TRUE(BuildFromFolder(tree_, book_.Path(), parent, options_));
  EXPECT_EQ(Shape(tree_), "P(a)");
}

// Titles are read on many threads once the tree is laid out: every page
// node gets its own page's title, in the folders' name order, and a page
// without a title keeps its file name among titled ones.
TEST_F(FolderBuilderTest, ManyPagesEachGetTheirOwnTitleInOrder) {
  std::string expected;
  for (int f = 0; f < 6; ++f) {
    const std::string folder = "part" + std::to_string(f);
    expected += (f == 0 ? "" : " ") + folder + "(";
    for (int p = 0; p < 100; ++p) {
      char name[16];
      std::snprintf(name, sizeof name, "p%03d", p);
      const bool titled = p % 9 != 4;
      book_.Write(folder + "/" + name + ".htm",
                  titled ? "<html><title>T" + std::to_string(f) + "." + std::to_string(p) + "</title></html>" : "<p>");
      expected += (p == 0 ? "" : " ") + (titled ? "T" + std::to_string(f) + "." + std::to_string(p) : std::string(name));
    }
    expected += ")";
  }
  ASSERT_TRUE(BuildBook());
  EXPECT_EQ(Shape(tree_), expected);
}

TEST_F(FolderBuilderTest, SymbolicLinkBackUpIsNotFollowed) {
  book_.Write("part/page.htm", "<title>Page</title>");
  std::filesystem::create_directory_symlink(book_.Path(), book_.Path() + "part/up");
  EXPECT_TRUE(BuildBook());
  EXPECT_EQ(Shape(tree_), "part(Page)");
}

TEST_F(FolderBuilderTest, NamesWithLineBreaksAreLeftOutSoTheRecordReadsBack) {
  book_.Write("b.htm", "<title>B</title>");
  book_.Write("Sec\ntwo/a.htm", "<title>A</title>");
  book_.Write("c\rd.htm", "<title>C</title>");
  options_.caption = CaptionChoice::kReadFilename;
  EXPECT_TRUE(BuildBook());
  EXPECT_EQ(Shape(tree_), "b");

  MemoryStream record;
  SaveTree(tree_, record);
  record.Seek(0);
  ContentsTree loaded;
  LoadTree(loaded, record);
  EXPECT_EQ(Shape(loaded), "b");
}

TEST_F(FolderBuilderTest, LevelsAreInNaturalOrderAndBackslashNamesLeftOut) {
  book_.Write("10 Finishing/a.htm", "<title>Ten</title>");
  book_.Write("2 Weaving/b.htm", "<title>Two</title>");
  book_.Write("appendix.htm", "<title>Appendix</title>");
  book_.Write("Chapter 9.htm", "<title>Nine</title>");
  book_.Write("chapter 10.htm", "<title>Ten pages</title>");
  book_.Write("back\\slash.htm", "<title>Backslash</title>");
  book_.Write("odd\\folder/c.htm", "<title>Hidden away</title>");
  EXPECT_TRUE(BuildBook());
  EXPECT_EQ(Shape(tree_), "2 Weaving(Two) 10 Finishing(Ten) Appendix Nine Ten pages");
}

TEST(NaturalNameLess, Table) {
  struct Case {
    const char* a;
    const char* b;
  } ordered[] = {
      {"2 Weaving", "10 Finishing"}, {"page2", "page10"}, {"page02", "page3"}, {"a", "B"},
      {"a1", "ab"},                  {"a", "a1"},         {"x9y", "x10"},     {"Page", "page"},
      {"img007", "img7"},            {"v1.2", "v1.10"},   {"", "a"},
  };
  for (const Case& c : ordered) {
    EXPECT_TRUE(NaturalNameLess(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(NaturalNameLess(c.b, c.a)) << c.b << " < " << c.a;
  }
  EXPECT_FALSE(NaturalNameLess("same", "same"));
}

struct TitleCase {
  const char* content;
  const char* title;  // nullptr: none found, the old text stays
};

void PrintTo(const TitleCase& c, std::ostream* os) {
  *os << testing::Quoted(c.content) << ": " << (c.title ? testing::Quoted(c.title) : "no title");
}

class ReadPageTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ReadPageTitleTest, Title) {
  testing::TempDir dir;
  const std::string page = dir.Write("page.htm", GetParam().content);
  std::string title = "old";
  const bool found = ReadPageTitle(page, title);
  EXPECT_EQ(found, GetParam().title != nullptr);
  EXPECT_EQ(title, GetParam().title ? GetParam().title : "old");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadPageTitleTest,
    ::testing::Values(TitleCase{"<html><title>Home</title></html>", "Home"},
                      TitleCase{"<head>\r\n<title>Annual\r\nReport</title>\r\n</head>", "Annual Report"},
                      TitleCase{"<TITLE>Upper</Title>", "Upper"},
                      TitleCase{"<title>  spaced \t out  </title>", "spaced out"},
                      TitleCase{"<title>a\rb\nc</title>", "a b c"},
                      TitleCase{"<title>A</title><title>B</title>", "A"},
                      TitleCase{"<title>Fish &AMP; Chips &NBSP;&lt;1&gt; &quot;q&quot;</title>",
                                "Fish & Chips &NBSP;<1> \"q\""},
                      TitleCase{"<title>&#8220;Q&#8221;</title>", "\xE2\x80\x9CQ\xE2\x80\x9D"},
                      TitleCase{"<title>A &amp; B</title>", "A & B"},
                      TitleCase{"<title>&eacute;t&#233; &#xE9;&#XE9 &copy2</title>",
                                "\xC3\xA9t\xC3\xA9 \xC3\xA9\xC3\xA9 \xC2\xA9" "2"},
                      TitleCase{"<title>&#150; &#0; &#x110000; &#55296;</title>",
                                "\xE2\x80\x93 \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
                      TitleCase{"<title>&notit; &notin; &fake; & &#; &amp</title>",
                                "\xC2\xACit; \xE2\x88\x89 &fake; & &#; &"},
                      TitleCase{"<title><b>Bold</b> and <i>slanted</i> a < b</title>", "Bold and slanted a < b"},
                      TitleCase{"<title>&lt;b&gt; stays</title>", "<b> stays"},
                      TitleCase{"<title> &nbsp; &#32;\r\n </title>", ""},
                      TitleCase{"<title></title>", ""}, TitleCase{"<html>none</html>", nullptr},
                      // Attributes, any case, and only the head's title where there is a head.
                      TitleCase{"<head><title xmlns:d=\"http://docbook.org/ns/docbook\">Chapter&nbsp;1. Setup</title>",
                                "Chapter 1. Setup"},
                      TitleCase{"<HEAD><TiTlE lang=en\n>Tagged</tItLe></HEAD>", "Tagged"},
                      TitleCase{"<head><meta charset=utf-8></head><body><title>Body</title>", nullptr},
                      TitleCase{"<head></head><body><svg><title>Circle</title></svg></body>", nullptr},
                      TitleCase{"<svg><title>Circle</title></svg><svg/><title>Page</title>", "Page"},
                      TitleCase{"<script>document.write('<title>No</title>')</script><title>Yes</title>", "Yes"},
                      TitleCase{"<!-- <title>Old</title> --><title>New</title>", "New"},
                      TitleCase{"<title>never\r\nclosed", nullptr}, TitleCase{"", nullptr}),
    // By the row and the title found: the pages themselves make long names.
    [](const auto& row) {
      return "Row" + std::to_string(row.index) + "__" + (row.param.title ? testing::CaseName({row.param.title}) : "None");
    });

TEST(DecodeEntities, QuotationMarksFollowTheRecordCodePage) {
  struct Case {
    const char* acp;
    const char* expected;
  } cases[] = {{"936", "\xA1\xB0Q\xA1\xB1 \xA8\xA6 ? &"}, {"1252", "\x93Q\x94 \xE9 ? &"},
               {"1251", "\x93Q\x94 ? ? &"}, {"874", "\x93Q\x94 ? ? &"}};
  for (const auto& c : cases) {
    ::setenv("BOOKLOOM_ACP", c.acp, 1);
    std::string text = "&#8220;Q&#8221; &eacute; &#9731; &amp;";
    DecodeEntities(text);
    ::unsetenv("BOOKLOOM_ACP");
    EXPECT_EQ(text, c.expected) << c.acp;
  }
}

TEST(ReadPageTitle, TitlesAreConvertedToTheRecordEncoding) {
  struct Case {
    const char* acp;  // BOOKLOOM_ACP, nullptr for UTF-8 records
    const char* page;
    const char* title;
  } cases[] = {
      {nullptr, "<meta charset=\"windows-1252\"><title>Caf\xE9 \x93noir\x94</title>",
       "Caf\xC3\xA9 \xE2\x80\x9Cnoir\xE2\x80\x9D"},
      {nullptr, "<title>Caf\xE9</title>", "Caf\xC3\xA9"},  // undeclared and not UTF-8
      {nullptr, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><title>\xC4\xE3\xBA\xC3</title>",
       "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {nullptr, "\xEF\xBB\xBF<title>\xC3\x9C</title>", "\xC3\x9C"},
      {"936", "<meta charset=utf-8><title>\xE4\xBD\xA0\xE5\xA5\xBD \xE2\x98\x83</title>", "\xC4\xE3\xBA\xC3 ?"},
      {"936", "<title>\xC4\xE3\xBA\xC3</title>", "\xC4\xE3\xBA\xC3"},  // undeclared: the record code page
      {"1252", "<title>Caf\xC3\xA9</title>", "Caf\xE9"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string path = dir.Write("page.htm", c.page);
    if (c.acp) ::setenv("BOOKLOOM_ACP", c.acp, 1);
    std::string title;
    EXPECT_TRUE(ReadPageTitle(path, title));
    ::unsetenv("BOOKLOOM_ACP");
    EXPECT_EQ(title, c.title) << c.page;
  }
}

// A page written as one long line: its short title must not keep the
// memory of the line, which every caption of a large book would multiply.
TEST(ReadPageTitle, ShortTitleOfAOneLinePageHoldsLittleMemory) {
  testing::TempDir dir;
  const std::string path =
      dir.Write("one-line.htm", "<html><title>Short</title><body>" + std::string(20000, 'w') + "</body></html>");
  std::string title;
  ASSERT_TRUE(ReadPageTitle(path, title));
  EXPECT_EQ(title, "Short");
  EXPECT_LT(title.capacity(), 64u);
}

// The start of a page is read first; a title after a long head is still found.
TEST(ReadPageTitle, TitleAfterALongHeadIsFound) {
  testing::TempDir dir;
  const std::string path = dir.Write(
      "long.htm", "<head><style>" + std::string(100000, 'x') + "</style><title>Late</title></head><body>b</body>");
  std::string title;
  ASSERT_TRUE(ReadPageTitle(path, title));
  EXPECT_EQ(title, "Late");
}

TEST(ReadPageTitle, MissingFileLeavesTitle) {
  std::string title = "old";
  EXPECT_FALSE(ReadPageTitle("/nonexistent/page.htm", title));
  EXPECT_EQ(title, "old");
}

TEST(ReplaceAllText, Cases) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    bool case_sensitive;
    const char* result;
    bool found;
  };
  for (const Case& c : {Case{"a&NBSP;b&nbsp;c", "&nbsp;", " ", false, "a b c", true},
                        Case{"a&NBSP;b", "&nbsp;", " ", true, "a&NBSP;b", false},
                        Case{"aXa", "a", "aa", true, "aaXaa", true},  // inserted text is not searched again
                        Case{"aaa", "aa", "b", true, "ba", true}, Case{"abc", "", "x", false, "abc", false},
                        Case{"abc", "z", "x", false, "abc", false}, Case{"", "a", "b", false, "", false}}) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceAllText(text, c.from, c.to, c.case_sensitive), c.found) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(NameWithoutExt, Cases) {
  EXPECT_EQ(NameWithoutExt("/book/my.page.htm"), "my.page");
  EXPECT_EQ(NameWithoutExt("release.notes.v2.htm"), "release.notes.v2");
  EXPECT_EQ(NameWithoutExt("images\\pic.jpg"), "pic");
  EXPECT_EQ(NameWithoutExt("/a.b/README"), "README");
  EXPECT_EQ(NameWithoutExt(".profile"), ".profile");
  EXPECT_EQ(NameWithoutExt("index.htm"), "index");
  EXPECT_EQ(NameWithoutExt("/book/Part 1: Basics/Chapter 1: Intro.htm"), "Chapter 1: Intro");
}

TEST(QualifiesAsPage, Cases) {
  struct Case {
    const char* name;
    const char* filter;
    bool expected;
  };
  for (const Case& c : {Case{"a.htm", "*.html", true}, Case{"a.HTM", "*.html;*.txt", true},
                        Case{"a.txt", "*.html;*.htm", false}, Case{"a.b.htm", "*.htm", true},
                        Case{"a.htm.bak", "*.htm", false}, Case{"README", "*.htm", false},
                        Case{"README", "*.txt;*.*", true}, Case{"a.jpg", "*.bmp;*.jpg;*.gif", true},
                        // The extension must not open the filter; a bare dot is in any mask.
                        Case{"a.htm", ".htm", false}, Case{"a.", "*.htm", true}}) {
    EXPECT_EQ(QualifiesAsPage(c.name, c.filter), c.expected) << c.name << " | " << c.filter;
  }
}

}  // namespace
}  // namespace bookloom
