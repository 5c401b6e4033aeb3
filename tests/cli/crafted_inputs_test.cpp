// Projects made to hurt: trees deeper than any stack, read and written by
// the commands in bounded time and memory, with clear errors where a format
// cannot hold them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/contents/outline.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/shell/project_file.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::TempDir;

class CraftedInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BOOKLOOM_TOOL_FOLDER")) saved_tool_ = old;
    ::setenv("BOOKLOOM_TOOL_FOLDER", tool_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_tool_) ::setenv("BOOKLOOM_TOOL_FOLDER", saved_tool_->c_str(), 1);
    else ::unsetenv("BOOKLOOM_TOOL_FOLDER");
  }

  // A project whose contents are one chain of levels nodes, each a group
  // but the last, which is a page.
  std::string ChainProject(std::size_t levels) {
    Project project;
    ContentsNode* node = nullptr;
    for (std::size_t i = 0; i < levels; ++i) {
      node = project.contents.Add(node, node == nullptr ? AttachMode::kAdd : AttachMode::kAddChild,
                                  "level " + std::to_string(i + 1), i + 1 == levels ? "index.htm" : "");
    }
    const std::string path = dir_.Path() + "deep.ebj";
    SaveProject(project, path);
    return path;
  }

  TempDir tool_;
  TempDir dir_;
  std::optional<std::string> saved_tool_;
};

// The depth of the deepest "children" chain of parsed contents, walked
// without recursion.
std::size_t JsonDepth(const nlohmann::json& contents) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&contents, 0}};
  while (!pending.empty()) {
    const auto [array, level] = pending.back();
    pending.pop_back();
    for (const nlohmann::json& node : *array) {
      deepest = std::max(deepest, level + 1);
      pending.emplace_back(&node.at("children"), level + 1);
    }
  }
  return deepest;
}

TEST_F(CraftedInputsTest, a_tree_deeper_than_the_stack_is_shown_and_its_outline_refused_with_a_reason) {
  constexpr std::size_t kLevels = 200000;
  const std::string project = ChainProject(kLevels);

  const CliRun json = Cli({"project", "show", project, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(JsonDepth(document.at("contents")), kLevels);
  // The text grows with the nodes, not with the square of their depth.
  EXPECT_LT(json.out.size(), kLevels * 100);

  const CliRun text = Cli({"project", "show", project});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find(" level 200000 -> index.htm\n"), std::string::npos);

  const CliRun outline = Cli({"project", "contents", project, "--export", dir_.Path() + "deep.md"});
  EXPECT_EQ(outline.status, 1);
  EXPECT_NE(outline.err.find("more than " + std::to_string(kMaxOutlineLevels) + " levels deep"), std::string::npos)
      << outline.err;
  EXPECT_FALSE(FileExists(dir_.Path() + "deep.md"));
}

TEST_F(CraftedInputsTest, json_of_a_shallow_tree_is_laid_out_as_the_rest_of_the_document) {
  const std::string project = ChainProject(3);
  const CliRun json = Cli({"project", "show", project, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The same text the library writes for the same value.
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(json.out, document.dump(2) + "\n");
}

TEST_F(CraftedInputsTest, a_file_that_is_no_sound_project_says_what_it_is) {
  const std::string project = ChainProject(3);
  const Bytes sound = ReadFileBytes(project);
  Bytes damaged = sound;
  damaged[damaged.size() / 2] ^= 0x20;
  struct Case {
    std::string name;
    std::string content;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"empty.ebj", "", " is not a Bookloom project: the file is empty"},
      {"damaged.ebj", std::string(damaged.begin(), damaged.end()), " is damaged and cannot be read as a Bookloom project"},
      {"text.ebj", "just some text\n", " is not a Bookloom project"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.Write(c.name, c.content);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"project", "show", path}, std::vector<std::string>{"compile", path, "-o", path + ".bin"}}) {
      const CliRun run = Cli(args);
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_NE(run.err.find(path + c.says), std::string::npos) << c.name << ": " << run.err;
    }
  }
  const CliRun null_device = Cli({"project", "show", "/dev/null"});
  EXPECT_NE(null_device.err.find("/dev/null is not a Bookloom project: the file is empty"), std::string::npos) << null_device.err;
}

TEST_F(CraftedInputsTest, project_set_on_a_read_only_project_refuses_as_other_writes_do) {
  const std::string project = ChainProject(2);
  const Bytes before = ReadFileBytes(project);
  ::chmod(project.c_str(), 0444);
  const CliRun run = Cli({"project", "set", project, "Title=changed"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Cannot create file " + project + ": Permission denied"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(project), before);
}

}  // namespace
}  // namespace bookloom
