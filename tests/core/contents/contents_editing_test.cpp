#include "core/contents/contents_editing.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tree_test_util.h"

namespace bookloom {
namespace {

using testing::Find;
using testing::Shape;

// Builds a tree from a shape text such as "A(B C(D)) E"; every node gets
// image 4.
void Build(ContentsTree& tree, std::string_view shape) {
  ContentsNode* parent = nullptr;
  ContentsNode* last = nullptr;
  std::string caption;
  const auto flush = [&] {
    if (caption.empty()) return;
    last = tree.Add(parent, AttachMode::kAddChild, caption);
    last->SetImage(4);
    caption.clear();
  };
  for (const char c : shape) {
    if (c == '(') {
      flush();
      parent = last;
    } else if (c == ')') {
      flush();
      last = parent;
      parent = parent->Parent();
    } else if (c == ' ') {
      flush();
    } else {
      caption += c;
    }
  }
  flush();
}

class EditingTest : public ::testing::Test {
 protected:
  ContentsNode* N(const std::string& caption) const { return Find(tree_, caption); }
  ContentsTree tree_;
};

TEST_F(EditingTest, UpMovesBeforePreviousAndCollapses) {
  Build(tree_, "A B(C(D)) E");
  N("B")->SetImage(0);
  N("C")->SetImage(2);
  N("B")->Expand(true);
  ASSERT_EQ(N("B")->ImageIndex(), 1);
  EXPECT_TRUE(NodeUp(tree_, N("B")));
  EXPECT_EQ(Shape(tree_), "B(C(D)) A E");
  EXPECT_FALSE(N("B")->Expanded());
  EXPECT_FALSE(N("C")->Expanded());
  EXPECT_EQ(N("B")->ImageIndex(), 0);
  EXPECT_EQ(N("C")->ImageIndex(), 2);

  EXPECT_FALSE(NodeUp(tree_, N("B")));
  EXPECT_FALSE(NodeUp(tree_, N("C")));
  EXPECT_FALSE(NodeUp(tree_, nullptr));
  EXPECT_EQ(Shape(tree_), "B(C(D)) A E");
}

TEST_F(EditingTest, DownMovesNextSiblingAndKeepsNodeAndSelection) {
  Build(tree_, "A(X) B E");
  N("A")->SetImage(0);
  N("A")->Expand();
  tree_.Select(N("A"));
  EXPECT_TRUE(NodeDown(tree_, N("A")));
  EXPECT_EQ(Shape(tree_), "B A(X) E");
  EXPECT_TRUE(N("A")->Expanded());
  EXPECT_EQ(N("A")->ImageIndex(), 1);
  EXPECT_EQ(tree_.Focused(), N("A"));
  EXPECT_TRUE(NodeDown(tree_, N("A")));
  EXPECT_EQ(Shape(tree_), "B E A(X)");
  EXPECT_FALSE(NodeDown(tree_, N("A")));
  EXPECT_EQ(tree_.Selection(), std::vector<ContentsNode*>{N("A")});
}

TEST_F(EditingTest, LeftOutdentsAndTurnsEmptiedGroupIntoPage) {
  struct Case {
    int parent_image;
    bool sibling;  // the parent keeps another child
    int expected;
  };
  for (const Case& c : {Case{0, false, 4}, Case{1, false, 4}, Case{3, false, 4}, Case{2, true, 2}, Case{5, false, 5},
                        Case{7, false, 7}}) {
    tree_.Clear();
    Build(tree_, c.sibling ? "P(N O) Q" : "P(N) Q");
    N("P")->SetImage(c.parent_image);
    EXPECT_TRUE(NodeLeft(tree_, N("N")));
    EXPECT_EQ(Shape(tree_), c.sibling ? "N P(O) Q" : "N P Q");
    EXPECT_EQ(N("P")->ImageIndex(), c.expected) << c.parent_image;
    EXPECT_EQ(N("P")->SelectedImageIndex(), c.expected);
  }
  EXPECT_FALSE(NodeLeft(tree_, N("N")));
}

TEST_F(EditingTest, RightIndentsAsFirstChild) {
  Build(tree_, "S(K) N");
  EXPECT_TRUE(NodeRight(tree_, N("N")));
  EXPECT_EQ(Shape(tree_), "S(N K)");
  // A page turned into a group; the move shows it expanded, with the open
  // picture an expanding click gives.
  EXPECT_EQ(N("S")->ImageIndex(), 1);
  EXPECT_TRUE(N("S")->Expanded());

  tree_.Clear();
  Build(tree_, "G M");
  N("G")->SetImage(3);
  EXPECT_TRUE(NodeRight(tree_, N("M")));
  EXPECT_EQ(Shape(tree_), "G(M)");
  EXPECT_EQ(N("G")->ImageIndex(), 3);
  EXPECT_FALSE(NodeRight(tree_, N("M")));
  EXPECT_FALSE(NodeRight(tree_, N("G")));
}

TEST_F(EditingTest, DeleteQuestionAndDeleteSelected) {
  Build(tree_, "A(B(C) D E) F");
  EXPECT_EQ(DeleteQuestion(tree_), "");
  tree_.Select(N("B"));
  EXPECT_EQ(DeleteQuestion(tree_), "Delete selected node?");
  tree_.ToggleSelect(N("D"));
  tree_.ToggleSelect(N("E"));
  EXPECT_EQ(DeleteQuestion(tree_), "Delete 3 nodes?");
  EXPECT_EQ(DeleteQuestion(tree_, "%d Knoten l\xC3\xB6schen?", "Knoten l\xC3\xB6schen?"),
            "3 Knoten l\xC3\xB6schen?");
  // Answering No is the caller's: nothing has changed so far.
  EXPECT_EQ(Shape(tree_), "A(B(C) D E) F");

  N("A")->SetImage(1);
  DeleteSelected(tree_);
  EXPECT_EQ(Shape(tree_), "A F");
  EXPECT_EQ(tree_.Count(), 2u);
  EXPECT_EQ(N("A")->ImageIndex(), 1);
  EXPECT_EQ(tree_.SelectionCount(), 0u);
  DeleteSelected(tree_);
  EXPECT_EQ(Shape(tree_), "A F");
}

TEST_F(EditingTest, DropMenuChoices) {
  struct Case {
    int tag;
    const char* shape;
  };
  for (const Case& c : {Case{kDropCancel, "N(K) T(U)"}, Case{kDropCopyLastChild, "N(K) T(U N)"},
                        Case{kDropCopyFirstChild, "N(K) T(N U)"}, Case{kDropCopySibling, "N(K) N T(U)"},
                        Case{kDropMoveLastChild, "T(U N(K))"}, Case{kDropMoveFirstChild, "T(N(K) U)"},
                        Case{kDropMoveSibling, "N(K) T(U)"}, Case{7, "N(K) T(U)"}, Case{-1, "N(K) T(U)"}}) {
    tree_.Clear();
    Build(tree_, "N(K) T(U)");
    ContentsNode* n = N("N");
    n->SetLink("part\\n.htm");
    n->SetImage(6);
    EXPECT_EQ(ApplyDropChoice(tree_, n, N("T"), c.tag), c.tag >= 1 && c.tag <= 6) << c.tag;
    EXPECT_EQ(Shape(tree_), c.shape) << c.tag;
    if (c.tag >= 1 && c.tag <= 3) {
      // The copy: caption, link and image, without children.
      std::vector<ContentsNode*> copies;
      for (ContentsNode* node : tree_.InTreeOrder())
        if (node->Caption() == "N" && node != n) copies.push_back(node);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(copies[0]->Link(), "part\\n.htm");
      EXPECT_EQ(copies[0]->ImageIndex(), 6);
      EXPECT_FALSE(copies[0]->HasChildren());
    }
    if (c.tag == kDropMoveLastChild || c.tag == kDropMoveFirstChild) {
      EXPECT_TRUE(N("T")->Expanded()) << c.tag;
    }
    EXPECT_EQ(N("T")->ImageIndex(), 4);
  }
}

TEST_F(EditingTest, TreeDropRefusedOntoOwnSubtree) {
  Build(tree_, "N(K(L)) T");
  EXPECT_TRUE(AcceptsTreeDrop(N("N"), N("T")));
  EXPECT_TRUE(AcceptsTreeDrop(N("K"), N("N")));
  EXPECT_FALSE(AcceptsTreeDrop(N("N"), N("N")));
  EXPECT_FALSE(AcceptsTreeDrop(N("N"), N("L")));
  EXPECT_FALSE(AcceptsTreeDrop(N("N"), nullptr));
  EXPECT_FALSE(ApplyDropChoice(tree_, N("N"), N("L"), kDropMoveLastChild));
  EXPECT_EQ(Shape(tree_), "N(K(L)) T");
}

TEST_F(EditingTest, ImagePickerMatchesGroupStateAndCanIncludeSubNodes) {
  Build(tree_, "G(P H(Q)) X");
  // Collapsed group: an open picture becomes its closed partner.
  ApplyImage(*N("G"), 3, false);
  EXPECT_EQ(N("G")->ImageIndex(), 2);
  EXPECT_EQ(N("G")->SelectedImageIndex(), 2);
  EXPECT_EQ(N("P")->ImageIndex(), 4);
  // Expanded group: a closed picture becomes its open partner.
  N("G")->Expand();
  ApplyImage(*N("G"), 0, false);
  EXPECT_EQ(N("G")->ImageIndex(), 1);
  // Page pictures and childless nodes take the index as chosen.
  ApplyImage(*N("G"), 6, false);
  EXPECT_EQ(N("G")->ImageIndex(), 6);
  ApplyImage(*N("X"), 1, false);
  EXPECT_EQ(N("X")->ImageIndex(), 1);

  // Sub nodes get the chosen index, each adjusted by its own state.
  ApplyImage(*N("G"), 1, true);
  EXPECT_EQ(N("G")->ImageIndex(), 1);  // expanded
  EXPECT_EQ(N("P")->ImageIndex(), 1);  // page child: unchanged choice
  EXPECT_EQ(N("H")->ImageIndex(), 0);  // collapsed group
  EXPECT_EQ(N("Q")->ImageIndex(), 1);

  tree_.Select(N("G"));
  tree_.ToggleSelect(N("X"));
  ApplyImageToSelection(tree_, 5, false);
  EXPECT_EQ(N("G")->ImageIndex(), 5);
  EXPECT_EQ(N("X")->ImageIndex(), 5);
  EXPECT_EQ(N("P")->ImageIndex(), 1);
}

TEST_F(EditingTest, PropertiesDialog) {
  Build(tree_, "N");
  ContentsNode& node = *N("N");
  const std::string folder = "/book/";
  EXPECT_EQ(PropertiesLinkText(folder, node), "/book/");
  EXPECT_FALSE(PropertiesCanConfirm(""));
  EXPECT_TRUE(PropertiesCanConfirm("x"));

  EXPECT_FALSE(ApplyProperties(node, "", "/book/a.htm", folder));
  EXPECT_EQ(node.Caption(), "N");
  EXPECT_EQ(node.Link(), "");

  EXPECT_TRUE(ApplyProperties(node, "Chapter", "/BOOK/images/a.htm", folder));
  EXPECT_EQ(node.Caption(), "Chapter");
  EXPECT_EQ(node.Link(), "images\\a.htm");
  EXPECT_EQ(PropertiesLinkText(folder, node), "/book/images/a.htm");

  // Confirming the shown text unchanged keeps every kind of link.
  for (const std::string link : {"images\\a.htm", "/elsewhere/b.htm", "http://example.org/c?d=1", ""}) {
    node.SetLink(link);
    ASSERT_TRUE(ApplyProperties(node, "Chapter", PropertiesLinkText(folder, node), folder));
    EXPECT_EQ(node.Link(), link);
  }
  // Without a source folder the link is shown and kept as stored.
  node.SetLink("images\\a.htm");
  EXPECT_EQ(PropertiesLinkText("", node), "images\\a.htm");
  ASSERT_TRUE(ApplyProperties(node, "Chapter", PropertiesLinkText("", node), ""));
  EXPECT_EQ(node.Link(), "images\\a.htm");

  ASSERT_TRUE(ApplyProperties(node, "Chapter", "/book/" + std::string(300, 'p'), folder));
  EXPECT_EQ(node.Link(), std::string(255, 'p'));
}

TEST_F(EditingTest, DropFilesAndFoldersFromFolderView) {
  testing::TempDir book;
  const std::string titled = book.Write("one.htm", "<html><title>First</title></html>");
  const std::string untitled = book.Write("two.page.html", "<html>no title</html>");
  const std::string text = book.Write("notes.txt", "plain");
  book.Write("part/a.htm", "<title>Part A</title>");
  book.Write("part/pic.jpg", "jpg");
  book.MakeDir("empty");
  BuildOptions options;
  options.source_folder = book.Path();

  Build(tree_, "T");
  const std::size_t added = DropPaths(
      tree_, N("T"), {titled, untitled, book.Path() + "missing.htm", text, book.Path() + "part", book.Path() + "empty/"},
      options);
  EXPECT_EQ(added, 5u);
  EXPECT_EQ(Shape(tree_), "T(First two.page notes part(Part A) empty)");
  EXPECT_EQ(N("First")->Link(), "one.htm");
  EXPECT_EQ(N("First")->ImageIndex(), 4);
  EXPECT_EQ(N("Part A")->Link(), "part\\a.htm");
  EXPECT_EQ(N("part")->ImageIndex(), 0);
  EXPECT_EQ(N("empty")->ImageIndex(), 0);
  EXPECT_EQ(N("empty")->Link(), "");
  EXPECT_EQ(tree_.Focused(), N("T"));

  // A colon belongs to the folder's name.
  EXPECT_EQ(DropPaths(tree_, N("T"), {book.MakeDir("Part 1: Basics")}, options), 1u);
  tree_.Delete(N("Part 1: Basics"));

  // Paths that would put a line break into a caption or link add nothing.
  EXPECT_EQ(DropPaths(tree_, N("T"), {book.Write("odd\nname.htm", "x"), book.MakeDir("odd\rfolder")}, options), 0u);
  EXPECT_EQ(tree_.Count(), 7u);

  // No target: top level; under "Read filename" no title is read.
  options.caption = CaptionChoice::kReadFilename;
  tree_.Select(nullptr);
  EXPECT_EQ(DropPaths(tree_, nullptr, {titled}, options), 1u);
  ASSERT_EQ(tree_.TopLevelCount(), 2u);
  EXPECT_EQ(tree_.TopLevel(1)->Caption(), "one");
  EXPECT_EQ(tree_.Focused(), nullptr);
}

}  // namespace
}  // namespace bookloom
