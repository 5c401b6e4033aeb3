#include "core/contents/tree_snapshot.h"

#include <gtest/gtest.h>

namespace bookloom {
namespace {

// Part one (open group) > [a, b > [c]], Part two (page)
struct SampleTree {
  ContentsTree tree;
  ContentsNode* part1 = tree.Add(nullptr, AttachMode::kAdd, "Part one");
  ContentsNode* a = tree.Add(part1, AttachMode::kAddChild, "a", "a.htm");
  ContentsNode* b = tree.Add(part1, AttachMode::kAddChild, "b", "sub\\b.htm");
  ContentsNode* c = tree.Add(b, AttachMode::kAddChild, "c", "c.htm");
  ContentsNode* part2 = tree.Add(nullptr, AttachMode::kAdd, "Part two", "two.htm");

  SampleTree() {
    part1->Expand();
    a->SetImage(5);
    c->SetImage(7);
    part2->SetImage(4);
    tree.Select(b);
    tree.ToggleSelect(a);
  }
};

TEST(TreeSnapshot, restore_gives_back_nodes_expansion_and_selection) {
  SampleTree sample;
  const TreeSnapshot before = TakeSnapshot(sample.tree);
  ASSERT_EQ(before.nodes.size(), 5u);
  EXPECT_EQ(before.nodes[0].image, 1);  // the expanded group shows its open picture
  EXPECT_TRUE(before.nodes[0].expanded);
  EXPECT_EQ(before.focused, 1u);

  // Edit the tree in every way a snapshot records, then restore.
  sample.tree.Move(sample.c, nullptr, AttachMode::kAdd);
  sample.part1->Collapse();
  sample.part2->SetCaption("renamed");
  sample.tree.Select(sample.part2);
  ASSERT_NE(TakeSnapshot(sample.tree), before);

  RestoreSnapshot(sample.tree, before);
  EXPECT_EQ(TakeSnapshot(sample.tree), before);
  EXPECT_EQ(sample.tree.Count(), 5u);
  EXPECT_EQ(sample.tree.Focused()->Caption(), "a");
  EXPECT_EQ(sample.tree.SelectionCount(), 2u);
  EXPECT_EQ(sample.tree.Item(3)->Parent()->Caption(), "b");
}

TEST(TreeSnapshot, same_nodes_ignores_expansion_and_selection) {
  SampleTree sample;
  const TreeSnapshot before = TakeSnapshot(sample.tree);
  sample.tree.Select(nullptr);
  sample.tree.Item(0)->Collapse();
  const TreeSnapshot after = TakeSnapshot(sample.tree);
  EXPECT_TRUE(after.SameNodes(before));
  EXPECT_NE(after, before);

  // A new picture or caption is a change.
  sample.tree.Item(1)->SetImage(6);
  EXPECT_FALSE(TakeSnapshot(sample.tree).SameNodes(before));
  sample.tree.Item(1)->SetImage(5);
  sample.tree.Item(4)->SetCaption("Part 2");
  EXPECT_FALSE(TakeSnapshot(sample.tree).SameNodes(before));

  RestoreSnapshot(sample.tree, TreeSnapshot{});
  EXPECT_TRUE(sample.tree.Empty());
  EXPECT_EQ(sample.tree.Focused(), nullptr);
}

}  // namespace
}  // namespace bookloom
