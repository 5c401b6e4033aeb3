// Page text, tokens and the search index.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "book_builder.h"
#include "core/archive/crc32.h"
#include "core/contents/folder_builder.h"
#include "reader/book.h"
#include "core/html/html_text.h"
#include "reader/search_index.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

TEST(ExtractHtmlText, keeps_what_a_reader_sees) {
  const html::PageText page = html::ExtractPageText(
      "<html><head><TITLE>The &amp; title</TITLE><style>p{color:red}</style>"
      "<script>var x = '<p>hidden</p>';</script></head><body>"
      "<!-- a <b>comment</b> --><p title=\"a > b\">Caf&eacute; &#233;&#xE9; &lt;tag&gt; &unknown; 3 < 4</p>"
      "<table><tr><td>one</td><td>two</td></tr></table>&nbsp;end</body></html>");
  EXPECT_EQ(page.title, "The & title");
  EXPECT_EQ(page.body, "Caf\xC3\xA9 \xC3\xA9\xC3\xA9 <tag> &unknown; 3 < 4 one two end");
  EXPECT_EQ(html::ExtractPageText("<p>no title").title, "");
  EXPECT_EQ(html::ExtractPageText("<script>never closed").body, "");
  EXPECT_EQ(html::ExtractPlainText("  a\r\n\tb  ").body, "a b");
  // Blocks end where block elements begin and end; inline ones do not part them.
  const html::PageText blocks = html::ExtractPageText("<nav>a <b>b</b></nav><p>c</p>d<br>e<td>f</td><span>g</span>");
  EXPECT_EQ(blocks.body, "a b c d e f g");
  EXPECT_EQ(blocks.blocks, (std::vector<std::size_t>{3, 5, 7, 9, 11, 13}));
}

TEST(ExtractHtmlText, reads_the_keywords_of_a_page) {
  const struct {
    const char* html;
    std::vector<std::string> keywords;
  } cases[] = {
      {R"(<meta name="keywords" content="warp, weft ;  heddle,,warp">)", {"warp", "weft", "heddle"}},
      {R"(<META CONTENT='Loom &amp; frame' NAME=Keywords />)", {"Loom & frame"}},
      {"<meta name=\"keywords\" content=\"\xE7\xBB\x87\xE5\xB8\x83\xEF\xBC\x8C\xE7\xBB\x87\xE6\x9C\xBA\">",
       {"\xE7\xBB\x87\xE5\xB8\x83", "\xE7\xBB\x87\xE6\x9C\xBA"}},  // 织布，织机
      {R"(<meta name="description" content="not keywords"><p>keywords</p>)", {}},
      {R"(<meta name="keywords">)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(html::ExtractPageText(c.html).keywords, c.keywords) << c.html;
}

TEST(SearchIndex, lists_keywords_alphabetically_with_their_pages) {
  SearchIndex index;
  index.Add({"a.htm", "Alpha", "", "x", {"weft", "Warp"}});
  index.Add({"b.htm", "", "Beta title", "y", {"warp", "Beam"}});
  index.Add({"c.htm", "Gamma", "", "z", {}});
  EXPECT_TRUE(index.Keywords().empty());  // not ready yet
  index.Finish(nullptr);
  std::vector<std::string> lines;
  for (const KeywordEntry& entry : index.Keywords()) {
    std::string line = entry.keyword + ":";
    for (std::size_t i = 0; i < entry.pages.size(); ++i) line += " " + entry.pages[i] + "=" + entry.captions[i];
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Beam: b.htm=Beta title", "Warp: a.htm=Alpha b.htm=Beta title",
                                             "weft: a.htm=Alpha"}));
}

std::vector<std::string> Texts(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (const Token& token : tokens) out.push_back(token.text);
  return out;
}

TEST(Tokenize, folds_words_and_pairs_unspaced_scripts) {
  EXPECT_EQ(Texts(Tokenize("Hello, WORLD! it's 2x")), (std::vector<std::string>{"hello", "world", "it", "s", "2x"}));
  // Case and accents folded; letters with a letter of their own kept.
  const std::pair<const char*, std::vector<std::string>> folds[] = {
      {"\xC3\x84rger \xD0\x9F\xD1\x80\xD0\xB8 \xEF\xBC\xA1\xEF\xBC\xA2", {"arger", "\xD0\xBF\xD1\x80\xD0\xB8", "ab"}},  // Ärger При ＡＢ
      {"\xC3\x84PFEL \xC3\xA4pfel Caf\xC3\xA9 CAF\xC3\x89 na\xC3\xAFve", {"apfel", "apfel", "cafe", "cafe", "naive"}},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA \xC3\x98re \xC4\xB0stanbul \xC3\x85ngstr\xC3\xB6m", {"\xC5\x82odz", "\xC3\xB8re", "istanbul", "angstrom"}},  // Łódź Øre İstanbul Ångström
      {"\xCE\x86\xCE\x9D\xCE\x98\xCE\x9F\xCE\xA3 \xCE\xAC\xCE\xBD\xCE\xB8\xCE\xBF\xCF\x82", {"\xCE\xB1\xCE\xBD\xCE\xB8\xCE\xBF\xCF\x83", "\xCE\xB1\xCE\xBD\xCE\xB8\xCE\xBF\xCF\x83"}},  // ΆΝΘΟΣ άνθος
      {"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xD0\x99\xD0\xBE\xD0\xB4", {"\xD0\xB5\xD0\xBB\xD0\xBA\xD0\xB0", "\xD0\xB9\xD0\xBE\xD0\xB4"}},  // Ёлка Йод: й stays a letter
      {"stra\xC3\x9F" "e \xEF\xAC\x81 \xF0\x9D\x90\x80\xF0\x9D\x90\x81", {"stra\xC3\x9F" "e", "\xEF\xAC\x81", "ab"}},  // straße ﬁ 𝐀𝐁: one code point for one
  };
  for (const auto& [text, tokens] : folds) EXPECT_EQ(Texts(Tokenize(text)), tokens) << text;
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
        {"a.htm", "Looms", "Looms", "A loom weaves cloth. The loom has a warp beam and a cloth beam.", {}},
        {"b.htm", "", "Shuttles", "The shuttle carries the weft across the warp of a loom.", {}},
        {"c.htm", "", "", "Warping the loom takes an afternoon; the warp must be even.", {}},
        {"d\\e.htm", "", "", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x90\x9C\xE7\xB4\xA2\xE6\xB5\x8B\xE8\xAF\x95", {}},  // 中文搜索测试
        {"f.txt", "Notes", "", "Concatenate nothing. Cat.", {}},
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
  EXPECT_EQ(index_.Search("warp", 1).hits[0].page, Pages("warp").front());  // the best of all, not of some
}

TEST_F(SearchIndexTest, a_search_past_its_deadline_answers_with_what_it_found) {
  const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  for (const char* query : {"warp", "\"the warp\""}) {
    SCOPED_TRACE(query);
    const SearchResult late = index_.Search(query, 10, past);
    EXPECT_TRUE(late.ready);
    EXPECT_TRUE(late.cut_short);
    EXPECT_LT(late.total, 3u);
    const SearchResult in_time = index_.Search(query, 10);
    EXPECT_FALSE(in_time.cut_short);
    EXPECT_GE(in_time.total, 1u);
  }
}

TEST_F(SearchIndexTest, ranks_title_and_caption_words_first) {
  // "looms" is a.htm's title and caption; "loom" is in four bodies.
  EXPECT_EQ(Pages("looms").front(), "a.htm");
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
  EXPECT_EQ(index_.Search("afternoon", 10).hits[0].caption, "c.htm");  // no caption or title: the file name
  EXPECT_EQ(index_.Search("weft", 10).hits[0].caption, "Shuttles");
}

TEST(SearchIndex, makes_snippets_of_long_pages_without_reading_any_page_again) {
  // A long body whose only "selvedge" lies far in, after a word that holds
  // it, and a short one where it comes first.
  std::string body;
  while (body.size() < (3u << 20)) body += "warp weft loom ";
  body += "unselvedged cloth, then the selvedge is woven ";
  while (body.size() < (6u << 20)) body += "reed beam ";
  SearchIndex index;
  index.Add({"long.htm", "", "", body, {}});
  index.Add({"short.htm", "", "", "Selvedge first.", {}});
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
  // A phrase is looked for in the index's own copy of the text too.
  const SearchResult phrase = index.Search("\"the selvedge is\"", 10);
  ASSERT_EQ(phrase.hits.size(), 1u);
  EXPECT_EQ(phrase.hits[0].page, "long.htm");
  EXPECT_EQ(reads, 0);

  // Before the word, as much text as on a short page, in letters of four bytes too.
  std::string wide;
  while (wide.size() < 20000) wide += "\xF0\x9F\xA7\xB5\xF0\x9F\xA7\xB5 ";  // two threads (U+1F9F5) and a blank
  wide += "selvedge ";
  while (wide.size() < 40000) wide += "\xF0\x9F\xA7\xB5 ";
  SearchIndex wide_index;
  wide_index.Add({"wide.htm", "", "", wide, {}});
  wide_index.Finish();
  const SearchResult wide_result = wide_index.Search("selvedge", 10);
  ASSERT_EQ(wide_result.hits.size(), 1u);
  std::string before;
  for (const SnippetPart& part : wide_result.hits[0].snippet) {
    if (part.mark) break;
    before += part.text;
  }
  const auto code_points = std::count_if(before.begin(), before.end(), [](char c) { return (c & 0xC0) != 0x80; });
  EXPECT_GE(code_points, 55) << before;
}

TEST(StemWord, finds_the_stems_readers_expect) {
  const std::pair<const char*, const char*> cases[] = {
      {"warps", "warp"},       {"warping", "warp"},      {"warped", "warp"},     {"weaving", "weav"},
      {"weave", "weav"},       {"weaves", "weav"},       {"caresses", "caress"}, {"ponies", "poni"},
      {"hopping", "hop"},      {"filing", "file"},       {"happy", "happi"},     {"relational", "relat"},
      {"generalization", "general"}, {"adjustment", "adjust"}, {"controll", "control"}, {"sing", "sing"},
      {"is", "is"},            {"caf\xC3\xA9s", "caf\xC3\xA9"},  // a letter beyond ASCII counts as a consonant
      {"dying", "die"},        {"news", "news"},         {"cries", "cri"},       {"ties", "tie"},
  };
  for (const auto& [word, stem] : cases) EXPECT_EQ(StemWord(word), stem) << word;
  const std::pair<const char*, const char*> german[] = {
      {"h\xC3\xA4user", "haus"}, {"stra\xC3\x9F" "e", "strass"}, {"kenntnisse", "kenntnis"}, {"bauen", "bau"},
      {"freundlichkeit", "freundlich"}, {"aufeinanderfolgenden", "aufeinanderfolg"},
  };
  for (const auto& [word, stem] : german) EXPECT_EQ(StemWord(word, StemLanguage::kGerman), stem) << word;
}

TEST_F(SearchIndexTest, finds_stemmed_words_and_quoted_phrases_and_counts_matches) {
  std::vector<std::string> warps = Pages("warps");
  std::sort(warps.begin(), warps.end());
  EXPECT_EQ(warps, (std::vector<std::string>{"a.htm", "b.htm", "c.htm"}));
  EXPECT_EQ(Pages("weaving"), (std::vector<std::string>{"a.htm"}));  // "weaves"
  // A phrase needs its words next to each other, in order.
  EXPECT_EQ(Pages("\"warp beam\""), (std::vector<std::string>{"a.htm"}));
  EXPECT_EQ(Pages("\"beam warp\""), std::vector<std::string>{});
  EXPECT_EQ(Pages("\"cloth beam\" shuttle"), std::vector<std::string>{});
  std::vector<std::string> the_warp = Pages("\"the warp\"");
  std::sort(the_warp.begin(), the_warp.end());
  EXPECT_EQ(the_warp, (std::vector<std::string>{"b.htm", "c.htm"}));
  // Matches per page: every occurrence of a word's stem, of a phrase.
  const SearchResult loom = index_.Search("loom", 10);
  for (const SearchHit& hit : loom.hits) {
    // The body's two; the title is not counted.
    if (hit.page == "a.htm") {
      EXPECT_EQ(hit.matches, 2u);
    }
  }
  const SearchResult phrase = index_.Search("\"a loom\"", 10);
  ASSERT_EQ(phrase.hits.size(), 2u);
  for (const SearchHit& hit : phrase.hits) EXPECT_EQ(hit.matches, 1u) << hit.page;
  // An unclosed quote is a phrase to the end; Chinese runs still go by pairs.
  EXPECT_EQ(Pages("\"warp beam"), (std::vector<std::string>{"a.htm"}));
  EXPECT_EQ(Pages("\"\xE6\x90\x9C\xE7\xB4\xA2\""), (std::vector<std::string>{"d\\e.htm"}));
  // The snippet marks the words found by their stem, not words that only begin with it.
  std::string marked;
  for (const SearchHit& hit : index_.Search("warps", 10).hits)
    if (hit.page == "c.htm")
      for (const SnippetPart& part : hit.snippet) marked += part.mark ? "[" + part.text + "]" : part.text;
  EXPECT_EQ(marked, "[Warping] the loom takes an afternoon; the [warp] must be even.");
  // Alternatives with one stem are one alternative: matches are not counted twice.
  const auto matches = [&](const char* query) {
    const SearchResult result = index_.Search(query, 10);
    return result.hits.empty() ? std::size_t{0} : result.hits[0].matches;
  };
  EXPECT_EQ(matches("warping OR warps OR warp"), matches("warp"));
}

// Case and accents do not matter to what is found; marks give the text as
// the page writes it.
TEST(SearchIndex, finds_words_whatever_their_case_and_accents_and_marks_them_as_written) {
  SearchIndex index;
  index.SetLanguage(StemLanguage::kGerman);
  index.Add({"a.htm", "", "", "Drei \xC3\x84pfel und ein Caf\xC3\xA9 am \xCE\x86\xCE\xBD\xCE\xB8\xCE\xBF\xCF\x82.", {}});  // Äpfel Café Άνθος
  index.Add({"b.htm", "", "", "Ein Apfel, kein CAFE, ein \xCE\xB1\xCE\xBD\xCE\xB8\xCE\xBF\xCF\x83.", {}});  // ανθοσ
  index.Finish();
  const struct {
    const char* query;
    const char* mark_in_a;
  } cases[] = {
      {"apfel", "\xC3\x84pfel"},           {"\xC3\xA4pfel", "\xC3\x84pfel"},  {"\xC3\x84PFEL", "\xC3\x84pfel"},
      {"cafe", "Caf\xC3\xA9"},              {"caf\xC3\xA9", "Caf\xC3\xA9"},     {"\xCE\x91\xCE\x9D\xCE\x98\xCE\x9F\xCE\xA3", "\xCE\x86\xCE\xBD\xCE\xB8\xCE\xBF\xCF\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const SearchResult result = index.Search(c.query, 10);
    EXPECT_EQ(result.total, 2u);
    std::string marked;
    for (const SearchHit& hit : result.hits)
      if (hit.page == "a.htm")
        for (const SnippetPart& part : hit.snippet)
          if (part.mark) marked += part.text;
    EXPECT_EQ(marked, c.mark_in_a);
    EXPECT_EQ(index.PageMarks(c.query, "a.htm"), std::vector<std::string>{c.mark_in_a});
  }
}

// Text on most pages of a book (a navigation bar, a footer) still finds
// them, but counts little and makes no snippet; in a book of a few pages
// nothing is boilerplate.
TEST(SearchIndex, text_on_most_pages_counts_little_and_makes_no_snippet) {
  const auto build = [](int pages) {
    testing::Members members;
    for (int i = 0; i < pages; ++i) {
      std::string own = "Page " + std::to_string(i) + " tells of looms.";
      // Page 3 names the weft in a long text of its own: without the footer
      // counting little, the short pages would rank above it.
      if (i == 3) own = "The weft crosses the warp; " + std::string(60, 'x') + " and a long text about heddles and reeds "
                        "and beams and shuttles and treadles that goes on for a while.";
      members.push_back({"p" + std::to_string(i) + ".htm",
                         "<html><body><div class=nav><a href=i.htm>Home</a> | <a>Library index</a></div><p>" + own +
                             "</p><footer>Copyright 2027 the Loom Guild. See also: warp and weft.</footer></body></html>"});
    }
    Bytes bytes = testing::BuildBook({}, members);
    bookloom::testing::TempDir dir;
    Book book(dir.Write("book", std::string(bytes.begin(), bytes.end())));
    auto index = std::make_unique<SearchIndex>();
    index->BuildFrom(book.Pages(), 1252, [](std::string_view) { return std::string(); });
    return index;
  };
  const auto snippet = [](const SearchHit& hit) {
    std::string text;
    for (const SnippetPart& part : hit.snippet) text += part.mark ? "[" + part.text + "]" : part.text;
    return text;
  };
  const auto book = build(12);
  const SearchResult weft = book->Search("weft", 20);
  EXPECT_EQ(weft.total, 12u);
  ASSERT_FALSE(weft.hits.empty());
  EXPECT_EQ(weft.hits[0].page, "p3.htm");
  EXPECT_TRUE(snippet(weft.hits[0]).starts_with("The [weft] crosses")) << snippet(weft.hits[0]);
  const SearchResult guild = book->Search("guild", 20);
  EXPECT_EQ(guild.total, 12u);
  for (const SearchHit& hit : guild.hits) {
    EXPECT_EQ(snippet(hit).find("Guild"), std::string::npos) << hit.page << ": " << snippet(hit);
    EXPECT_EQ(snippet(hit).find("Library"), std::string::npos) << hit.page << ": " << snippet(hit);
  }
  // A few pages: the footer is their text like any other.
  const auto small = build(5);
  const SearchResult few = small->Search("guild", 20);
  ASSERT_EQ(few.total, 5u);
  for (const SearchHit& hit : few.hits) EXPECT_NE(snippet(hit).find("[Guild]"), std::string::npos) << snippet(hit);
}

TEST(SearchIndex, is_not_ready_until_finished) {
  SearchIndex index;
  EXPECT_FALSE(index.Search("x", 10).ready);
  EXPECT_FALSE(index.WaitReady(std::chrono::milliseconds(1)));
  index.Add({"a.htm", "", "", "x", {}});
  index.Finish();
  EXPECT_TRUE(index.Search("x", 10).ready);
  EXPECT_EQ(index.Search("x", 10).hits.size(), 1u);
}

// Built on all cores from a book, the index answers as one built page by
// page in the archive's order: the same pages, order, scores and snippets.
// A damaged page is left out and the others stay.
TEST(SearchIndex, built_from_a_book_on_all_cores_matches_one_built_page_by_page) {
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

// One stemmer for the whole book: German when most of its pages say so on
// their <html> element, English otherwise.
TEST(SearchIndex, stems_in_the_language_most_pages_declare) {
  const auto build = [](const testing::Members& pages) {
    Bytes bytes = testing::BuildBook({}, pages);
    bookloom::testing::TempDir dir;
    Book book(dir.Write("book", std::string(bytes.begin(), bytes.end())));
    auto index = std::make_unique<SearchIndex>();
    index->BuildFrom(book.Pages(), 1252, [](std::string_view) { return std::string(); });
    return index;
  };
  const auto pages_of = [](const SearchIndex& index, const char* query) {
    std::vector<std::string> out;
    for (const SearchHit& hit : index.Search(query, 10).hits) out.push_back(hit.page);
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto german = build({{"a.htm", "<html lang=\"de-DE\"><p>Die H\xC3\xA4user stehen am Fluss.</p></html>"},
                             {"b.htm", "<HTML xml:lang=\"de\"><p>Ein Haus mit Garten.</p>"},
                             {"c.htm", "<html lang=de><p>G\xC3\xA4rten und Wege.</p>"},
                             {"d.htm", "<html lang=\"en\"><p>Houses and gardens.</p>"}});
  EXPECT_EQ(german->Language(), StemLanguage::kGerman);
  EXPECT_EQ(pages_of(*german, "haus"), (std::vector<std::string>{"a.htm", "b.htm"}));
  EXPECT_EQ(pages_of(*german, "garten"), (std::vector<std::string>{"b.htm", "c.htm"}));
  const auto english = build({{"a.htm", "<p>Die H\xC3\xA4user stehen am Fluss.</p>"},
                              {"b.htm", "<html lang=\"de\"><p>Ein Haus.</p>"},
                              {"c.htm", "<html lang=\"en-GB\"><p>Two houses.</p>"},
                              {"d.htm", "<html lang=\"en\"><p>A house.</p>"}});
  EXPECT_EQ(english->Language(), StemLanguage::kEnglish);
  EXPECT_EQ(pages_of(*english, "house"), (std::vector<std::string>{"c.htm", "d.htm"}));
  EXPECT_EQ(pages_of(*english, "haus"), (std::vector<std::string>{"b.htm"}));
}

TEST(PageTextFor, decodes_each_page_by_its_charset) {
  const IndexedPage gbk = PageTextFor("a.htm", "<meta charset=gbk><title>\xD6\xD0</title><p>\xCE\xC4</p>", 1252);
  EXPECT_EQ(gbk.title, "\xE4\xB8\xAD");
  EXPECT_EQ(gbk.body, "\xE6\x96\x87");
  EXPECT_EQ(PageTextFor("a.txt", "caf\xE9 <b>", 1252).body, "caf\xC3\xA9 <b>");
}

// The folder builder's caption and the search text read a page through the
// one HTML text module: references of every kind come out alike.
TEST(PageTextFor, gives_the_caption_the_folder_builder_gives) {
  const std::string references =
      "&#150; &hearts; &rarr; &frac12; &amp; &lt;&gt; &#x20AC;&#128; &eacute;t&eacute &notin; &fake; &#0;&nbsp;end";
  const std::string expected =
      "\xE2\x80\x93 \xE2\x99\xA5 \xE2\x86\x92 \xC2\xBD & <> \xE2\x82\xAC\xE2\x82\xAC \xC3\xA9t\xC3\xA9 "
      "\xE2\x88\x89 &fake; \xEF\xBF\xBD end";
  const std::string page = "<html><head><title lang=\"en\">" + references + "</title></head><body><h1>" + references +
                           "</h1><svg><title>icon</title></svg></body></html>";
  bookloom::testing::TempDir dir;
  const std::string path = dir.Write("refs.htm", page);
  const std::string caption = PageCaption(path, CaptionChoice::kReadHtmlTitle);
  const IndexedPage text = PageTextFor("refs.htm", page, 1252);
  EXPECT_EQ(caption, expected);
  EXPECT_EQ(text.title, expected);
  EXPECT_EQ(text.body, expected);  // the SVG's title is no text of the page
}

}  // namespace
}  // namespace bookloom::reader

namespace bookloom::reader {
namespace {

// API reference pages as documentation generators write them: the page
// named by a query mentions its words less often than the pages around it.
class ApiSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string filler = " Notes. See also. Defined in header. ";
    const auto add = [&](std::string page, std::string title, std::string headings, std::string body) {
      index_.Add({page, "", title, headings + " " + body + filler, {}, headings});
    };
    add("containers.htm", "Containers library - Ref", "Containers",
        "vector deque map unordered_map vector deque map unordered_map vector::emplace_back deque::emplace_back "
        "operator<< vector vector deque map memcpy allocators");
    add("vector/emplace_back.htm", "std::vector<T,Allocator>::emplace_back - Ref", "Parameters",
        "Appends a new element to the end of the vector. vector vector vector emplace_back");
    add("vector/push_back.htm", "std::vector<T,Allocator>::push_back - Ref", "Parameters",
        "Appends the given element to the vector. vector vector vector vector");
    add("vector.htm", "std::vector - Ref", "Member functions", "A sequence container that encapsulates dynamic arrays.");
    // Named "vector" without its namespaces too, and full of the word: the
    // shorter name still comes first.
    add("vector/vector.htm", "std::vector<T,Allocator>::vector - Ref", "Constructors",
        "Constructs a new vector. vector vector vector vector vector vector");
    add("deque/emplace_back.htm", "std::deque<T,Allocator>::emplace_back - Ref", "Parameters",
        "Appends a new element to the end of the deque. deque deque emplace_back");
    add("deque.htm", "std::deque - Ref", "Member functions", "An indexed sequence container, unlike vector.");
    add("unordered_map.htm", "std::unordered_map - Ref", "Member types", "Unordered associative container, unlike map.");
    add("map.htm", "std::map - Ref", "Member types", "A sorted associative container.");
    add("ostream/operator_ltlt.htm", "std::basic_ostream<CharT,Traits>::operator<< - Ref", "Parameters",
        "Inserts data into the stream. operator<< operator<< writes");
    add("memcpy.htm", "std::memcpy - Ref", "Notes", "Copies count bytes from the object pointed to by src.");
    add("allocator.htm", "std::allocator - Ref", "Member functions", "The default allocator; allocators of a container.");
    index_.Finish();
  }
  std::vector<std::string> Pages(const std::string& query, bool prefix = false) {
    std::vector<std::string> out;
    for (const SearchHit& hit : index_.Search(query, 50, {0, prefix}).hits) out.push_back(hit.page);
    return out;
  }
  std::vector<std::string> Sorted(std::vector<std::string> pages) {
    std::sort(pages.begin(), pages.end());
    return pages;
  }
  static std::string Marked(const SearchHit& hit) {
    std::string marked;
    for (const SnippetPart& part : hit.snippet) marked += part.mark ? "[" + part.text + "]" : part.text;
    return marked;
  }
  SearchIndex index_;
};

TEST_F(ApiSearchTest, the_page_a_name_names_comes_first) {
  const std::pair<const char*, const char*> cases[] = {
      {"vector", "vector.htm"},
      {"std::vector", "vector.htm"},
      {"Vector", "vector.htm"},
      {"deque", "deque.htm"},
      {"map", "map.htm"},
      {"std::map", "map.htm"},
      {"unordered_map", "unordered_map.htm"},
      {"vector::emplace_back", "vector/emplace_back.htm"},
      {"std::vector::emplace_back", "vector/emplace_back.htm"},
      {"deque::emplace_back", "deque/emplace_back.htm"},
      {"push_back", "vector/push_back.htm"},
      {"operator<<", "ostream/operator_ltlt.htm"},
      {"memcpy", "memcpy.htm"},
      {"std::memcpy", "memcpy.htm"},
      {"allocator", "allocator.htm"},
      {"containers library", "containers.htm"},
  };
  for (const auto& [query, first] : cases) {
    const std::vector<std::string> pages = Pages(query);
    ASSERT_FALSE(pages.empty()) << query;
    EXPECT_EQ(pages.front(), first) << query;
  }
  // A title's words outweigh the same words in headings, and those the body.
  EXPECT_EQ(Pages("parameters").size(), 4u);
  EXPECT_EQ(Pages("containers").front(), "containers.htm");
}

TEST_F(ApiSearchTest, the_last_word_being_typed_matches_as_a_start) {
  EXPECT_EQ(Pages("emplace_ba"), std::vector<std::string>{});
  EXPECT_EQ(Sorted(Pages("emplace_ba", true)),
            (std::vector<std::string>{"containers.htm", "deque/emplace_back.htm", "vector/emplace_back.htm"}));
  EXPECT_EQ(Pages("alloca", true).front(), "allocator.htm");
  const std::vector<std::string> vec = Pages("std::vec", true);
  EXPECT_NE(std::find(vec.begin(), vec.end(), "vector.htm"), vec.end());
  // Only the last word, and not once a blank follows it.
  EXPECT_EQ(Pages("allocators memc", true), (std::vector<std::string>{"containers.htm"}));
  EXPECT_EQ(Pages("alloca memcpy", true), std::vector<std::string>{});
  EXPECT_EQ(Pages("alloca ", true), std::vector<std::string>{});
  EXPECT_EQ(Pages("zzz", true), std::vector<std::string>{});
  // The word being typed is marked from its start.
  const SearchResult typed = index_.Search("alloca", 1, {0, true});
  ASSERT_EQ(typed.hits.size(), 1u);
  EXPECT_NE(Marked(typed.hits[0]).find("[allocator]"), std::string::npos) << Marked(typed.hits[0]);
}

// A name being typed ranks the page it begins first, the nearest to whole
// first; a whole name still outranks one begun.
TEST_F(ApiSearchTest, a_name_being_typed_ranks_its_page_first) {
  const struct {
    const char* typed;
    std::vector<std::string> first;  // the first hits, in any order
  } cases[] = {
      {"std::vec", {"vector.htm"}},
      {"std::vector::emp", {"vector/emplace_back.htm"}},
      {"emplace_ba", {"deque/emplace_back.htm", "vector/emplace_back.htm"}},
      {"unordered_m", {"unordered_map.htm"}},
      {"std::dequ", {"deque.htm"}},
      {"vector", {"vector.htm"}},
      {"memc", {"memcpy.htm"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pages = Pages(c.typed, true);
    ASSERT_GE(pages.size(), c.first.size()) << c.typed;
    pages.resize(c.first.size());
    EXPECT_EQ(Sorted(pages), c.first) << c.typed;
  }
  // The bonus of a name dwarfs the text's own scores; two letters are not
  // yet a name, and words with a blank between them are words of text.
  const auto best = [&](const char* query) {
    const SearchResult result = index_.Search(query, 1, {0, true});
    return result.hits.empty() ? -1.0 : result.hits[0].score;
  };
  EXPECT_GT(best("emplace_ba"), 100);
  EXPECT_GT(best("std"), 0);
  EXPECT_LT(best("st"), 100);
  EXPECT_LT(best("vector emplace_ba"), 100);
  EXPECT_LT(best("std::vec"), best("std::vector"));  // in part, below whole
}

TEST_F(ApiSearchTest, operators_or_minus_title_and_phrases) {
  const std::vector<std::string> deque = Pages("deque"), map = Pages("map");
  std::vector<std::string> either = Sorted(deque);
  for (const std::string& page : map)
    if (std::find(either.begin(), either.end(), page) == either.end()) either.push_back(page);
  EXPECT_EQ(Sorted(Pages("deque OR map")), Sorted(either));
  EXPECT_EQ(index_.Search("deque OR map", 50).total, either.size());
  EXPECT_GT(index_.Search("vector OR deque", 50).total, index_.Search("vector deque", 50).total);
  EXPECT_EQ(Sorted(Pages("deque or map")), Sorted(Pages("deque map or")));  // "or" is a word
  EXPECT_EQ(Sorted(Pages("emplace_back -deque")), (std::vector<std::string>{"vector/emplace_back.htm"}));
  EXPECT_EQ(Sorted(Pages("emplace_back -\"end of the deque\"")),
            (std::vector<std::string>{"containers.htm", "vector/emplace_back.htm"}));
  EXPECT_EQ(Sorted(Pages("title:deque")), (std::vector<std::string>{"deque.htm", "deque/emplace_back.htm"}));
  EXPECT_EQ(Sorted(Pages("title:emplace_back title:vector")), (std::vector<std::string>{"vector/emplace_back.htm"}));
  EXPECT_EQ(Pages("\"end of the vector\""), (std::vector<std::string>{"vector/emplace_back.htm"}));
  EXPECT_EQ(Sorted(Pages("\"end of the vector\" OR \"end of the deque\"")),
            (std::vector<std::string>{"deque/emplace_back.htm", "vector/emplace_back.htm"}));
  EXPECT_EQ(Pages("-deque"), std::vector<std::string>{});  // nothing asked for
}

TEST_F(ApiSearchTest, every_hit_is_reachable_page_by_page) {
  const SearchResult all = index_.Search("container", 50);
  ASSERT_GE(all.hits.size(), 5u);
  std::vector<std::string> paged;
  for (std::size_t offset = 0; offset < all.total; offset += 2) {
    const SearchResult part = index_.Search("container", 2, {offset});
    EXPECT_EQ(part.total, all.total);
    for (const SearchHit& hit : part.hits) paged.push_back(hit.page);
  }
  std::vector<std::string> whole;
  for (const SearchHit& hit : all.hits) whole.push_back(hit.page);
  EXPECT_EQ(paged, whole);
  EXPECT_TRUE(index_.Search("container", 2, {all.total}).hits.empty());
}

TEST_F(ApiSearchTest, marks_what_matched_stems_prefixes_and_phrases_whole) {
  // "memcpy" and "allocators" are marked though their stems differ from them.
  const SearchResult memcpy = index_.Search("memcpy", 1);
  ASSERT_EQ(memcpy.hits.size(), 1u);
  EXPECT_EQ(memcpy.hits[0].page, "memcpy.htm");
  EXPECT_EQ(index_.PageMarks("memcpy", "containers.htm"), (std::vector<std::string>{"memcpy"}));
  EXPECT_EQ(index_.PageMarks("allocator", "allocator.htm"), (std::vector<std::string>{"allocator", "allocators"}));
  EXPECT_EQ(index_.PageMarks("alloc", "allocator.htm", true), (std::vector<std::string>{"allocator", "allocators"}));
  // A phrase, and a name of several words, as one mark.
  EXPECT_EQ(index_.PageMarks("\"the end of the vector\"", "vector/emplace_back.htm"),
            (std::vector<std::string>{"the end of the vector"}));
  const SearchResult phrase = index_.Search("\"end of the deque\"", 1);
  ASSERT_EQ(phrase.hits.size(), 1u);
  EXPECT_NE(Marked(phrase.hits[0]).find("[end of the deque]"), std::string::npos) << Marked(phrase.hits[0]);
  const SearchHit named = index_.Search("vector::emplace_back", 1).hits.at(0);
  EXPECT_NE(Marked(named).find("[vector emplace_back]"), std::string::npos) << Marked(named);
  const std::vector<std::string> marks = index_.PageMarks("vector::emplace_back", "containers.htm");
  EXPECT_NE(std::find(marks.begin(), marks.end(), "vector::emplace_back"), marks.end());
  EXPECT_EQ(index_.PageMarks("memcpy", "nowhere.htm"), std::vector<std::string>{});
}

TEST(CaptionName, reads_api_names_from_captions) {
  const std::pair<const char*, const char*> cases[] = {
      {"std::vector<T,Allocator>::emplace_back - Ref", "std::vector::emplace_back"},
      {"std::basic_ostream<CharT,Traits>::operator<<", "std::basic_ostream::operator<<"},
      {"operator()", "operator()"},
      {"std::swap(std::vector) | Site", "std::swap"},
      {"Getting Started", "gettingstarted"},
      {"", ""},
  };
  for (const auto& [caption, name] : cases) EXPECT_EQ(CaptionName(caption), name) << caption;
}

}  // namespace
}  // namespace bookloom::reader
