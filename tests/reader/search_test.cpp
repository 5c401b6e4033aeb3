// Page text, tokens and the search index.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "reader/html_text.h"
#include "reader/search_index.h"
#include "reader/search_tokens.h"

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
    index_.Finish([this](std::size_t document) { return pages_.at(document); });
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

TEST(search_index, makes_snippets_of_long_pages_without_reading_any_page_again) {
  // A long body whose only "selvedge" lies far in, after a word that holds
  // it, and a short one where it comes first.
  std::string body;
  while (body.size() < (3u << 20)) body += "warp weft loom ";
  body += "unselvedged cloth, then the selvedge is woven ";
  while (body.size() < (6u << 20)) body += "reed beam ";
  SearchIndex index;
  index.Add({"long.htm", "", "", body});
  index.Add({"short.htm", "", "", "Selvedge first."});
  int reads = 0;
  index.Finish([&](std::size_t) {
    ++reads;
    return IndexedPage{};
  });
  const SearchResult result = index.Search("selvedge", 10);
  ASSERT_EQ(result.hits.size(), 2u);
  std::map<std::string, std::string> marked;
  for (const SearchHit& hit : result.hits)
    for (const SnippetPart& part : hit.snippet) marked[hit.page] += part.mark ? "[" + part.text + "]" : part.text;
  EXPECT_EQ(marked["short.htm"], "[Selvedge] first.");
  const std::string& long_snippet = marked["long.htm"];
  EXPECT_EQ(long_snippet.rfind("\xE2\x80\xA6", 0), 0u) << long_snippet;  // begins with an ellipsis
  EXPECT_NE(long_snippet.find("unselvedged cloth, then the [selvedge] is woven reed beam"), std::string::npos)
      << long_snippet;
  EXPECT_EQ(long_snippet.substr(long_snippet.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(reads, 0);
}

TEST(search_index, is_not_ready_until_finished) {
  SearchIndex index;
  EXPECT_FALSE(index.Search("x", 10).ready);
  EXPECT_FALSE(index.WaitReady(std::chrono::milliseconds(1)));
  index.Add({"a.htm", "", "", "x"});
  index.Finish(nullptr);
  EXPECT_TRUE(index.Search("x", 10).ready);
  EXPECT_EQ(index.Search("x", 10).hits.size(), 1u);
}

TEST(page_text_for, decodes_each_page_by_its_charset) {
  const IndexedPage gbk = PageTextFor("a.htm", "<meta charset=gbk><title>\xD6\xD0</title><p>\xCE\xC4</p>", 1252);
  EXPECT_EQ(gbk.title, "\xE4\xB8\xAD");
  EXPECT_EQ(gbk.body, "\xE6\x96\x87");
  EXPECT_EQ(PageTextFor("a.txt", "caf\xE9 <b>", 1252).body, "caf\xC3\xA9 <b>");
}

}  // namespace
}  // namespace bookloom::reader
