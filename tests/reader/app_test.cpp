// The reader's answers to requests, without a socket.
#include "reader/reader_app.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "book_builder.h"
#include "reader/book.h"
#include "reader/reader_state.h"
#include "reader/search_index.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

constexpr unsigned kPort = 23456;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";  // the session
constexpr const char* kEntry = "fedcba9876543210fedcba9876543210";  // the first address

std::string Header(const HttpReply& reply, const std::string& name) {
  for (const auto& [key, value] : reply.headers)
    if (key == name) return value;
  return {};
}

class ReaderAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes bytes = testing::BuildBook(
        {{"tree.dat", testing::kTree},
         {"ebookcfg.ini", "[ebook]\r\nTitle=Book\r\ndefault=intro.htm\r\nUseAbout=1\r\nAboutURL=a.htm\r\n"},
         {"back.bmp", "BM..."}},
        {{"intro.htm", "<meta charset=gbk><p>" + std::string(2000, 'w') + "</p>"},
         {"Part\\Chapter.htm", "<p>caf\xC3\xA9</p>"},
         {"pic.jpg", "\xFF\xD8\xFF"},
         {"BookAbout\\a.htm", "<a href=CLOSE>x</a>"}});
    path_ = dir_.Write("book", std::string(bytes.begin(), bytes.end()));
    book_ = std::make_unique<Book>(path_);
    state_ = std::make_unique<ReaderState>(dir_.Path() + "state/state.json");
    app_ = std::make_unique<ReaderApp>(*book_, *state_, index_, ReaderAppOptions{kPort, kEntry, kToken});
    app_->on_exit = [this] { exit_asked_ = true; };
  }

  HttpRequest Request(std::string target, std::string method = "GET") {
    HttpRequest request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.host = "127.0.0.1:" + std::to_string(kPort);
    request.cookie = "other=1; bookloom_" + std::to_string(kPort) + "=" + kToken;
    return request;
  }

  // Screen, then Handle when the request passes.
  HttpReply Serve(const HttpRequest& request) {
    if (auto refused = app_->Screen(request)) return *refused;
    return app_->Handle(request);
  }

  bookloom::testing::TempDir dir_;
  std::string path_;
  std::unique_ptr<Book> book_;
  std::unique_ptr<ReaderState> state_;
  SearchIndex index_;
  std::unique_ptr<ReaderApp> app_;
  bool exit_asked_ = false;
};

TEST_F(ReaderAppTest, the_entry_address_opens_the_book_once_and_nothing_else_passes_without_the_cookie) {
  int entries_used = 0;
  app_->on_entry_used = [&entries_used] { ++entries_used; };
  HttpRequest entry = Request(std::string("/?t=") + kEntry);
  entry.cookie.clear();
  const HttpReply reply = Serve(entry);
  EXPECT_EQ(reply.status, 200u);
  // The cookie is another secret than the address's.
  EXPECT_EQ(Header(reply, "Set-Cookie"),
            std::string("bookloom_23456=") + kToken + "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_NE(std::string(reply.body).find("location.replace('/')"), std::string::npos);
  EXPECT_EQ(app_->EntryUrl(), std::string("http://127.0.0.1:23456/?t=") + kEntry);
  EXPECT_EQ(entries_used, 1);

  // Used once, the address is worth nothing; a window with the cookie is
  // sent on to the book.
  EXPECT_EQ(Serve(entry).status, 403u);
  HttpRequest again = Request(std::string("/?t=") + kEntry);
  EXPECT_EQ(Serve(again).status, 303u);
  EXPECT_EQ(Header(Serve(again), "Location"), "/");
  EXPECT_EQ(entries_used, 1);

  for (const char* target : {"/", "/book/intro.htm", "/api/book", "/favicon.ico", "/?t=wrong"}) {
    HttpRequest request = Request(target);
    request.cookie = "bookloom_23456=ffffffffffffffffffffffffffffffff";
    EXPECT_EQ(Serve(request).status, 403u) << target;
    request.cookie = "bookloom_23456=" + std::string(kEntry);  // the address's secret is no cookie
    EXPECT_EQ(Serve(request).status, 403u) << target;
    request.cookie = "bookloom_23457=" + std::string(kToken);  // another book's cookie
    EXPECT_EQ(Serve(request).status, 403u) << target;
  }
  EXPECT_EQ(Serve(Request("/")).status, 200u);
}

TEST_F(ReaderAppTest, screens_host_method_and_body_before_reading_the_body) {
  HttpRequest foreign = Request("/book/intro.htm");
  foreign.host = "attacker.example:23456";
  const auto refused = app_->Screen(foreign);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403u);
  EXPECT_TRUE(refused->close);

  HttpRequest with_body = Request("/book/intro.htm");
  with_body.content_length = 10;
  EXPECT_EQ(app_->Screen(with_body)->status, 400u);

  HttpRequest post = Request("/api/bookmarks", "POST");
  EXPECT_EQ(app_->Screen(post)->status, 403u);  // no Origin
  post.origin = "http://localhost:23456";
  post.content_length = ReaderApp::kMaxPostBody + 1;
  EXPECT_EQ(app_->Screen(post)->status, 413u);
  post.content_length.reset();
  post.chunked = true;
  EXPECT_EQ(app_->Screen(post)->status, 411u);
  post.chunked = false;
  post.content_length = 10;
  EXPECT_FALSE(app_->Screen(post).has_value());
  EXPECT_EQ(app_->Screen(Request("/book/intro.htm", "POST"))->status, 405u);
  EXPECT_EQ(app_->Screen(Request("/book/intro.htm", "DELETE"))->status, 405u);
  EXPECT_EQ(app_->Screen(Request("http://127.0.0.1:23456/"))->status, 400u);
}

TEST_F(ReaderAppTest, serves_members_with_types_ranges_and_stored_deflate) {
  HttpReply page = Serve(Request("/book/INTRO.HTM"));
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(Header(page, "Content-Type"), "text/html; charset=gbk");
  EXPECT_EQ(page.body.size(), 2025u);
  EXPECT_EQ(Header(page, "Accept-Ranges"), "bytes");
  EXPECT_EQ(Header(Serve(Request("/book/part/chapter.htm")), "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(Header(Serve(Request("/book/pic.jpg")), "Content-Type"), "image/jpeg");

  HttpRequest deflate = Request("/book/intro.htm");
  deflate.accept_encoding = "gzip, deflate";
  const HttpReply stored = Serve(deflate);
  EXPECT_EQ(Header(stored, "Content-Encoding"), "deflate");
  std::string inflated(2025, '\0');
  uLongf size = static_cast<uLongf>(inflated.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                       reinterpret_cast<const Bytef*>(stored.body.data()), static_cast<uLong>(stored.body.size())), Z_OK);
  EXPECT_EQ(std::string_view(inflated.data(), size), page.body);

  HttpRequest range = deflate;
  range.range = "bytes=18-20";
  const HttpReply partial = Serve(range);
  EXPECT_EQ(partial.status, 206u);
  EXPECT_EQ(partial.body, "<p>");
  EXPECT_EQ(Header(partial, "Content-Range"), "bytes 18-20/2025");
  EXPECT_EQ(Header(partial, "Content-Encoding"), "");
  range.if_range = "\"old\"";  // another version: the whole member
  EXPECT_EQ(Serve(range).status, 200u);
  range.if_range.clear();
  range.range = "bytes=5000-";
  EXPECT_EQ(Serve(range).status, 416u);

  HttpRequest again = Request("/book/intro.htm");
  again.if_none_match = Header(page, "ETag");
  EXPECT_EQ(Serve(again).status, 304u);

  EXPECT_EQ(Serve(Request("/book/nothing.htm")).status, 404u);
  EXPECT_EQ(Serve(Request("/book/%2e%2e/x")).status, 400u);
  EXPECT_EQ(Serve(Request("/res/back.bmp")).body, "BM...");
  EXPECT_EQ(Serve(Request("/res/ebookcfg.ini")).status, 200u);
  EXPECT_EQ(Serve(Request("/ui/reader.js")).status, 200u);
  EXPECT_EQ(Serve(Request("/ui/../index.html")).status, 400u);
  EXPECT_EQ(Serve(Request("/ui/missing.js")).status, 404u);
  // A link to the about folder's CLOSE is answered by a page that closes it.
  const HttpReply close = Serve(Request("/book/BookAbout/close"));
  EXPECT_EQ(close.status, 200u);
  EXPECT_NE(close.body.find("close-about"), std::string_view::npos);
}

TEST_F(ReaderAppTest, describes_the_book_and_keeps_bookmarks) {
  const nlohmann::json book = nlohmann::json::parse(Serve(Request("/api/book")).body);
  EXPECT_EQ(book["title"], "Book");
  EXPECT_EQ(book["start"]["url"], "/book/intro.htm");
  // The contents come apart (contents_test.cpp), the whole tree within the
  // default budget.
  EXPECT_FALSE(book.contains("contents"));
  const nlohmann::json contents = nlohmann::json::parse(Serve(Request("/api/contents")).body);
  EXPECT_EQ(contents["count"], 3);
  ASSERT_EQ(contents["groups"].size(), 2u);
  EXPECT_EQ(contents["groups"][1]["parent"], 1);
  EXPECT_EQ(contents["groups"][1]["nodes"][0]["link"]["url"], "/book/Part/Chapter.htm");
  EXPECT_EQ(book["commands"].size(), 16u);
  EXPECT_EQ(book["commands"][0]["icon"], "/res/back.bmp");
  EXPECT_TRUE(book["commands"][1]["icon"].is_null());
  EXPECT_EQ(book["about"]["kind"], "html");
  EXPECT_EQ(book["about"]["start"]["url"], "/book/BookAbout/a.htm");
  EXPECT_TRUE(book["skin"].is_null());
  EXPECT_EQ(book["texts"]["Find"], "Find");

  HttpRequest add = Request("/api/bookmarks", "POST");
  add.origin = "http://127.0.0.1:23456";
  add.body = R"({"op":"add","page":"intro.htm#top","title":"Intro"})";
  EXPECT_EQ(nlohmann::json::parse(Serve(add).body)["bookmarks"][0]["page"], "intro.htm#top");
  add.body = R"({"op":"fly","page":"x"})";
  EXPECT_EQ(Serve(add).status, 400u);
  add.body = "not json";
  EXPECT_EQ(Serve(add).status, 400u);
  // Renaming and moving: a title and an index are needed.
  add.body = R"({"op":"add","page":"b.htm","title":"B"})";
  Serve(add);
  add.body = R"({"op":"rename","page":"b.htm","title":"Bee"})";
  EXPECT_EQ(Serve(add).status, 200u);
  add.body = R"({"op":"move","page":"b.htm","index":0})";
  const nlohmann::json moved = nlohmann::json::parse(Serve(add).body);
  EXPECT_EQ(moved["bookmarks"][0], (nlohmann::json{{"page", "b.htm"}, {"title", "Bee"}}));
  for (const char* bad : {R"({"op":"rename","page":"b.htm"})", R"({"op":"move","page":"b.htm","index":-1})",
                          R"({"op":"move","page":"b.htm"})"}) {
    add.body = bad;
    EXPECT_EQ(Serve(add).status, 400u) << bad;
  }
  add.body = R"({"op":"remove","page":"b.htm"})";
  Serve(add);
  // The view's numbers: known keys only, integers only.
  HttpRequest view = Request("/api/state", "POST");
  view.origin = add.origin;
  view.body = R"({"view":{"contentsWidth":312,"lastScroll":"far","other":5}})";
  EXPECT_EQ(nlohmann::json::parse(Serve(view).body)["view"], (nlohmann::json{{"contentsWidth", 312}}));

  // Written to disk at once: a new state over the same file has it.
  ReaderState reread(dir_.Path() + "state/state.json");
  ASSERT_EQ(reread.Bookmarks().size(), 1u);
  EXPECT_EQ(reread.Bookmarks()[0].title, "Intro");

  HttpRequest exit = Request("/api/exit", "POST");
  exit.origin = "http://127.0.0.1:23456";
  EXPECT_EQ(Serve(exit).status, 200u);
  EXPECT_TRUE(exit_asked_);
}

TEST(ReaderApp, finds_members_at_the_addresses_a_web_server_takes) {
  bookloom::testing::TempDir dir;
  const Bytes bytes = testing::BuildBook(
      {}, {{"images\\left.png", "PNG"}, {"caf\xC3\xA9.htm", "composed"}, {"Re\xCC\x81sume\xCC\x81.htm", "decomposed"},
           {"\xE6\x97\xA5\xE6\x9C\xAC\\\xE3\x81\x8C.htm", "kana"}});
  Book book(dir.Write("book", std::string(bytes.begin(), bytes.end())));
  ReaderState state("");
  SearchIndex index;
  ReaderApp app(book, state, index, ReaderAppOptions{kPort, kEntry, kToken});
  struct Case {
    const char* target;
    unsigned status;
    const char* body;
  };
  const Case cases[] = {
      {"/book/images//left.png", 200, "PNG"},
      {"/book/./images/./left.png", 200, "PNG"},
      {"/book/images%2F%2Fleft.png", 200, "PNG"},
      {"/book/cafe%CC%81.htm", 200, "composed"},             // asked decomposed, stored composed
      {"/book/caf%C3%A9.htm", 200, "composed"},
      {"/book/R%C3%A9sum%C3%A9.htm", 200, "decomposed"},     // asked composed, stored decomposed
      {"/book/R%C3%89SUM%C3%89.HTM", 200, "decomposed"},     // and in capitals
      {"/book/%E6%97%A5%E6%9C%AC/%E3%81%8B%E3%82%99.htm", 200, "kana"},
      {"/book/images/../images/left.png", 400, nullptr},     // traversal stays refused
      {"/book/images/%2e%2e/left.png", 400, nullptr},
      {"/book/images/", 400, nullptr},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    request.method = "GET";
    request.target = c.target;
    request.host = "127.0.0.1:" + std::to_string(kPort);
    request.cookie = "bookloom_" + std::to_string(kPort) + "=" + kToken;
    HttpReply reply = app.Screen(request).value_or(HttpReply{});
    if (reply.status == 200) reply = app.Handle(request);
    EXPECT_EQ(reply.status, c.status) << c.target;
    if (c.body != nullptr) {
      EXPECT_EQ(reply.body, c.body) << c.target;
    }
  }
}

TEST_F(ReaderAppTest, a_page_not_in_the_book_shows_in_the_frame_and_a_page_alone_opens_in_the_reader) {
  HttpRequest missing = Request("/book/part/gone%20away.htm");
  missing.fetch_dest = "iframe";
  const HttpReply page = Serve(missing);
  EXPECT_EQ(page.status, 404u);
  EXPECT_EQ(Header(page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<code id=\"bookloom-address\">part/gone away.htm</code>"), std::string_view::npos);
  EXPECT_NE(page.body.find("id=\"bookloom-back\""), std::string_view::npos);
  // A name that would be markup is shown as text.
  missing.target = "/book/%3Cb%3Ex.htm";
  EXPECT_NE(Serve(missing).body.find("&lt;b&gt;x.htm"), std::string_view::npos);
  // A picture or a script that is not there is a plain 404.
  HttpRequest picture = Request("/book/gone.png");
  picture.fetch_dest = "image";
  EXPECT_EQ(Header(Serve(picture), "Content-Type"), "text/plain; charset=utf-8");

  // A page of the book opened as a window of its own: the reader opens around it.
  HttpRequest alone = Request("/book/Part/Chapter.htm?x=1&y=%C3%A9");
  alone.fetch_dest = "document";
  const HttpReply moved = Serve(alone);
  EXPECT_EQ(moved.status, 303u);
  EXPECT_EQ(Header(moved, "Location"), "/?page=/book/Part/Chapter.htm%3Fx%3D1%26y%3D%25C3%25A9");
  alone.fetch_dest = "iframe";
  EXPECT_EQ(Serve(alone).status, 200u);
}

TEST_F(ReaderAppTest, opens_outside_addresses_only_when_asked_by_the_reader_and_not_in_a_flood) {
  std::vector<std::string> opened;
  app_->open_address = [&](const std::string& address) {
    opened.push_back(address);
    return true;
  };
  auto open = [&](const std::string& body, const std::string& origin = "http://127.0.0.1:23456") {
    HttpRequest request = Request("/api/open", "POST");
    request.origin = origin;
    request.body = body;
    request.content_length = body.size();
    return Serve(request).status;
  };
  EXPECT_EQ(open(R"({"url":"https://www.debian.org/"})"), 200u);
  EXPECT_EQ(open(R"({"url":"file:///etc/passwd"})"), 400u);
  EXPECT_EQ(open(R"({"url":"https://example.com/"})", "http://evil.example"), 403u);
  HttpRequest stranger = Request("/api/open", "POST");
  stranger.cookie.clear();
  stranger.origin = "http://127.0.0.1:23456";
  EXPECT_EQ(Serve(stranger).status, 403u);
  EXPECT_EQ(open(R"({"url":"mailto:a@example.com"})"), 429u);  // too soon after the last
  std::this_thread::sleep_for(ReaderApp::kOpenInterval);
  EXPECT_EQ(open(R"({"url":"mailto:a@example.com"})"), 200u);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.debian.org/", "mailto:a@example.com"}));
}

TEST(ReaderApp, answers_an_open_range_of_a_large_member_piece_by_piece) {
  bookloom::testing::TempDir dir;
  const std::string big((ReaderApp::kMaxRangeReply * 3) / 2, 'v');
  const Bytes bytes = testing::BuildBook({}, {{"film.mp4", big}}, "", TFileCompressionLevel::fcNone);
  Book book(dir.Write("book", std::string(bytes.begin(), bytes.end())));
  ReaderState state("");
  SearchIndex index;
  ReaderApp app(book, state, index, ReaderAppOptions{kPort, kEntry, kToken});
  HttpRequest request;
  request.method = "GET";
  request.target = "/book/film.mp4";
  request.host = "localhost:" + std::to_string(kPort);
  request.cookie = "bookloom_" + std::to_string(kPort) + "=" + kToken;
  request.range = "bytes=0-";
  const HttpReply first = app.Handle(request);
  EXPECT_EQ(first.status, 206u);
  EXPECT_EQ(first.body.size(), ReaderApp::kMaxRangeReply);
  EXPECT_EQ(Header(first, "Content-Range"),
            "bytes 0-" + std::to_string(ReaderApp::kMaxRangeReply - 1) + "/" + std::to_string(big.size()));
  EXPECT_EQ(Header(first, "Content-Type"), "video/mp4");
  request.range = "bytes=" + std::to_string(ReaderApp::kMaxRangeReply) + "-";
  EXPECT_EQ(app.Handle(request).body.size(), big.size() - ReaderApp::kMaxRangeReply);
}

TEST(ReaderState, starts_afresh_from_a_damaged_file_and_replaces_bookmarks_of_the_same_page) {
  bookloom::testing::TempDir dir;
  const std::string file = dir.Write("state.json", "{ not json");
  ReaderState state(file);
  EXPECT_TRUE(state.Bookmarks().empty());
  EXPECT_TRUE(state.AddBookmark({"a.htm", "A"}));
  EXPECT_TRUE(state.AddBookmark({"a.htm", "A again"}));
  EXPECT_TRUE(state.AddBookmark({"b.htm", "B"}));
  EXPECT_TRUE(state.RemoveBookmark("b.htm"));
  EXPECT_FALSE(state.RemoveBookmark("b.htm"));
  state.SetLastPage("a.htm");
  ReaderState reread(file);
  ASSERT_EQ(reread.Bookmarks().size(), 1u);
  EXPECT_EQ(reread.Bookmarks()[0].title, "A again");
  EXPECT_EQ(reread.LastPage(), "a.htm");
}

TEST(ReaderState, a_change_that_cannot_be_written_is_reported_and_kept_until_it_can) {
  namespace fs = std::filesystem;
  bookloom::testing::TempDir dir;
  // The state's folder cannot be made while a file stands in its place.
  const std::string blocker = dir.Write("state", "a file, not a folder");
  const std::string file = dir.Path() + "state/state.json";
  ReaderState state(file);
  EXPECT_TRUE(state.AddBookmark({"a.htm", "A"}));
  state.SetLastPage("a.htm");
  EXPECT_FALSE(state.SaveError().empty());
  EXPECT_TRUE(state.ToJson().contains("unsaved"));
  // Later changes build on the unsaved ones rather than on the empty file.
  EXPECT_TRUE(state.AddBookmark({"b.htm", "B"}));
  ASSERT_EQ(state.Bookmarks().size(), 2u);
  EXPECT_EQ(state.LastPage(), "a.htm");

  // Once the folder can be made, the next change writes every one of them.
  fs::remove(blocker);
  state.SetFontStep(2);
  EXPECT_EQ(state.SaveError(), "");
  EXPECT_FALSE(state.ToJson().contains("unsaved"));
  ReaderState reread(file);
  ASSERT_EQ(reread.Bookmarks().size(), 2u);
  EXPECT_EQ(reread.Bookmarks()[0].page, "a.htm");
  EXPECT_EQ(reread.Bookmarks()[1].page, "b.htm");
  EXPECT_EQ(reread.LastPage(), "a.htm");
  EXPECT_EQ(reread.FontStep(), 2);
}

TEST(ReaderState, renames_and_reorders_bookmarks_and_keeps_view_values_across_a_restart) {
  bookloom::testing::TempDir dir;
  const std::string file = dir.Path() + "state.json";
  {
    ReaderState state(file);
    for (const char* page : {"a.htm", "b.htm", "c.htm"}) state.AddBookmark({page, page});
    EXPECT_TRUE(state.RenameBookmark("b.htm", "Bee"));
    EXPECT_FALSE(state.RenameBookmark("z.htm", "none"));
    EXPECT_TRUE(state.MoveBookmark("c.htm", 0));
    EXPECT_TRUE(state.MoveBookmark("a.htm", 99));  // past the end: last
    EXPECT_FALSE(state.MoveBookmark("z.htm", 0));
    EXPECT_TRUE(state.SetViewValue("contentsWidth", 311));
    EXPECT_TRUE(state.SetViewValue("lastScroll", 1200));
    EXPECT_FALSE(state.SetViewValue("anything", 1));
  }
  ReaderState reread(file);
  std::vector<std::string> order;
  for (const Bookmark& b : reread.Bookmarks()) order.push_back(b.page + "=" + b.title);
  EXPECT_EQ(order, (std::vector<std::string>{"c.htm=c.htm", "b.htm=Bee", "a.htm=a.htm"}));
  const nlohmann::json json = reread.ToJson();
  EXPECT_EQ(json["view"], (nlohmann::json{{"contentsWidth", 311}, {"lastScroll", 1200}}));
}

TEST(ReaderState, keeps_the_sound_entries_of_a_file_with_entries_of_the_wrong_kind) {
  struct Case {
    const char* json;
    std::size_t bookmarks;
    const char* first_title;
    int font_step;
  };
  const Case cases[] = {
      {R"({"bookmarks":[{"page":"a.htm","title":7},{"page":"b.htm","title":"B"}],"fontStep":2})", 2, "", 2},
      {R"({"bookmarks":[{"page":"a.htm","title":null},"x",{"page":5}],"fontStep":99999999})", 1, "", 10},
      {R"({"bookmarks":{"page":"a.htm"},"fontStep":-4000000000,"lastPage":["a"]})", 0, nullptr, -10},
      {R"([1,2,3])", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    bookloom::testing::TempDir dir;
    ReaderState state(dir.Write("state.json", c.json));
    ASSERT_EQ(state.Bookmarks().size(), c.bookmarks);
    if (c.first_title != nullptr) {
      EXPECT_EQ(state.Bookmarks()[0].title, c.first_title);
    }
    EXPECT_EQ(state.FontStep(), c.font_step);
    EXPECT_EQ(state.LastPage(), "");
  }
}

TEST(ReaderState, two_copies_of_a_book_at_once_lose_none_of_each_others_changes) {
  bookloom::testing::TempDir dir;
  const std::string file = dir.Path() + "book/state.json";
  ReaderState first(file);
  ReaderState second(file);  // read before the first one saved anything
  EXPECT_TRUE(first.AddBookmark({"a.htm", "A"}));
  EXPECT_TRUE(second.AddBookmark({"b.htm", "B"}));
  second.SetFontStep(3);
  first.SetLastPage("a.htm");
  EXPECT_TRUE(first.RemoveBookmark("b.htm"));  // made by the other copy
  EXPECT_TRUE(second.AddBookmark({"c.htm", "C"}));

  // Both at once, each from its own thread.
  constexpr int kEach = 25;
  std::thread other([&] {
    for (int i = 0; i < kEach; ++i) second.AddBookmark({"second" + std::to_string(i) + ".htm", ""});
  });
  for (int i = 0; i < kEach; ++i) first.AddBookmark({"first" + std::to_string(i) + ".htm", ""});
  other.join();

  ReaderState reread(file);
  std::vector<std::string> pages;
  for (const Bookmark& bookmark : reread.Bookmarks()) pages.push_back(bookmark.page);
  ASSERT_EQ(pages.size(), 2u + 2 * kEach);
  EXPECT_EQ(pages[0], "a.htm");
  EXPECT_EQ(pages[1], "c.htm");
  for (int i = 0; i < kEach; ++i) {
    EXPECT_NE(std::find(pages.begin(), pages.end(), "first" + std::to_string(i) + ".htm"), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), "second" + std::to_string(i) + ".htm"), pages.end());
  }
  EXPECT_EQ(reread.LastPage(), "a.htm");
  EXPECT_EQ(reread.FontStep(), 3);
  // A copy shows what it merged with at its last change.
  first.SetLastPage("c.htm");
  EXPECT_EQ(first.Bookmarks().size(), pages.size());
}

TEST(ReaderDataFolder, follows_xdg_data_home_then_home) {
  const char* saved_xdg = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string xdg = saved_xdg ? saved_xdg : "";
  const std::string home = saved_home ? saved_home : "";
  setenv("XDG_DATA_HOME", "/data/", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ReaderDataFolder(), "/data/bookloom-reader");
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(ReaderDataFolder(), "/home/u/.local/share/bookloom-reader");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(ReaderDataFolder(), "");
  if (saved_xdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  if (saved_home) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace bookloom::reader
