#include "core/contents/outline.h"

#include <gtest/gtest.h>

#include <set>

#include "core/contents/folder_builder.h"
#include "core/contents/tree_record.h"
#include "core/platform/text.h"
#include "support/test_support.h"
#include "tree_test_util.h"

namespace bookloom {
namespace {

std::string Record(ContentsTree& tree) {
  MemoryStream stream;
  SaveTree(tree, stream);
  return stream.Text();
}

TEST(Outline, TheSampleBookRoundTripsToTheSameRecord) {
  ContentsTree tree;
  BuildOptions options;
  options.source_folder = std::string(BOOKLOOM_SOURCE_DIR) + "/examples/sample-book/";
  ASSERT_TRUE(CreateWithFolders(tree, options.source_folder, options));
  tree.TopLevel(1)->SetImage(2);
  tree.Item(3)->SetImage(7);
  const std::string before = Record(tree);
  const std::string outline = ContentsToOutline(tree);

  ContentsTree back;
  EXPECT_TRUE(OutlineToContents(outline, back).empty());
  EXPECT_EQ(Record(back), before);
  EXPECT_EQ(ContentsToOutline(back), outline);
}

TEST(Outline, ItemsCaptionsLinksAndImages) {
  ContentsTree tree;
  ContentsNode* part = tree.Add(nullptr, AttachMode::kAdd, "[Part] one {image=3}");
  part->SetImage(2);
  tree.Add(part, AttachMode::kAddChild, "Intro [draft] \\ more", "part1\\intro page (v2).htm")->SetImage(kPageImage);
  tree.Add(part, AttachMode::kAddChild, "Star", "notes.txt")->SetImage(7);
  tree.Add(nullptr, AttachMode::kAdd, "Loose", "/srv/outside.htm")->SetImage(kPageImage);
  tree.Add(nullptr, AttachMode::kAdd, "", "")->SetImage(5);
  const std::string outline = ContentsToOutline(tree);
  EXPECT_EQ(outline,
            "- \\[Part] one \\{image=3} {image=2}\n"
            "  - [Intro \\[draft\\] \\\\ more](<part1/intro page (v2).htm>)\n"
            "  - [Star](notes.txt) {image=7}\n"
            "- [Loose](/srv/outside.htm)\n"
            "-  {image=5}\n");
  ContentsTree back;
  EXPECT_TRUE(OutlineToContents(outline, back).empty());
  EXPECT_EQ(Record(back), Record(tree));
}

TEST(Outline, ProblemsAreReportedWithTheirLines) {
  const std::string outline =
      "- Part\n"
      "  - [Known](a/known.htm)\n"
      "\n"
      "      - [Too deep](a/known.htm)\n"
      "   - Odd\n"
      "Plain text\n"
      "  - [Missing](a/missing.htm)\n"
      "  - [Broken](a/known.htm\n"
      "  - Wrong image {image=9}\n"
      "  - [Fine](A/KNOWN.HTM)\n";
  ContentsTree tree;
  const std::set<std::string> known = {"a\\known.htm"};
  const auto problems = OutlineToContents(outline, tree, [&](const std::string& link) {
    return known.count(AsciiLower(link)) != 0;
  });
  std::vector<std::pair<int, std::string>> got;
  for (const OutlineProblem& p : problems) got.emplace_back(p.line, p.message);
  const std::vector<std::pair<int, std::string>> expected = {
      {4, "indented more than one level below the item before"},
      {5, "indented by 3 spaces: two a level"},
      {6, "not a list item: start it with \"- \""},
      {7, "a\\missing.htm is not in the source list"},
      {8, "a page is written [Caption](path)"},
      {9, "image 9 is not one of 0 to 7"},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(testing::Shape(tree), "Part(Known Fine)");
}

}  // namespace
}  // namespace bookloom
