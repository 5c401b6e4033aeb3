// The static web book: its search in the browser ranks as the reader's own
// search does, and the same book gives the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "reader/book.h"
#include "reader/search_index.h"
#include "reader/skin.h"
#include "support/cli_run.h"
#include "support/test_support.h"
#include "webbook/static_skin.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::Cli;
using testing::TempDir;

// A small book with what the ranking weighs: titles, captions, headings,
// lengths, names of API pages, phrases, non-ASCII and unspaced scripts, a
// long page whose first match lies far in, and a text file.
void WriteBook(TempDir& book) {
  book.Write("index.htm",
             "<html><head><title>The Loom Book</title></head><body><h1>Weaving on a loom</h1>"
             "<p>Looms weave warp and weft. A weaver weaves.</p><p><a href=\"api/push.htm\">push</a></p></body></html>");
  book.Write("api/push.htm",
             "<title>std::vector::push_back - Reference</title><h2>push_back</h2>"
             "<p>Appends an element to the end of the vector; the warp of the container grows.</p>");
  book.Write("api/vector.htm", "<title>std::vector</title><p>A vector holds elements; push_back appends.</p>");
  book.Write("api/emplace.htm", "<title>emplace_back</title><p>Constructs in place, unlike push_back.</p>");
  book.Write("warp.htm",
             "<title>Warp and weft</title><h2>The warp</h2><p>The warp runs lengthwise; the weft and the warp "
             "cross. Warp and weft, weft and warp.</p>");
  book.Write("weft.htm", "<title>Weft</title><p>The weft is the crosswise yarn, woven over and under the warp.</p>");
  book.Write("de/webstuhl.htm",
             "<html lang=\"de\"><title>Webstühle</title><p>Die Webstühle weben auf der Straße. Ärger mit "
             "dem Kettbaum, WEBSTÜHLE überall.</p></html>");
  book.Write("ja/orimono.htm", "<title>織物</title><p>日本の織物は美しい。織物の歴史。loom</p>");
  std::string long_page = "<title>History</title><p>";
  for (int i = 0; i < 120; ++i) long_page += "Éléments de l'histoire du tissage ancien, année " + std::to_string(i) + ". ";
  long_page += "Finally the jacquard loom appears, with punched cards and a warp of silk.</p>";
  book.Write("history.htm", long_page);
  book.Write("notes.txt", "Notes on weaving: warp first, then weft.\nRunning a loom takes patience.\n");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

Json SnippetJson(const std::vector<reader::SnippetPart>& parts) {
  Json out = Json::array();
  for (const auto& part : parts) out.push_back({{"text", part.text}, {"mark", part.mark}});
  return out;
}

TEST(WebBookSearch, TheBrowsersEngineFindsAndRanksAsTheReaderDoes) {
  const char* node = std::getenv("BOOKLOOM_NODE");
  if (node == nullptr || *node == '\0') node = BOOKLOOM_NODE_PATH;
  TempDir tool, book, out;
  setenv("BOOKLOOM_TOOL_FOLDER", tool.Path().c_str(), 1);
  WriteBook(book);
  const std::string ebook = out.Path() + "book";
  const std::string web = out.Path() + "web";
  ASSERT_EQ(Cli({"build", book.Path(), "-o", ebook, "--compression", "fast"}).status, 0);
  const auto exported = Cli({"export", book.Path(), "--format", "web", "-o", web});
  ASSERT_EQ(exported.status, 0) << exported.err;

  // The reader's own index of the same book, built as the reader builds it.
  reader::Book reader_book(ebook);
  reader::SearchIndex index;
  index.BuildFrom(reader_book.Pages(), reader_book.Codepage(),
                  [&](std::string_view page) { return reader_book.CaptionOf(page); });

  struct Query {
    const char* q;
    bool prefix;
    const char* page;  // marks of this page instead of hits
  };
  const Query queries[] = {
      {"weave", false, nullptr},           {"warp weft", false, nullptr},     {"\"warp and weft\"", false, nullptr},
      {"warp OR jacquard", false, nullptr}, {"loom -warp", false, nullptr},     {"title:weft", false, nullptr},
      {"push_back", false, nullptr},       {"std::vector::push_back", false, nullptr},
      {"vector", false, nullptr},          {"wea", true, nullptr},            {"warp we", true, nullptr},
      {"webstühle", false, nullptr},       {"STRASSE OR straße", false, nullptr},
      {"織物", false, nullptr},            {"織", false, nullptr},            {"jacquard silk", false, nullptr},
      {"-warp loom", false, nullptr},      {"\"weft and warp\" -jacquard", false, nullptr},
      {"elements", false, nullptr},        {"running", false, nullptr},
      {"std::vector::pu", true, nullptr},  {"push_ba", true, nullptr},       {"vect", true, nullptr},
      {"weave OR weaves OR warp", false, nullptr},  // alternatives with one stem count once
      {"warp weft", false, "warp.htm"},    {"\"warp and weft\"", false, "warp.htm"},
      {"wo", true, "weft.htm"},            {"織物", false, "ja\\orimono.htm"},
  };
  Json expected = Json::array();
  Json asked = Json::array();
  for (const Query& query : queries) {
    Json ask = {{"q", query.q}, {"prefix", query.prefix}};
    if (query.page != nullptr) {
      ask["page"] = query.page;
      expected.push_back({{"marks", index.PageMarks(query.q, query.page, query.prefix)}});
    } else {
      const reader::SearchResult result = index.Search(query.q, 100, {0, query.prefix});
      Json hits = Json::array();
      for (const auto& hit : result.hits)
        hits.push_back({{"page", hit.page}, {"matches", hit.matches}, {"snippet", SnippetJson(hit.snippet)}});
      expected.push_back({{"total", result.total}, {"hits", hits}});
    }
    asked.push_back(ask);
  }
  out.Write("queries.json", asked.dump());
  const std::string command = std::string(node) + " " + BOOKLOOM_SOURCE_DIR "/tests/webbook/search_cli.mjs '" + web +
                              "' '" + out.Path() + "queries.json' > '" + out.Path() + "answers.json'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Json answers = Json::parse(ReadAll(out.Path() + "answers.json"));
  ASSERT_EQ(answers.size(), expected.size());
  std::size_t found = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(answers[i], expected[i]) << "query " << queries[i].q << "\nreader: " << expected[i].dump()
                                        << "\nbrowser: " << answers[i].dump();
    if (expected[i].contains("total")) found += expected[i]["total"].get<std::size_t>();
  }
  EXPECT_GT(found, 20u);  // the queries find pages: the comparison is not of empty results
  unsetenv("BOOKLOOM_TOOL_FOLDER");
}

std::string NodePath() {
  const char* node = std::getenv("BOOKLOOM_NODE");
  return node != nullptr && *node != '\0' ? node : BOOKLOOM_NODE_PATH;
}

TEST(WebBookSkin, ThePageLaysTheSkinOutAsTheReaderDoes) {
  ThemeMetrics plain;
  ThemeMetrics odd;  // values a theme file may hold: a zero middle piece, a negative left, thin borders
  odd.CaptionMid = 0;
  odd.CaptionLeft = -30;
  odd.CaptionRight = 1000000000;
  odd.BorderWidth = 2;
  odd.BorderHeight = 0;
  odd.CaptionHeight = 31;
  odd.CapTextColor = 0x123456;
  odd.BackColor = -1;
  ThemeMetrics wide;
  wide.CaptionLeft = 180;
  wide.CaptionMid = 7;
  wide.BorderWidth = 9;
  wide.BorderHeight = 11;
  wide.MinButtonLeft = 90;
  struct Case {
    const ThemeMetrics* metrics;
    int width, height;
    bool active, maximised, rounded;
    SkinBitmapSizes sizes;
  };
  const SkinBitmapSizes all{400, 30, 40, 30, 76, 20};
  const Case cases[] = {
      {&plain, 1000, 700, true, false, false, all},  {&plain, 1000, 700, false, true, true, all},
      {&odd, 320, 200, true, false, true, all},      {&odd, 0, 0, true, false, false, all},
      {&wide, 1917, 1033, false, false, false, all}, {&wide, 640, 480, true, true, true, {0, 0, 40, 30, 0, 0}},
      {&plain, 800, 600, true, false, false, {}},
  };
  Json asked = Json::array();
  Json expected = Json::array();
  for (const Case& c : cases) {
    SkinWindow window;
    window.width = c.width;
    window.height = c.height;
    window.active = c.active;
    window.maximised = c.maximised;
    window.sizeable = true;
    expected.push_back(reader::SkinLayoutJson(*c.metrics, window, c.sizes, c.rounded));
    asked.push_back({{"skin", Json::parse(SkinMetricsFile(*c.metrics))},
                     {"window", {{"width", c.width}, {"height", c.height}, {"active", c.active}, {"maximised", c.maximised}}},
                     {"sizes",
                      {{"cbw", c.sizes.caption_bar_width}, {"cbh", c.sizes.caption_bar_height}, {"bdw", c.sizes.borders_width},
                       {"bdh", c.sizes.borders_height}, {"btw", c.sizes.cap_button_width}, {"bth", c.sizes.cap_button_height}}},
                     {"rounded", c.rounded}});
  }
  TempDir out;
  out.Write("cases.json", asked.dump());
  const std::string command = NodePath() + " " BOOKLOOM_SOURCE_DIR "/tests/webbook/skin_cli.mjs " BOOKLOOM_SOURCE_DIR
                              "/src/reader/ui '" + out.Path() + "cases.json' > '" + out.Path() + "layouts.json'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Json layouts = Json::parse(ReadAll(out.Path() + "layouts.json"));
  ASSERT_EQ(layouts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_GT(expected[i]["copies"].size() + (i + 1 == expected.size() ? 1 : 0), 0u);
    EXPECT_EQ(layouts[i], expected[i]) << "case " << i << "\nreader: " << expected[i].dump() << "\npage: " << layouts[i].dump();
  }
}

// Every file of a folder, by its path, with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadAll(entry.path().string());
  return files;
}

TEST(WebBookExport, TheSameBookGivesTheSameFiles) {
  TempDir tool, book, out;
  setenv("BOOKLOOM_TOOL_FOLDER", tool.Path().c_str(), 1);
  WriteBook(book);
  ASSERT_EQ(Cli({"export", book.Path(), "--format", "web", "-o", out.Path() + "a"}).status, 0);
  ASSERT_EQ(Cli({"export", book.Path(), "--format", "web", "-o", out.Path() + "b"}).status, 0);
  const auto a = FolderFiles(out.Path() + "a");
  const auto b = FolderFiles(out.Path() + "b");
  EXPECT_GT(a.size(), 20u);
  EXPECT_TRUE(a.count("index.html") && a.count("data/contents.json") && a.count("search/pages.json") &&
              a.count("book/api/push.htm") && a.count("ui/static_search.js"));
  EXPECT_TRUE(a == b) << "the two exports differ";
  unsetenv("BOOKLOOM_TOOL_FOLDER");
}

}  // namespace
}  // namespace bookloom
