#include "core/contents/contents_tree.h"

#include <gtest/gtest.h>

#include "tree_test_util.h"

namespace bookloom {
namespace {

using testing::Shape;

// A(B C(D)) E
class ContentsTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = tree_.Add(nullptr, AttachMode::kAdd, "A");
    b_ = tree_.Add(a_, AttachMode::kAddChild, "B");
    c_ = tree_.Add(a_, AttachMode::kAddChild, "C");
    d_ = tree_.Add(c_, AttachMode::kAddChild, "D");
    e_ = tree_.Add(nullptr, AttachMode::kAdd, "E");
  }
  ContentsTree tree_;
  ContentsNode* a_ = nullptr;
  ContentsNode* b_ = nullptr;
  ContentsNode* c_ = nullptr;
  ContentsNode* d_ = nullptr;
  ContentsNode* e_ = nullptr;
};

TEST_F(ContentsTreeTest, NavigationAndFlatIndex) {
  EXPECT_EQ(Shape(tree_), "A(B C(D)) E");
  EXPECT_EQ(tree_.Count(), 5u);
  const std::vector<ContentsNode*> order{a_, b_, c_, d_, e_};
  EXPECT_EQ(tree_.InTreeOrder(), order);
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(tree_.Item(i), order[i]);
    EXPECT_EQ(tree_.FlatIndexOf(order[i]), i);
  }
  EXPECT_EQ(tree_.Item(5), nullptr);
  EXPECT_EQ(tree_.First(), a_);
  EXPECT_EQ(d_->Level(), 2);
  EXPECT_EQ(d_->Parent(), c_);
  EXPECT_EQ(a_->Parent(), nullptr);
  EXPECT_EQ(c_->PrevSibling(), b_);
  EXPECT_EQ(b_->NextSibling(), c_);
  EXPECT_EQ(a_->NextSibling(), e_);
  EXPECT_EQ(e_->NextSibling(), nullptr);
  EXPECT_EQ(a_->PrevSibling(), nullptr);
  EXPECT_EQ(a_->Child(1), c_);
  EXPECT_EQ(a_->Child(2), nullptr);
  EXPECT_TRUE(d_->IsInSubtreeOf(*a_));
  EXPECT_FALSE(a_->IsInSubtreeOf(*d_));
}

TEST_F(ContentsTreeTest, AddInEachMode) {
  struct Case {
    AttachMode mode;
    bool relative_c;  // relative to C, else to no node
    const char* shape;
  };
  for (const Case& k : {Case{AttachMode::kAdd, true, "A(B C(D) X) E"}, Case{AttachMode::kAddFirst, true, "A(X B C(D)) E"},
                        Case{AttachMode::kAddChild, true, "A(B C(D X)) E"},
                        Case{AttachMode::kAddChildFirst, true, "A(B C(X D)) E"},
                        Case{AttachMode::kInsert, true, "A(B X C(D)) E"}, Case{AttachMode::kAdd, false, "A(B C(D)) E X"},
                        Case{AttachMode::kAddFirst, false, "X A(B C(D)) E"},
                        Case{AttachMode::kAddChild, false, "A(B C(D)) E X"},
                        Case{AttachMode::kAddChildFirst, false, "X A(B C(D)) E"},
                        Case{AttachMode::kInsert, false, "A(B C(D)) E X"}}) {
    ContentsNode* x = tree_.Add(k.relative_c ? c_ : nullptr, k.mode, "X", "x.htm");
    EXPECT_EQ(Shape(tree_), k.shape);
    EXPECT_EQ(x->ImageIndex(), 0);
    EXPECT_EQ(x->Link(), "x.htm");
    EXPECT_EQ(tree_.Count(), 6u);
    tree_.Delete(x);
  }
}

TEST_F(ContentsTreeTest, MoveRefusesItsOwnSubtree) {
  EXPECT_FALSE(tree_.Move(a_, a_, AttachMode::kAddChild));
  EXPECT_FALSE(tree_.Move(a_, d_, AttachMode::kInsert));
  EXPECT_FALSE(tree_.Move(c_, d_, AttachMode::kAddChildFirst));
  EXPECT_EQ(Shape(tree_), "A(B C(D)) E");
}

TEST_F(ContentsTreeTest, MoveTakesSubtreeAndExpandsNewParentWithoutImageChange) {
  e_->SetImage(4);
  c_->SetImage(1);
  ASSERT_TRUE(tree_.Move(c_, e_, AttachMode::kAddChild));
  EXPECT_EQ(Shape(tree_), "A(B) E(C(D))");
  EXPECT_TRUE(e_->Expanded());
  EXPECT_EQ(e_->ImageIndex(), 4);
  EXPECT_EQ(c_->ImageIndex(), 1);
  EXPECT_EQ(tree_.Count(), 5u);

  a_->Expand();
  ASSERT_TRUE(tree_.Move(b_, nullptr, AttachMode::kAddFirst));
  EXPECT_EQ(Shape(tree_), "B A E(C(D))");
  EXPECT_FALSE(a_->Expanded());  // no children left to show

  ASSERT_TRUE(tree_.Move(d_, b_, AttachMode::kInsert));
  EXPECT_EQ(Shape(tree_), "D B A E(C)");
}

TEST_F(ContentsTreeTest, ExpandAndCollapseImageRule) {
  const int expanded[] = {1, 1, 3, 3, 4, 5, 6, 7};
  const int collapsed[] = {0, 0, 2, 2, 4, 5, 6, 7};
  for (int image = 0; image < 8; ++image) {
    c_->SetImage(image);
    c_->Expand();
    EXPECT_TRUE(c_->Expanded());
    EXPECT_EQ(c_->ImageIndex(), expanded[image]) << image;
    EXPECT_EQ(c_->SelectedImageIndex(), expanded[image]) << image;
    c_->SetImage(image);
    c_->Collapse();
    EXPECT_FALSE(c_->Expanded());
    EXPECT_EQ(c_->ImageIndex(), collapsed[image]) << image;

    // A node without children is neither expanded nor changed.
    d_->SetImage(image);
    d_->Expand();
    EXPECT_FALSE(d_->Expanded());
    EXPECT_EQ(d_->ImageIndex(), image);
  }
}

TEST_F(ContentsTreeTest, ExpandRecursesOnlyWhenAsked) {
  a_->Expand();
  EXPECT_TRUE(a_->Expanded());
  EXPECT_FALSE(c_->Expanded());
  a_->Expand(true);
  EXPECT_TRUE(c_->Expanded());
  a_->Collapse();
  EXPECT_TRUE(c_->Expanded());
  a_->Collapse(true);
  EXPECT_FALSE(c_->Expanded());
}

TEST_F(ContentsTreeTest, DeleteRemovesSubtreeAndLeavesSelection) {
  c_->SetImage(1);
  a_->SetImage(1);
  tree_.Select(d_);
  tree_.Delete(c_);
  EXPECT_EQ(Shape(tree_), "A(B) E");
  EXPECT_EQ(tree_.Count(), 3u);
  EXPECT_EQ(tree_.Focused(), nullptr);
  EXPECT_EQ(tree_.SelectionCount(), 0u);
  EXPECT_EQ(a_->ImageIndex(), 1);
  tree_.Clear();
  EXPECT_TRUE(tree_.Empty());
  EXPECT_EQ(tree_.First(), nullptr);
}

TEST_F(ContentsTreeTest, SortEveryLevelStablyWithGivenOrder) {
  tree_.Clear();
  ContentsNode* z = tree_.Add(nullptr, AttachMode::kAdd, "z");
  tree_.Add(z, AttachMode::kAddChild, "b");
  tree_.Add(z, AttachMode::kAddChild, "a", "first.htm");
  tree_.Add(z, AttachMode::kAddChild, "a", "second.htm");
  tree_.Add(nullptr, AttachMode::kAdd, "m");
  ContentsNode* a = tree_.Add(nullptr, AttachMode::kAdd, "a");
  tree_.Add(a, AttachMode::kAddChild, "y");
  tree_.Add(a, AttachMode::kAddChild, "x");

  tree_.Sort([](std::string_view l, std::string_view r) { return l.compare(r); });
  EXPECT_EQ(Shape(tree_), "a(x y) m z(a a b)");
  EXPECT_EQ(z->Child(0)->Link(), "first.htm");
  EXPECT_EQ(z->Child(1)->Link(), "second.htm");

  tree_.Sort([](std::string_view l, std::string_view r) { return r.compare(l); });
  EXPECT_EQ(Shape(tree_), "z(b a a) m a(y x)");
  EXPECT_EQ(z->Child(1)->Link(), "first.htm");
}

TEST_F(ContentsTreeTest, SelectionOfSiblings) {
  ContentsNode* f = tree_.Add(c_, AttachMode::kInsert, "F");  // A(B F C(D)) E
  tree_.Select(b_);
  EXPECT_EQ(tree_.Focused(), b_);
  tree_.ToggleSelect(c_);
  EXPECT_EQ(tree_.Selection(), (std::vector<ContentsNode*>{b_, c_}));
  EXPECT_EQ(tree_.Focused(), c_);

  // Not a sibling: selected alone.
  tree_.ToggleSelect(d_);
  EXPECT_EQ(tree_.Selection(), (std::vector<ContentsNode*>{d_}));

  tree_.Select(c_);
  tree_.SelectRange(b_);
  EXPECT_EQ(tree_.Selection(), (std::vector<ContentsNode*>{c_, f, b_}));
  EXPECT_EQ(tree_.Focused(), b_);
  tree_.Select(b_);
  tree_.SelectRange(c_);
  EXPECT_EQ(tree_.Selection(), (std::vector<ContentsNode*>{b_, f, c_}));
  EXPECT_TRUE(tree_.IsSelected(f));

  tree_.ToggleSelect(c_);
  EXPECT_EQ(tree_.Selection(), (std::vector<ContentsNode*>{b_, f}));
  EXPECT_EQ(tree_.Focused(), f);
  tree_.SelectRange(e_);
  EXPECT_EQ(tree_.Selection(), (std::vector<ContentsNode*>{e_}));
  tree_.Select(nullptr);
  EXPECT_EQ(tree_.SelectionCount(), 0u);
  EXPECT_EQ(tree_.Focused(), nullptr);
}

TEST(ContentsNode, LinkIsCutWhenStored) {
  ContentsTree tree;
  ContentsNode* node = tree.Add(nullptr, AttachMode::kAdd, "n", std::string(400, 'l'));
  EXPECT_EQ(node->Link().size(), kMaxLinkLength);
  node->SetLink(std::string(256, 'm'));
  EXPECT_EQ(node->Link(), std::string(255, 'm'));
  node->SetLink("");
  EXPECT_EQ(node->Link(), "");
}

}  // namespace
}  // namespace bookloom
