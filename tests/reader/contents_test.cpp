// The contents as the reader hands them to its window a group at a time:
// whatever is sent first, opening every group gives back the whole tree,
// and a page's node is found with the groups that lead to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "book_builder.h"
#include "reader/book.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/search_index.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

using Json = nlohmann::json;

constexpr unsigned kPort = 23457;
constexpr const char* kToken = "00112233445566778899aabbccddeeff";

// A node of a test tree: a page when link is set, a group otherwise.
struct Node {
  std::string caption;
  std::string link;
  std::vector<Node> children;
};

Node Page(std::string caption, std::string link) { return {std::move(caption), std::move(link), {}}; }
Node Group(std::string caption, std::vector<Node> children) { return {std::move(caption), "", std::move(children)}; }

// The node as the window shows it: its level, caption and where it leads.
struct Row {
  int level;
  std::string caption;
  std::string target;  // the page's address, "missing:..." or "external:..."
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.level << " " << row.caption << " " << row.target;
}

void Flatten(const Node& node, int level, std::string& record, std::vector<Row>& rows) {
  const int image = node.link.empty() ? 0 : 4;
  record += std::to_string(level) + "\r\n" + node.caption + "\r\n" + std::to_string(image) + "\r\n" + node.link + "\r\n";
  std::string target;
  if (node.link.rfind("http:", 0) == 0) target = "external:" + node.link;
  else if (node.link.rfind("missing", 0) == 0) target = "missing:" + node.link;
  else if (!node.link.empty()) target = "/book/" + node.link;
  std::replace(target.begin(), target.end(), '\\', '/');
  rows.push_back({level, node.caption, target});
  for (const Node& child : node.children) Flatten(child, level + 1, record, rows);
}

std::string TargetOf(const Json& link) {
  if (link.is_null()) return {};
  if (link.contains("external")) return "external:" + link["url"].get<std::string>();
  if (link.contains("missing")) return "missing:" + link["missing"].get<std::string>();
  return link["url"];
}

struct TreeCase {
  const char* name;
  std::vector<Node> top;
};

std::vector<TreeCase> Cases() {
  std::vector<TreeCase> cases;
  {
    TreeCase wide{"wide", {}};
    for (int i = 0; i < 300; ++i) wide.top.push_back(Page("Page " + std::to_string(i), "p" + std::to_string(i % 7) + ".htm"));
    cases.push_back(std::move(wide));
  }
  {
    // Forty groups nested one in the next, each followed by a page.
    Node deepest = Page("Bottom", "p6.htm");
    for (int i = 39; i >= 0; --i) deepest = Group("Level " + std::to_string(i), {deepest, Page("After " + std::to_string(i), "p" + std::to_string(i % 7) + ".htm")});
    cases.push_back({"deep", {deepest}});
  }
  {
    // Many children under a short chain, between top-level pages.
    std::vector<Node> many;
    for (int i = 0; i < 250; ++i) many.push_back(Page("Leaf " + std::to_string(i), "p" + std::to_string(i % 7) + ".htm"));
    cases.push_back({"wide under deep",
                     {Page("First", "p0.htm"), Group("A", {Group("B", {Group("C", many)})}), Page("Last", "p1.htm")}});
  }
  cases.push_back({"mixed",
                   {Group("Empty group", {}),
                    Group("Part", {Page("One", "p1.htm"), Group("Inner", {Page("Two", "sub\\p2.htm")}),
                                   Page("Gone", "missing.htm"), Page("Web", "http://example.org/")}),
                    Page("Again one", "p1.htm"), Group("Tail", {Group("Deeper", {Page("Three", "p3.htm#part")})})}});
  return cases;
}

class ContentsTest : public ::testing::Test {
 protected:
  // A book of the tree; its pages p0.htm ... p6.htm and sub\p2.htm.
  void Open(const std::vector<Node>& top, std::size_t budget) {
    std::string record;
    rows_.clear();
    for (const Node& node : top) Flatten(node, 0, record, rows_);
    testing::Members pages;
    for (int i = 0; i < 7; ++i) pages.push_back({"p" + std::to_string(i) + ".htm", "<p>page</p>"});
    pages.push_back({"sub\\p2.htm", "<p>sub</p>"});
    const Bytes bytes = testing::BuildBook({{"tree.dat", record}, {"ebookcfg.ini", "[ebook]\r\nTitle=T\r\n"}}, pages);
    app_.reset();
    book_ = std::make_unique<Book>(dir_.Write("book", std::string(bytes.begin(), bytes.end())));
    ReaderAppOptions options{kPort, "entry-secret", kToken};
    options.contents_budget = budget;
    app_ = std::make_unique<ReaderApp>(*book_, state_, index_, options);
    requests_ = 0;
  }

  Json Get(const std::string& target) {
    HttpRequest request;
    request.method = "GET";
    request.target = target;
    request.host = "127.0.0.1:" + std::to_string(kPort);
    request.cookie = "bookloom_" + std::to_string(kPort) + "=" + kToken;
    if (app_->Screen(request)) ADD_FAILURE() << "refused: " << target;
    const HttpReply reply = app_->Handle(request);
    EXPECT_EQ(reply.status, 200u) << target;
    ++requests_;
    return Json::parse(reply.body);
  }

  // Takes the groups of an answer as the window does: the first group of a
  // parent counts, and its parent must have come before it.
  void Take(const Json& answer) {
    for (const Json& group : answer["groups"]) {
      const int parent = group["parent"];
      ASSERT_TRUE(parent < 0 || known_.count(parent)) << "a group before its parent: " << parent;
      if (children_.count(parent)) continue;
      auto& list = children_[parent];
      for (const Json& node : group["nodes"]) {
        list.push_back(node["index"]);
        known_[node["index"]] = node;
      }
    }
  }

  // Opens every group, as a reader clicking through the whole tree would,
  // and gives the rows in tree order.
  std::vector<Row> Walk() {
    children_.clear();
    known_.clear();
    Take(Get("/api/contents"));
    std::vector<Row> rows;
    std::vector<std::pair<int, int>> pending;  // index, level
    for (auto it = children_[-1].rbegin(); it != children_[-1].rend(); ++it) pending.emplace_back(*it, 0);
    while (!pending.empty()) {
      const auto [index, level] = pending.back();
      pending.pop_back();
      const Json& node = known_[index];
      rows.push_back({level, node["caption"], TargetOf(node["link"])});
      if (node["children"].get<int>() == 0) continue;
      if (!children_.count(index)) Take(Get("/api/contents?node=" + std::to_string(index)));
      const auto& list = children_[index];
      EXPECT_EQ(list.size(), node["children"].get<std::size_t>()) << node["caption"];
      for (auto it = list.rbegin(); it != list.rend(); ++it) pending.emplace_back(*it, level + 1);
    }
    return rows;
  }

  bookloom::testing::TempDir dir_;
  ReaderState state_{""};
  SearchIndex index_;
  std::unique_ptr<Book> book_;
  std::unique_ptr<ReaderApp> app_;
  std::vector<Row> rows_;  // the tree as written
  std::map<int, std::vector<int>> children_;
  std::map<int, Json> known_;
  int requests_ = 0;
};

TEST_F(ContentsTest, opening_every_group_gives_the_whole_tree_whatever_came_first) {
  for (const TreeCase& tree : Cases()) {
    for (const std::size_t budget : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{100000}}) {
      SCOPED_TRACE(std::string(tree.name) + ", budget " + std::to_string(budget));
      Open(tree.top, budget);
      EXPECT_EQ(Walk(), rows_);
      EXPECT_EQ(Get("/api/contents")["count"], rows_.size());
      // Within the budget the first answer holds it all.
      if (budget == 100000) {
        EXPECT_EQ(requests_, 2);
      }
    }
  }
  // A small budget sends the top level alone.
  Open(Cases()[2].top, 0);
  const Json first = Get("/api/contents");
  ASSERT_EQ(first["groups"].size(), 1u);
  EXPECT_EQ(first["groups"][0]["parent"], -1);
  EXPECT_EQ(first["groups"][0]["nodes"].size(), 3u);
  EXPECT_EQ(first["groups"][0]["nodes"][1]["children"], 1);
}

TEST_F(ContentsTest, a_page_is_found_with_the_groups_that_lead_to_it) {
  for (const TreeCase& tree : Cases()) {
    SCOPED_TRACE(tree.name);
    Open(tree.top, 0);
    const std::vector<ContentsEntry>& entries = book_->Contents();
    std::vector<std::size_t> page_nodes;
    std::map<std::string, std::size_t> first_of;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].target.rfind("/book/", 0) != 0) continue;
      page_nodes.push_back(i);
      first_of.emplace(LinkPage(entries[i].link), i);
    }
    for (const auto& [page, index] : first_of) {
      children_.clear();
      known_.clear();
      const Json answer = Get("/api/contents?page=" + page);
      ASSERT_EQ(answer["node"], index) << page;
      EXPECT_EQ(answer["caption"], rows_[index].caption);
      Take(answer);
      // The groups are the top level and the children of each ancestor,
      // from the top down: the node is in the last.
      ASSERT_FALSE(HasFailure());
      std::vector<int> parents;
      for (int p = entries[index].parent; p >= 0; p = entries[static_cast<std::size_t>(p)].parent) parents.push_back(p);
      parents.push_back(-1);
      std::reverse(parents.begin(), parents.end());
      ASSERT_EQ(answer["groups"].size(), parents.size());
      for (std::size_t k = 0; k < parents.size(); ++k) EXPECT_EQ(answer["groups"][k]["parent"], parents[k]);
      const auto& last = children_[parents.back()];
      EXPECT_NE(std::find(last.begin(), last.end(), static_cast<int>(index)), last.end());
      // Neighbours: the page nodes before and after the page's first node.
      const auto at = static_cast<std::size_t>(std::find(page_nodes.begin(), page_nodes.end(), index) - page_nodes.begin());
      const Json next = Get("/api/contents?page=" + page + "&step=1");
      const Json back = Get("/api/contents?page=" + page + "&step=-1");
      if (at + 1 < page_nodes.size()) EXPECT_EQ(next["node"], page_nodes[at + 1]);
      else EXPECT_TRUE(next["node"].is_null());
      if (at > 0) EXPECT_EQ(back["node"], page_nodes[at - 1]);
      else EXPECT_TRUE(back["node"].is_null());
    }
    EXPECT_TRUE(Get("/api/contents?page=nowhere.htm")["node"].is_null());
    // From a page without a node, either step leads to the first page node.
    EXPECT_EQ(Get("/api/contents?page=nowhere.htm&step=-1")["node"], page_nodes.front());
  }
}

TEST_F(ContentsTest, a_group_gives_its_pages_once_each_and_bad_indices_are_refused) {
  Open(Cases()[3].top, 0);
  // "Part" (index 1): One, Inner, Two, Gone, Web.
  const Json links = Get("/api/contents?pages=1")["links"];
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]["page"], "p1.htm");
  EXPECT_EQ(links[1]["page"], "sub\\p2.htm");
  EXPECT_EQ(Get("/api/contents?pages=0")["links"].size(), 0u);
  for (const char* target : {"/api/contents?node=-1", "/api/contents?node=99", "/api/contents?node=x",
                             "/api/contents?pages=12"}) {
    HttpRequest request;
    request.method = "GET";
    request.target = target;
    request.host = "127.0.0.1:" + std::to_string(kPort);
    request.cookie = "bookloom_" + std::to_string(kPort) + "=" + kToken;
    EXPECT_EQ(app_->Handle(request).status, 404u) << target;
  }
}

}  // namespace
}  // namespace bookloom::reader
