#include "core/contents/outline.h"

#include <gtest/gtest.h>

#include <random>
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
      {6, "not a list item: start it with \"- \", or a heading with \"# \""},
      {7, "a\\missing.htm is not in the source list"},
      {8, "a page is written [Caption](path)"},
      {9, "image 9 is not one of 0 to 7"},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(testing::Shape(tree), "Part(Known Fine)");
}

// Links into a page are taken when the page is in the book and kept whole;
// headings are groups that the items after them go into.
TEST(Outline, AnchorsAndHeadings) {
  const std::string outline =
      "- [Cover](index.htm)\n"
      "# Part one {image=2}\n"
      "- [Start](part1/intro.htm#start)\n"
      "- Notes\n"
      "  - [Far](part1/intro.htm#a/b)\n"
      "## Chapter\n"
      "- [Deep](index.htm#top)\n"
      "# Part two\n"
      "- [Gone](gone.htm#x)\n"
      "### Too deep\n"
      "#Tight\n"
      "# [Page](index.htm)\n";
  ContentsTree tree;
  const std::set<std::string> known = {"index.htm", "part1\\intro.htm"};
  const auto problems =
      OutlineToContents(outline, tree, [&](const std::string& link) { return known.count(link) != 0; });
  std::vector<std::pair<int, std::string>> got;
  for (const OutlineProblem& p : problems) got.emplace_back(p.line, p.message);
  const std::vector<std::pair<int, std::string>> expected = {
      {9, "gone.htm is not in the source list"},
      {10, "a heading of 3 \"#\" needs one of 2 before it"},
      {11, "a heading is written \"# Caption\", with a space after the \"#\""},
      {12, "a heading is a group: write its pages as list items below it"},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(testing::Shape(tree), "Cover Part one(Start Notes(Far) Chapter(Deep)) Part two");
  EXPECT_EQ(Record(tree),
            "0\r\nCover\r\n4\r\nindex.htm\r\n"
            "0\r\nPart one\r\n2\r\n\r\n"
            "1\r\nStart\r\n4\r\npart1\\intro.htm#start\r\n"
            "1\r\nNotes\r\n0\r\n\r\n"
            "2\r\nFar\r\n4\r\npart1\\intro.htm#a/b\r\n"
            "1\r\nChapter\r\n0\r\n\r\n"
            "2\r\nDeep\r\n4\r\nindex.htm#top\r\n"
            "0\r\nPart two\r\n0\r\n\r\n");
  // The export writes the anchors as they were read.
  const std::string exported = ContentsToOutline(tree);
  EXPECT_NE(exported.find("  - [Start](part1/intro.htm#start)\n"), std::string::npos) << exported;
  EXPECT_NE(exported.find("    - [Far](part1/intro.htm#a/b)\n"), std::string::npos) << exported;
}

TEST(Outline, AnOutlineWithoutItemsIsRefused) {
  for (const std::string outline : {"", "\n  \n\t\n"}) {
    ContentsTree tree;
    const auto problems = OutlineToContents(outline, tree);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 0);
    EXPECT_NE(problems[0].message.find("no items"), std::string::npos);
  }
}

// Export and import are each other's inverse whatever the captions and links
// hold: brackets, backslashes (also last), braces and image marks, blanks at
// either end, "#", angle brackets, parentheses and text beyond ASCII.
TEST(Outline, ExportAndImportAreInversesForRandomTrees) {
  const std::vector<std::string> pieces = {"[", "]", "\\", "{", "}", " {image=4}", "{image=1}", " ", "\t", "(",
                                           ")", "<", ">", "#", "# ", "- ", "*", "a", "Z", "7", "é", "日本", "\\ "};
  const std::vector<std::string> link_pieces = {"a", "b c", "(", ")", "<", ">", "\\", "#", "x/y", "é", " ", "{"};
  std::mt19937 random(20270103);
  const auto text = [&](const std::vector<std::string>& from, int most) {
    std::string out;
    const int count = static_cast<int>(random() % static_cast<unsigned>(most + 1));
    for (int i = 0; i < count; ++i) out += from[random() % from.size()];
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    ContentsTree tree;
    ContentsNode* previous = nullptr;
    for (int n = 0; n < 8; ++n) {
      const int level = previous ? static_cast<int>(random() % static_cast<unsigned>(previous->Level() + 2)) : 0;
      ContentsNode* node = previous ? AddNodeAtLevel(tree, previous, level) : tree.Add(nullptr, AttachMode::kAdd);
      node->SetCaption(text(pieces, 6));
      // Stored links use "\" between folders and never start with one.
      if (random() % 2 == 0) {
        std::string link = "p" + text(link_pieces, 5);
        const std::size_t hash = link.find('#');
        for (std::size_t i = 0; i < link.size() && i < hash; ++i)
          if (link[i] == '/') link[i] = '\\';
        node->SetLink(link);
      }
      node->SetImage(static_cast<std::int32_t>(random() % 8));
      previous = node;
    }
    const std::string outline = ContentsToOutline(tree);
    ContentsTree back;
    const auto problems = OutlineToContents(outline, back);
    ASSERT_TRUE(problems.empty()) << outline << "line " << problems[0].line << ": " << problems[0].message;
    ASSERT_EQ(Record(back), Record(tree)) << outline;
  }
}

}  // namespace
}  // namespace bookloom
