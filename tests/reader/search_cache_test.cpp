// The search index kept between runs: used only for its own book, refused
// and rebuilt when damaged, and the oldest caches removed.
#include "reader/search_index_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "book_builder.h"
#include "core/archive/crc32.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "reader/book.h"
#include "reader/search_index.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

using bookloom::testing::TempDir;

// Where the header keeps what the damage table changes.
constexpr std::size_t kFormatAt = 8;
constexpr std::size_t kBodySizeAt = 24;
constexpr std::size_t kDocumentsAt = 36;
constexpr std::size_t kTermsAt = 40;
constexpr std::size_t kPostingsAt = 48;
constexpr std::size_t kHeaderCrcAt = 60;

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Pages with titles, headings, keywords and one long body, whose words
// stand far from its start (so that snippets are windows of it).
testing::Members Pages(const std::string& renamed = "", const std::string& language = "en") {
  const char* const words[] = {"warp", "weft", "loom", "shuttle", "heddle", "reed", "beam", "twill"};
  testing::Members pages;
  for (int i = 0; i < 120; ++i) {
    std::string html = "<html lang=\"" + language + "\"><head><title>Page " + std::to_string(i) + "</title>";
    if (i % 10 == 0) html += "<meta name=\"keywords\" content=\"" + std::string(words[i % 8]) + ", cloth\">";
    html += "</head><body>";
    if (i == 7) html += "<p>" + std::string(3000, 'x') + " ";
    else html += "<h2>" + std::string(words[(i + 3) % 8]) + " heading</h2><p>";
    for (int w = 0; w < 30 + i % 11; ++w) html += std::string(words[(i * 7 + w * w) % 8]) + " ";
    if (i % 9 == 4) html += "H\xC3\xA4user ";  // one stem with "Haus" in German alone
    html += "</p></body></html>";
    pages.push_back({"ch" + std::to_string(i / 40) + "\\p" + std::to_string(i) + ".htm", html});
  }
  if (!renamed.empty()) pages[5].first = renamed;
  pages.push_back({"notes.txt", "plain warp notes"});
  return pages;
}

std::string WriteBook(const TempDir& dir, const std::string& name, const testing::Members& pages) {
  const Bytes bytes = testing::BuildBook({{"tree.dat", testing::kTree}}, pages);
  return dir.Write(name, Text(bytes));
}

IndexCacheKey KeyOf(Book& book) { return SearchIndexCache::KeyOf(book); }

void ExpectSameAnswers(const SearchIndex& a, const SearchIndex& b) {
  struct Query {
    const char* text;
    bool prefix;
  };
  for (const Query query : {Query{"warp", false}, {"weft loom", false}, {"\"heddle reed\"", false},
                            {"loom OR twill", false}, {"warp -weft", false}, {"title:page", false},
                            {"hedd", true}, {"Haus", false}, {"xxxx", false}, {"nothing", false}}) {
    SCOPED_TRACE(query.text);
    const SearchResult x = a.Search(query.text, 200, {0, query.prefix});
    const SearchResult y = b.Search(query.text, 200, {0, query.prefix});
    EXPECT_TRUE(y.ready);
    EXPECT_EQ(x.total, y.total);
    ASSERT_EQ(x.hits.size(), y.hits.size());
    for (std::size_t i = 0; i < x.hits.size(); ++i) {
      EXPECT_EQ(x.hits[i].page, y.hits[i].page);
      EXPECT_EQ(x.hits[i].caption, y.hits[i].caption);
      EXPECT_DOUBLE_EQ(x.hits[i].score, y.hits[i].score);
      EXPECT_EQ(x.hits[i].matches, y.hits[i].matches);
      ASSERT_EQ(x.hits[i].snippet.size(), y.hits[i].snippet.size()) << x.hits[i].page;
      for (std::size_t k = 0; k < x.hits[i].snippet.size(); ++k) {
        EXPECT_EQ(x.hits[i].snippet[k].text, y.hits[i].snippet[k].text);
        EXPECT_EQ(x.hits[i].snippet[k].mark, y.hits[i].snippet[k].mark);
      }
    }
    if (!x.hits.empty()) {
      EXPECT_EQ(a.PageMarks(query.text, x.hits[0].page, query.prefix),
                b.PageMarks(query.text, x.hits[0].page, query.prefix));
    }
  }
  const std::vector<KeywordEntry> x = a.Keywords(), y = b.Keywords();
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(x[i].keyword, y[i].keyword);
    EXPECT_EQ(x[i].pages, y[i].pages);
    EXPECT_EQ(x[i].captions, y[i].captions);
  }
}

std::string CacheFolder(const TempDir& dir) {
  std::string folder = dir.Path() + "data";
  while (!folder.empty() && folder.back() == kNativeSeparator) folder.pop_back();
  return folder;
}

// The index read back gives what the index built gave, in either language
// of stems.
void ExpectTheCacheAnswers(const std::string& language) {
  TempDir dir;
  Book book(WriteBook(dir, "book", Pages("", language)));
  const std::string folder = CacheFolder(dir);
  SearchIndex fresh;
  SearchIndexCache::LoadOrBuild(fresh, book, folder);
  ASSERT_TRUE(fresh.Ready());
  const std::string file = SearchIndexCache::FileOf(folder, KeyOf(book));
  ASSERT_TRUE(FileExists(file));
  EXPECT_EQ(FileNamePart(file), book.IdentityText() + "-" + std::to_string(book.ArchiveSize()) + ".idx");
  const Bytes kept = ReadFileBytes(file);
  // What was read is the user's alone.
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(DirectoryPart(folder).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // Opened again, the book takes its index from the file, which stays.
  Book again(book.Path());
  SearchIndex cached;
  const std::optional<FileIdentity> before = IdentifyFile(file);
  SearchIndexCache::LoadOrBuild(cached, again, folder);
  ASSERT_TRUE(cached.Ready());
  EXPECT_EQ(IdentifyFile(file), before);
  EXPECT_EQ(ReadFileBytes(file), kept);
  EXPECT_EQ(cached.DocumentCount(), fresh.DocumentCount());
  EXPECT_EQ(cached.Search("Haus", 100).total, language == "de" ? 13u : 0u);
  ExpectSameAnswers(fresh, cached);
}

TEST(SearchIndexCache, the_same_book_answers_from_its_cache_as_a_fresh_index_does) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    ExpectTheCacheAnswers(language);
  }
}

TEST(SearchIndexCache, another_book_or_a_changed_archive_does_not_take_the_cache) {
  TempDir dir;
  Book book(WriteBook(dir, "book", Pages()));
  const std::string folder = CacheFolder(dir);
  SearchIndex index;
  SearchIndexCache::LoadOrBuild(index, book, folder);
  const std::string file = SearchIndexCache::FileOf(folder, KeyOf(book));
  const IndexCacheKey key = KeyOf(book);
  // The reader that wrote it reads a book other than itself (this test).
  EXPECT_FALSE(key.reader.empty());
  for (const IndexCacheKey& other : {IndexCacheKey{key.crc + 1, key.size, key.reader},
                                     IndexCacheKey{key.crc, key.size + 1, key.reader},
                                     IndexCacheKey{key.crc, key.size, key.reader + "0"}, IndexCacheKey{key.crc, key.size}}) {
    SearchIndex refused;
    EXPECT_FALSE(SearchIndexCache::Load(refused, file, other, book.Pages(), book.Codepage()));
    EXPECT_FALSE(refused.Ready());
  }

  // A book with one page renamed, given the first book's cache as its own
  // (the header's key and checksum made to fit): a page is missing, so the
  // index is built afresh and written over it.
  Book changed(WriteBook(dir, "changed", Pages("ch0\\renamed.htm")));
  const IndexCacheKey changed_key = KeyOf(changed);
  Bytes bytes = ReadFileBytes(file);
  std::memcpy(&bytes[12], &changed_key.crc, 4);
  std::memcpy(&bytes[16], &changed_key.size, 8);
  const std::uint32_t header_crc = Crc32(std::span<const std::uint8_t>(bytes.data(), kHeaderCrcAt));
  std::memcpy(&bytes[kHeaderCrcAt], &header_crc, 4);
  const std::string changed_file = SearchIndexCache::FileOf(folder, changed_key);
  WriteFileBytes(changed_file, Text(bytes));
  SearchIndex foreign;
  EXPECT_FALSE(SearchIndexCache::Load(foreign, changed_file, changed_key, changed.Pages(), changed.Codepage()));
  SearchIndex rebuilt;
  SearchIndexCache::LoadOrBuild(rebuilt, changed, folder);
  ASSERT_TRUE(rebuilt.Ready());
  EXPECT_EQ(rebuilt.Search("page 5", 10).hits.front().page, "ch0\\renamed.htm");
  SearchIndex reread;
  EXPECT_TRUE(SearchIndexCache::Load(reread, changed_file, changed_key, changed.Pages(), changed.Codepage()));
}

TEST(SearchIndexCache, a_damaged_cache_is_refused_then_rebuilt_and_replaced) {
  TempDir dir;
  Book book(WriteBook(dir, "book", Pages()));
  const std::string folder = CacheFolder(dir);
  const IndexCacheKey key = KeyOf(book);
  const std::string file = SearchIndexCache::FileOf(folder, key);
  {
    SearchIndex index;
    SearchIndexCache::LoadOrBuild(index, book, folder);
  }
  const Bytes good = ReadFileBytes(file);
  ASSERT_GT(good.size(), 1000u);
  const auto set32 = [](Bytes& b, std::size_t at, std::uint32_t value) { std::memcpy(&b[at], &value, 4); };
  const auto set64 = [](Bytes& b, std::size_t at, std::uint64_t value) { std::memcpy(&b[at], &value, 8); };
  // A change to the header that keeps its checksum right.
  const auto resum = [](Bytes& b) {
    const std::uint32_t crc = Crc32(std::span<const std::uint8_t>(b.data(), kHeaderCrcAt));
    std::memcpy(&b[kHeaderCrcAt], &crc, 4);
  };
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"header cut short", [](Bytes& b) { b.resize(40); }},
      {"header only", [](Bytes& b) { b.resize(64); }},
      {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }},
      {"last byte missing", [](Bytes& b) { b.pop_back(); }},
      {"a byte more", [](Bytes& b) { b.push_back(0); }},
      {"first body byte flipped", [](Bytes& b) { b[64] ^= 0x01; }},
      {"middle byte flipped", [](Bytes& b) { b[b.size() / 2] ^= 0x40; }},
      {"last byte flipped", [](Bytes& b) { b.back() ^= 0x80; }},
      {"header byte flipped", [](Bytes& b) { b[20] ^= 0x01; }},
      {"a letter of a word changed", [](Bytes& b) { b[Text(b).find("weft")] = 'v'; }},
      {"a byte three quarters in flipped", [](Bytes& b) { b[b.size() * 3 / 4] ^= 0x01; }},
      {"another format", [&](Bytes& b) { set32(b, kFormatAt, b[kFormatAt] + 1u); resum(b); }},
      {"huge document count", [&](Bytes& b) { set32(b, kDocumentsAt, 0xFFFFFFFFu); resum(b); }},
      {"huge term count", [&](Bytes& b) { set32(b, kTermsAt, 0xFFFFFFF0u); resum(b); }},
      {"huge posting count", [&](Bytes& b) { set64(b, kPostingsAt, std::uint64_t{1} << 40); resum(b); }},
      {"huge body size", [&](Bytes& b) { set64(b, kBodySizeAt, ~std::uint64_t{0} - 100); resum(b); }},
      {"fewer documents", [&](Bytes& b) { set32(b, kDocumentsAt, 3); resum(b); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = good;
    c.damage(damaged);
    WriteFileBytes(file, Text(damaged));
    SearchIndex refused;
    EXPECT_FALSE(SearchIndexCache::Load(refused, file, key, book.Pages(), book.Codepage()));
    EXPECT_FALSE(refused.Ready());
    SearchIndex rebuilt;
    SearchIndexCache::LoadOrBuild(rebuilt, book, folder);
    EXPECT_TRUE(rebuilt.Ready());
    EXPECT_EQ(rebuilt.DocumentCount(), 121u);
    EXPECT_EQ(ReadFileBytes(file), good);
  }
}

// A reader that ends while it writes its index leaves the file as it was
// and no temporary file.
TEST(SearchIndexCache, a_cancelled_save_leaves_the_file_as_it_was) {
  TempDir dir;
  Book book(WriteBook(dir, "book", Pages()));
  const std::string folder = CacheFolder(dir);
  SearchIndex index;
  SearchIndexCache::LoadOrBuild(index, book, folder);
  const std::string file = SearchIndexCache::FileOf(folder, KeyOf(book));
  WriteFileBytes(file, "an older cache");
  const std::atomic<bool> cancel{true};
  EXPECT_FALSE(SearchIndexCache::Save(index, file, KeyOf(book), &cancel));
  EXPECT_EQ(Text(ReadFileBytes(file)), "an older cache");
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{FileNamePart(file)});
  EXPECT_TRUE(SearchIndexCache::Save(index, file, KeyOf(book)));
  SearchIndex reread;
  EXPECT_TRUE(SearchIndexCache::Load(reread, file, KeyOf(book), book.Pages(), book.Codepage()));
}

TEST(SearchIndexCache, keeps_the_newest_few_and_a_bounded_size) {
  TempDir dir;
  const std::string folder = CacheFolder(dir);
  const auto make = [&](const std::string& name, int age_hours, std::size_t size) {
    const std::string path = dir.Write("data/" + name, std::string(size, 'c'));
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(age_hours));
  };
  const auto present = [&] {
    std::vector<std::string> names = ListFolder(folder);
    std::sort(names.begin(), names.end());
    return names;
  };
  struct Case {
    const char* what;
    std::size_t files;  // the one just written among them
    std::uint64_t bytes;
    std::vector<std::string> left;
  };
  for (const Case& c : {Case{"four newest", 4, 1u << 20, {"a.idx", "b.idx", "c.idx", "old.idx", "x.tmp"}},
                        Case{"by size", 10, 250, {"a.idx", "old.idx", "x.tmp"}},
                        Case{"the kept one alone", 0, 0, {"old.idx", "x.tmp"}}}) {
    SCOPED_TRACE(c.what);
    make("a.idx", 1, 100);
    make("b.idx", 2, 100);
    make("c.idx", 3, 100);
    make("d.idx", 4, 100);
    make("e.idx", 5, 100);
    make("f.idx", 6, 100);
    make("old.idx", 50, 100);  // the one just written, with a clock gone wrong
    make("x.tmp", 60, 100);    // no cache
    SearchIndexCache::Prune(folder, "old.idx", c.files, c.bytes);
    EXPECT_EQ(present(), c.left);
  }
}

}  // namespace
}  // namespace bookloom::reader
