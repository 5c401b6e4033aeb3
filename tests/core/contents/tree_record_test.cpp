#include "core/contents/tree_record.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tree_test_util.h"

namespace bookloom {
namespace {

using testing::Find;
using testing::Shape;

std::string Saved(ContentsTree& tree) {
  MemoryStream stream;
  SaveTree(tree, stream);
  return stream.Text();
}

void Load(ContentsTree& tree, std::string_view record) {
  MemoryStream stream(record);
  LoadTree(tree, stream);
}

TEST(TreeRecord, WorkedExampleByteExact) {
  ContentsTree tree;
  ContentsNode* group = tree.Add(nullptr, AttachMode::kAdd, "Part one");
  group->SetImage(0);
  tree.Add(group, AttachMode::kAddChild, "Welcome", "index.htm")->SetImage(4);
  const std::string record = "0\r\nPart one\r\n0\r\n\r\n1\r\nWelcome\r\n4\r\nindex.htm\r\n";
  EXPECT_EQ(Saved(tree), record);

  ContentsTree loaded;
  Load(loaded, record);
  EXPECT_EQ(Shape(loaded), "Part one(Welcome)");
  EXPECT_EQ(loaded.First()->Link(), "");
  EXPECT_EQ(loaded.First()->FirstChild()->Link(), "index.htm");
  EXPECT_EQ(loaded.First()->FirstChild()->ImageIndex(), 4);
  EXPECT_EQ(Saved(loaded), record);
}

TEST(TreeRecord, SaveStoresClosedImagesAndLeavesTreeCollapsed) {
  ContentsTree tree;
  ContentsNode* a = tree.Add(nullptr, AttachMode::kAdd, "A");
  a->SetImage(0);
  ContentsNode* b = tree.Add(a, AttachMode::kAddChild, "B");
  b->SetImage(2);
  tree.Add(b, AttachMode::kAddChild, "C")->SetImage(5);
  a->Expand(true);
  ASSERT_EQ(a->ImageIndex(), 1);
  ASSERT_EQ(b->ImageIndex(), 3);

  EXPECT_EQ(Saved(tree), "0\r\nA\r\n0\r\n\r\n1\r\nB\r\n2\r\n\r\n2\r\nC\r\n5\r\n\r\n");
  EXPECT_FALSE(a->Expanded());
  EXPECT_FALSE(b->Expanded());
  EXPECT_EQ(a->SelectedImageIndex(), 0);
}

TEST(TreeRecord, EmptyTreeAndEmptyRecord) {
  ContentsTree tree;
  EXPECT_EQ(Saved(tree), "");
  tree.Add(nullptr, AttachMode::kAdd, "old");
  Load(tree, "");
  EXPECT_TRUE(tree.Empty());
}

TEST(TreeRecord, LevelsPlaceNodes) {
  struct Case {
    const char* levels;  // level line of each node; the first is never read
    const char* shape;
  };
  for (const Case& c : {Case{"0 3", "N0(N1)"}, Case{"9 0", "N0 N1"}, Case{"0 1 2 0 1", "N0(N1(N2)) N3(N4)"},
                        Case{"0 1 2 1", "N0(N1(N2) N3)"}, Case{"0 1 2 -4", "N0(N1(N2)) N3"},
                        Case{"0 1 1 5 7 0", "N0(N1 N2(N3(N4))) N5"},
                        Case{"0 1 -2147483648 0", "N0(N1) N2 N3"}}) {
    std::string record;
    int index = 0;
    for (std::string_view levels = c.levels; !levels.empty();) {
      const std::size_t space = levels.find(' ');
      record += std::string(levels.substr(0, space)) + "\r\nN" + std::to_string(index++) + "\r\n4\r\n\r\n";
      levels = space == std::string_view::npos ? std::string_view() : levels.substr(space + 1);
    }
    ContentsTree tree;
    Load(tree, record);
    EXPECT_EQ(Shape(tree), c.shape) << c.levels;
  }
}

TEST(TreeRecord, LoadTakesAnyLineBreakAndIgnoresIncompleteGroup) {
  ContentsTree tree;
  Load(tree, "0\nA\n1\nA.htm\r1\rB\r3\rimages\\b.htm\r\nextra\r\n");
  EXPECT_EQ(Shape(tree), "A(B)");
  EXPECT_EQ(Find(tree, "B")->Link(), "images\\b.htm");
  for (const ContentsNode* node : tree.InTreeOrder()) {
    EXPECT_EQ(node->SelectedImageIndex(), node->ImageIndex());
    EXPECT_FALSE(node->Expanded());
  }
  EXPECT_EQ(Find(tree, "A")->ImageIndex(), 1);
  EXPECT_EQ(Find(tree, "B")->ImageIndex(), 3);
}

TEST(TreeRecord, LongLinkIsCut) {
  ContentsTree tree;
  Load(tree, "0\r\nA\r\n4\r\n" + std::string(300, 'x') + "\r\n");
  EXPECT_EQ(tree.First()->Link(), std::string(255, 'x'));

  // UTF-8: the character across the cut goes as a whole.
  const std::string utf8 = std::string(254, 'y') + "\xC3\xA9" + "z";
  EXPECT_EQ(CutLink(utf8), std::string(254, 'y'));
  EXPECT_EQ(CutLink(std::string(255, 'q')), std::string(255, 'q'));
}

TEST(TreeRecord, DamagedRecordsNameTheLineAndKeepEarlierNodes) {
  struct Case {
    std::string record;
    int line;
    std::size_t nodes_kept;
  };
  const std::string good = "0\r\nA\r\n4\r\na.htm\r\n";
  for (const Case& c : {Case{"0\r\n", 2, 0}, Case{"0\r\nA\r\n4\r\n", 4, 0}, Case{"x\r\nA\r\n\r\n\r\n", 3, 0},
                        Case{good + "x\r\nB\r\n4\r\n\r\n", 5, 1}, Case{good + " 1\r\nB\r\n4\r\n\r\n", 5, 1},
                        Case{good + "1\r\nB\r\n4a\r\n\r\n", 7, 1}, Case{good + "1\r\nB\r\n$4\r\n\r\n", 7, 1},
                        Case{good + "1\r\nB\r\n99999999999\r\n\r\n", 7, 1},
                        Case{good + good + "0\r\nC\r\n\r\n\r\n", 11, 2}}) {
    ContentsTree tree;
    EXPECT_ERROR_MSG(Load(tree, c.record), "The contents record is damaged at line " + std::to_string(c.line));
    EXPECT_EQ(tree.Count(), c.nodes_kept) << c.record;
  }
}

TEST(TreeRecord, AddNodeAtLevelWithoutPrevious) {
  ContentsTree tree;
  ContentsNode* first = AddNodeAtLevel(tree, nullptr, 5);
  EXPECT_EQ(first->Level(), 0);
  ContentsNode* child = AddNodeAtLevel(tree, first, 2);
  EXPECT_EQ(child->Parent(), first);
  EXPECT_EQ(AddNodeAtLevel(tree, child, 0)->Parent(), nullptr);
  EXPECT_EQ(tree.TopLevelCount(), 2u);
  ClearTree(tree);
  EXPECT_TRUE(tree.Empty());
}

TEST(TreeRecord, VeryDeepRecordLoadsSavesAndClears) {
  constexpr int kDepth = 100000;
  std::string record;
  for (int level = 0; level < kDepth; ++level) record += std::to_string(level) + "\r\nn\r\n0\r\n\r\n";
  ContentsTree tree;
  Load(tree, record);
  ASSERT_EQ(tree.Count(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(tree.Item(kDepth - 1)->Level(), kDepth - 1);
  EXPECT_EQ(Saved(tree), record);
  ClearTree(tree);
  EXPECT_TRUE(tree.Empty());
}

TEST(TreeRecord, SaveReportsAFailingStream) {
  ContentsTree tree;
  tree.Add(nullptr, AttachMode::kAdd, "A");
  testing::FailingStream stream(3);
  EXPECT_ERROR_MSG(SaveTree(tree, stream), "Stream write error");
}

}  // namespace
}  // namespace bookloom
