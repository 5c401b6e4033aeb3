// Page text, tokens and the search index.
#include <gtest/gtest.h>

#include <algorithm>

#include "book_builder.h"
#include "core/archive/crc32.h"
#include "reader/book.h"
#include "reader/html_text.h"
#include "reader/search_index.h"
#include "reader/search_tokens.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

TEST(extract_html_text, keeps_what_a_reader_sees) {
  const PageText page = ExtractHtmlText(
      "<html><head><TITLE>The &amp; title</TITLE><style>p{color:red}</style>"
      "<script>var x = '<p>hidden</p>';</script></head><body>"
      "<!-- a <b>comment</b> --><p title=\"a > b\">Caf&eacute; &#233;&#xE9; &lt;tag&gt; &unknown; 3 < 4</p>"
      "<table><tr><td>one</td><td>two</td></tr></table>&nbsp;end</body></html>");
  EXPECT_EQ(page.title, "The & title");
  EXPECT_EQ(page.body, "Caf\xC3\xA9 \xC3\xA9\xC3\xA9 <tag> &unknown; 3 < 4 one two end");
  EXPECT_EQ(ExtractHtmlText("<p>no title").title, "");
  EXPECT_EQ(ExtractHtmlText("<script>never closed").body, "");
  EXPECT_EQ(ExtractPlainText("  a\r\n\tb  ").body, "a b");
}

std::vector<std::string> Texts(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (const Token& token : tokens) out.push_back(token.text);
  return out;
}

TEST(tokenize, folds_words_and_pairs_unspaced_scripts) {
  EXPECT_EQ(Texts(Tokenize("Hello, WORLD! it's 2x")), (std::vector<std::string>{"hello", "world", "it", "s", "2x"}));
  EXPECT_EQ(Texts(Tokenize("\xC3\x84rger \xD0\x9F\xD1\x80\xD0\xB8 \xEF\xBC\xA1\xEF\xBC\xA2")),  // Ärger При ＡＢ
            (std::vector<std::string>{"\xC3\xA4rger", "\xD0\xBF\xD1\x80\xD0\xB8", "ab"}));
  // 中文字 -> 中, 中文, 文, 文字, 字; Latin stops a run.
  EXPECT_EQ(Texts(Tokenize("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97" "abc")),
            (std::vector<std::string>{"\xE4\xB8\xAD", "\xE4\xB8\xAD\xE6\x96\x87", "\xE6\x96\x87",
                                      "\xE6\x96\x87\xE5\xAD\x97", "\xE5\xAD\x97", "abc"}));
  std::vector<std::string> marks;
  EXPECT_EQ(QueryTerms("Loom \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 loom \xE5\xAD\x97", &marks),
            (std::vector<std::string>{"loom", "\xE4\xB8\xAD\xE6\x96\x87", "\xE6\x96\x87\xE5\xAD\x97", "\xE5\xAD\x97"}));
  EXPECT_EQ(marks, (std::vector<std::string>{"loom", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "loom", "\xE5\xAD\x97"}));
}

class SearchIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages_ = {
        {"a.htm", "Looms", "Looms", "A loom weaves cloth. The loom has a warp beam and a cloth beam."},
        {"b.htm", "", "Shuttles", "The shuttle carries the weft across the warp of a loom."},
        {"c.htm", "", "", "Warping the loom takes an afternoon; the warp must be even."},
        {"d\\e.htm", "", "", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x90\x9C\xE7\xB4\xA2\xE6\xB5\x8B\xE8\xAF\x95"},  // 中文搜索测试
        {"f.txt", "Notes", "", "Concatenate nothing. Cat."},
    };
    for (const IndexedPage& page : pages_) index_.Add(page);
    index_.Finish();
  }
  std::vector<std::string> Pages(const std::string& query) {
    std::vector<std::string> out;
    for (const SearchHit& hit : index_.Search(query, 10).hits) out.push_back(hit.page);
    return out;
  }
  std::vector<IndexedPage> pages_;
  SearchIndex index_;
};

TEST_F(SearchIndexTest, finds_pages_holding_every_term) {
  std::vector<std::string> warp = Pages("warp");
  std::sort(warp.begin(), warp.end());
  EXPECT_EQ(warp, (std::vector<std::string>{"a.htm", "b.htm", "c.htm"}));  // not "warping" alone
  EXPECT_EQ(Pages("WARP weft"), (std::vector<std::string>{"b.htm"}));
  EXPECT_EQ(Pages("warp nothing-here"), std::vector<std::string>{});
  EXPECT_EQ(Pages("   "), std::vector<std::string>{});
  EXPECT_EQ(index_.Search("warp", 1).total, 3u);
  EXPECT_EQ(index_.Search("warp", 1).hits.size(), 1u);
}

TEST_F(SearchIndexTest, ranks_title_and_caption_words_first) {
  // "looms" appears only in a.htm's title and caption; "loom" in four bodies.
  EXPECT_EQ(Pages("looms"), (std::vector<std::string>{"a.htm"}));
  EXPECT_EQ(Pages("shuttles"), (std::vector<std::string>{"b.htm"}));
  EXPECT_EQ(Pages("loom").front(), "a.htm");
}

TEST_F(SearchIndexTest, finds_chinese_runs_by_their_pairs) {
  EXPECT_EQ(Pages("\xE6\x90\x9C\xE7\xB4\xA2"), (std::vector<std::string>{"d\\e.htm"}));              // 搜索
  EXPECT_EQ(Pages("\xE6\x90\x9C"), (std::vector<std::string>{"d\\e.htm"}));                          // 搜
  EXPECT_EQ(Pages("\xE7\xB4\xA2\xE6\x90\x9C"), std::vector<std::string>{});                          // 索搜
}

TEST_F(SearchIndexTest, snippets_mark_whole_words_and_give_captions) {
  const SearchResult result = index_.Search("cat", 10);
  ASSERT_EQ(result.hits.size(), 1u);
  const SearchHit& hit = result.hits[0];
  EXPECT_EQ(hit.caption, "Notes");
  std::string marked;
  for (const SnippetPart& part : hit.snippet) marked += part.mark ? "[" + part.text + "]" : part.text;
  EXPECT_EQ(marked, "Concatenate nothing. [Cat].");
  EXPECT_EQ(index_.Search("warping", 10).hits[0].caption, "c.htm");  // no caption or title: the file name
  EXPECT_EQ(index_.Search("weft", 10).hits[0].caption, "Shuttles");
}

TEST(search_index, is_not_ready_until_finished) {
  SearchIndex index;
  EXPECT_FALSE(index.Search("x", 10).ready);
  EXPECT_FALSE(index.WaitReady(std::chrono::milliseconds(1)));
  index.Add({"a.htm", "", "", "x"});
  index.Finish();
  EXPECT_TRUE(index.Search("x", 10).ready);
  EXPECT_EQ(index.Search("x", 10).hits.size(), 1u);
}

// Built on all cores from a book, the index answers as one built page by
// page in the archive's order: the same pages, order, scores and snippets.
// A damaged page is left out and the others stay.
TEST(search_index, built_from_a_book_on_all_cores_matches_one_built_page_by_page) {
  const char* const words[] = {"warp", "weft", "loom", "shuttle", "heddle", "reed", "beam", "twill"};
  testing::Members pages;
  for (int i = 0; i < 300; ++i) {
    std::string html = "<html><title>Page " + std::to_string(i) + "</title><p>";
    for (int w = 0; w < 40 + i % 13; ++w) html += std::string(words[(i * 7 + w * w) % 8]) + " ";
    html += "</p></html>";
    pages.push_back({"ch" + std::to_string(i / 50) + "\\p" + std::to_string(i) + ".htm", html});
  }
  pages.push_back({"BookAbout\\about.htm", "<p>warp about</p>"});
  pages.push_back({"picture.png", "warp"});
  Bytes bytes = testing::BuildBook({}, pages);
  bookloom::testing::TempDir dir;
  const std::string path = dir.Write("book", std::string(bytes.begin(), bytes.end()));

  Book book(path);
  SearchIndex parallel;
  parallel.BuildFrom(book.Pages(), 1252, [](std::string_view name) { return "caption of " + std::string(name); });
  SearchIndex serial;
  for (const auto& [name, html] : pages) {
    if (!name.ends_with(".htm") || name.starts_with("BookAbout")) continue;
    IndexedPage page = PageTextFor(name, html, 1252);
    page.caption = "caption of " + name;
    serial.Add(page);
  }
  serial.Finish();
  ASSERT_EQ(parallel.DocumentCount(), 300u);
  ASSERT_EQ(serial.DocumentCount(), 300u);
  for (const char* query : {"warp", "weft loom", "page", "twill heddle reed", "nothing"}) {
    SCOPED_TRACE(query);
    const SearchResult a = parallel.Search(query, 50);
    const SearchResult b = serial.Search(query, 50);
    EXPECT_EQ(a.total, b.total);
    ASSERT_EQ(a.hits.size(), b.hits.size());
    for (std::size_t i = 0; i < a.hits.size(); ++i) {
      EXPECT_EQ(a.hits[i].page, b.hits[i].page);
      EXPECT_EQ(a.hits[i].caption, b.hits[i].caption);
      EXPECT_DOUBLE_EQ(a.hits[i].score, b.hits[i].score);
      ASSERT_EQ(a.hits[i].snippet.size(), b.hits[i].snippet.size());
      for (std::size_t k = 0; k < a.hits[i].snippet.size(); ++k) {
        EXPECT_EQ(a.hits[i].snippet[k].text, b.hits[i].snippet[k].text);
        EXPECT_EQ(a.hits[i].snippet[k].mark, b.hits[i].snippet[k].mark);
      }
    }
  }
  EXPECT_FALSE(parallel.Search("warp", 10).hits.front().snippet.empty());

  // One page's raw bytes damaged (the trailer CRC made right again).
  const Member* victim = book.Pages().Find("ch3\\p170.htm");
  ASSERT_NE(victim, nullptr);
  bytes[victim->data_offset + victim->stored_size / 2] ^= 0x55;
  const std::uint32_t crc = Crc32(std::span<const std::uint8_t>(bytes.data(), bytes.size() - 36));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  Book damaged(dir.Write("damaged", std::string(bytes.begin(), bytes.end())));
  SearchIndex partial;
  partial.BuildFrom(damaged.Pages(), 1252, [](std::string_view) { return std::string(); });
  EXPECT_EQ(partial.DocumentCount(), 299u);
  for (const SearchHit& hit : partial.Search("page", 400).hits) EXPECT_NE(hit.page, "ch3\\p170.htm");
}

TEST(page_text_for, decodes_each_page_by_its_charset) {
  const IndexedPage gbk = PageTextFor("a.htm", "<meta charset=gbk><title>\xD6\xD0</title><p>\xCE\xC4</p>", 1252);
  EXPECT_EQ(gbk.title, "\xE4\xB8\xAD");
  EXPECT_EQ(gbk.body, "\xE6\x96\x87");
  EXPECT_EQ(PageTextFor("a.txt", "caf\xE9 <b>", 1252).body, "caf\xC3\xA9 <b>");
}

}  // namespace
}  // namespace bookloom::reader
