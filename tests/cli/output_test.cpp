// What the command line tells people and scripts: suggestions for slips,
// JSON summaries, --quiet, --verbose, --strict, one exit status per kind of
// problem, and the examples of the help run as they are written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_table.h"
#include "cli/suggest.h"
#include "core/platform/stream.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::CliRun;
using testing::TempDir;

// Runs with a tool folder of its own (no saved defaults, no skins).
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BOOKLOOM_TOOL_FOLDER")) saved_tool_ = old;
    ::setenv("BOOKLOOM_TOOL_FOLDER", tool_.Path().c_str(), 1);
    book_ = dir_.MakeDir("book");
    dir_.Write("book/index.htm", "<title>Home</title><p>home</p>");
    dir_.Write("book/two.htm", "<title>Two</title><p>two</p>");
    dir_.Write("book/pic.gif", "GIF89a");
  }
  void TearDown() override {
    if (saved_tool_) ::setenv("BOOKLOOM_TOOL_FOLDER", saved_tool_->c_str(), 1);
    else ::unsetenv("BOOKLOOM_TOOL_FOLDER");
  }

  TempDir tool_;
  TempDir dir_;
  std::string book_;
  std::optional<std::string> saved_tool_;
};

TEST(Suggest, MistypedCommandsAndOptionsGetTheirSuggestion) {
  const struct {
    std::vector<std::string> args;
    std::string suggestion;  // empty: none is made
  } cases[] = {
      {{"biuld"}, "did you mean build?"},
      {{"inspcet", "x"}, "did you mean inspect?"},
      {{"compil", "x"}, "did you mean compile?"},
      {{"projet", "new"}, "did you mean project?"},
      {{"project", "shwo", "x"}, "did you mean project show?"},
      {{"help", "extrct"}, "did you mean extract?"},
      {{"build", "x", "--ouput", "y"}, "did you mean --output?"},
      {{"build", "x", "-o", "y", "--titel", "T"}, "did you mean --title?"},
      {{"build", "x", "-o", "y", "--show-content"}, "did you mean --show-contents?"},
      {{"build", "x", "-o", "y", "--comp", "fast"}, "did you mean --compression?"},
      {{"compile", "x", "--sikn", "Ocean"}, "did you mean --skin?"},
      {{"compile", "x", "--zebra"}, ""},  // nothing near it
      {{"completion", "bahs"}, "did you mean bash?"},
      {{"completion", "bsh"}, ""},  // as near to zsh as to bash
      {{"frobnicate"}, ""},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    if (c.suggestion.empty()) EXPECT_EQ(run.err.find("did you mean"), std::string::npos) << run.err;
    else EXPECT_NE(run.err.find(c.suggestion), std::string::npos) << run.err;
  }
  // A tie names nothing rather than a guess.
  EXPECT_EQ(cli::Closest("ab", {"ax", "ay"}), std::nullopt);
  EXPECT_EQ(cli::EditDistance("biuld", "build"), 1u);
}

TEST_F(OutputTest, ExitStatusIsOneKindOfProblemOneStatus) {
  const std::string out = dir_.Path() + "out";
  const std::string text = dir_.Write("notes.txt", "no archive here, just some words to read");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      // Usage: the words of the command line are wrong.
      {{"build", book_, "-o", out, "--no-such"}, 2},
      {{"build", book_, "-o", ""}, 2},
      {{"build", book_, "-o", out, "--compression", "most"}, 2},
      {{"build", book_, "-o", out, "--caption", "colour"}, 2},
      {{"inspect"}, 2},
      {{"extract", text}, 2},
      {{"completion"}, 2},
      {{"weave"}, 2},
      // Failure: what the command line names is missing, wrong or damaged.
      {{"build", dir_.Path() + "nowhere", "-o", out}, 1},
      {{"build", text, "-o", out}, 1},
      {{"build", book_, "-o", out, "--home", "missing.htm"}, 1},
      {{"project", "new", book_, "-o", out, "--home", "missing.htm"}, 1},
      {{"build", book_, "-o", out, "--about-dir", dir_.Path() + "nowhere"}, 1},
      {{"build", book_, "-o", out, "--skin", "Ocean"}, 1},
      {{"build", book_, "-o", out, "--language", "German"}, 1},
      {{"build", book_, "-o", out, "--contents", dir_.Path() + "nowhere.md"}, 1},
      {{"inspect", text}, 1},
      {{"inspect", dir_.Path() + "nowhere"}, 1},
      {{"compile", text}, 1},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_FALSE(run.err.empty()) << line;
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Cli({"build", book_, "-o", out}).status, 0);
}

TEST_F(OutputTest, ErrorsNameTheFileTheReasonAndWhatToDo) {
  const std::string text = dir_.Write("notes.txt", "no archive here, just some words to read");
  EXPECT_EQ(Cli({"build", text, "-o", dir_.Path() + "out"}).err,
            text + " is a file, not a folder: give the folder that holds the book's pages\n");
  EXPECT_EQ(Cli({"inspect", text}).err, text + " is not a Bookloom archive (Unable To Read Stream): give an eBook made "
                                               "by bookloom or a project file (.ebj)\n");
  const std::string skin = Cli({"build", book_, "-o", dir_.Path() + "out", "--skin", "Ocean"}).err;
  EXPECT_EQ(skin, "--skin: no skin 'Ocean' in " + tool_.Path() + "Themes (the folder holds no skins)\n");
}

TEST_F(OutputTest, JsonSummariesParseBackWithTheirKeys) {
  // A name with a backslash cannot be stored: a warning with its reason.
  dir_.Write("book/odd\\name.htm", "<p>odd</p>");
  const std::string out = dir_.Path() + "out";
  const std::string project = dir_.Path() + "book.ebj";
  const CliRun build = Cli({"build", book_, "-o", out, "--json", "--save-project", project});
  ASSERT_EQ(build.status, 0) << build.err;
  const auto summary = nlohmann::json::parse(build.out);
  EXPECT_EQ(summary["output"], out);
  EXPECT_EQ(summary["written"], true);
  EXPECT_EQ(summary["pages"], 2);
  EXPECT_EQ(summary["other_files"], 1);
  EXPECT_EQ(summary["about_pages"], 0);
  EXPECT_EQ(summary["size"], static_cast<std::int64_t>(fs::file_size(out)));
  EXPECT_GT(summary["source_bytes"].get<std::int64_t>(), 0);
  ASSERT_EQ(summary["warnings"].size(), 1u);
  EXPECT_EQ(summary["warnings"][0]["kind"], "left-out");
  EXPECT_EQ(summary["warnings"][0]["path"], book_ + "odd\\name.htm");
  EXPECT_NE(summary["warnings"][0]["reason"].get<std::string>().find("backslash"), std::string::npos);
  for (const char* key : {"scan_ms", "compile_ms", "total_ms"}) EXPECT_GE(summary["timings"][key].get<int>(), 0) << key;
  EXPECT_FALSE(summary.contains("files"));

  // A page of the contents gone from the folder is an error that names it,
  // and with --allow-missing a warning.
  fs::remove(book_ + "two.htm");
  const CliRun refused = Cli({"compile", project, "-o", out + "2", "--json"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("The contents name 1 page that is not in the book: two.htm; give --allow-missing"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(out + "2"));
  const CliRun compile = Cli({"compile", project, "-o", out, "--json", "--verbose", "--allow-missing"});
  ASSERT_EQ(compile.status, 0) << compile.err;
  const auto compiled = nlohmann::json::parse(compile.out);
  ASSERT_EQ(compiled["warnings"].size(), 1u);
  EXPECT_EQ(compiled["warnings"][0]["kind"], "missing-page");
  EXPECT_EQ(compiled["warnings"][0]["path"], "two.htm");
  std::vector<std::string> files;
  for (const auto& f : compiled["files"]) files.push_back(f["name"]);
  EXPECT_NE(std::find(files.begin(), files.end(), "index.htm"), files.end());

  const CliRun inspect = Cli({"inspect", out, "--json"});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  const auto listed = nlohmann::json::parse(inspect.out);
  EXPECT_EQ(listed["file"], out);
  EXPECT_EQ(listed["failed"], 0);
  EXPECT_EQ(listed["file_bytes"], static_cast<std::int64_t>(fs::file_size(out)));
  EXPECT_EQ(listed["prefix_bytes"].get<std::int64_t>() + listed["archive_bytes"].get<std::int64_t>(),
            listed["file_bytes"].get<std::int64_t>());
  ASSERT_EQ(listed["members"].size(), files.size());
  EXPECT_EQ(listed["members"][0]["name"], "ebookInfo.dat");
  for (const auto& m : listed["members"]) {
    EXPECT_EQ(m["ok"], true);
    for (const char* key : {"index", "size", "stored_size", "deflated", "level", "crc"}) EXPECT_TRUE(m.contains(key));
  }
}

TEST_F(OutputTest, StrictTurnsWarningsIntoAFailureThatWritesNothing) {
  dir_.Write("book/odd\\name.htm", "<p>odd</p>");
  const std::string out = dir_.Path() + "out";
  const std::string project = dir_.Path() + "book.ebj";
  const CliRun strict = Cli({"build", book_, "-o", out, "--strict", "--json", "--save-project", project});
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("1 warning and --strict: " + out + " not written"), std::string::npos) << strict.err;
  const auto summary = nlohmann::json::parse(strict.out);
  EXPECT_EQ(summary["written"], false);
  EXPECT_EQ(summary["warnings"].size(), 1u);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(project));
  EXPECT_EQ(Cli({"project", "new", book_, "-o", project, "--strict"}).status, 1);
  EXPECT_FALSE(fs::exists(project));
  // Without warnings --strict changes nothing.
  fs::remove(book_ + "odd\\name.htm");
  EXPECT_EQ(Cli({"build", book_, "-o", out, "--strict"}).status, 0);
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(OutputTest, QuietPrintsErrorsOnlyAndVerboseTheFilesAndTimes) {
  dir_.Write("book/odd\\name.htm", "<p>odd</p>");
  const std::string out = dir_.Path() + "out";
  const CliRun quiet = Cli({"build", book_, "-o", out, "--quiet"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(Cli({"inspect", out, "-q"}).out, "");

  const CliRun verbose = Cli({"build", book_, "--output", out, "-v"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_NE(verbose.err.find("warning: left out"), std::string::npos);
  EXPECT_NE(verbose.err.find("packed index.htm\n"), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find(" ms, total "), std::string::npos) << verbose.err;
  EXPECT_EQ(verbose.out.rfind("Compiled " + out + ": 2 pages", 0), 0u) << verbose.out;
}

TEST_F(OutputTest, DoubleDashEndsOptionsAndDashIsStandardOutput) {
  // A folder whose name starts with a dash.
  dir_.Write("-odd/index.htm", "<title>Odd</title>");
  const std::string out = dir_.Path() + "out";
  const std::string cwd = fs::current_path();
  fs::current_path(dir_.Path());
  const CliRun run = Cli({"build", "-o", out, "--", "-odd"});
  const CliRun unended = Cli({"build", "-o", out, "-odd"});
  fs::current_path(cwd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(unended.status, 2);

  const CliRun extracted = Cli({"extract", out, "index.htm", "-o", "-"});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "<title>Odd</title>");
  EXPECT_FALSE(fs::exists(dir_.Path() + "-"));
}

// The words of a shell command line: blanks split, double quotes group and
// a backslash before a quote keeps it.
std::vector<std::string> ShellWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      any = true;
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

TEST_F(OutputTest, EveryHelpExampleRunsAsWritten) {
  // From a copy of the source checkout's sample folders, in the order of
  // the help: the eBook the first examples read is made first, the project
  // by the examples of project new.
  fs::copy(BOOKLOOM_SOURCE_DIR "/examples", dir_.Path() + "examples", fs::copy_options::recursive);
  ::setenv("BOOKLOOM_TOOL_FOLDER", BOOKLOOM_BUILT_TOOL_DIR, 1);
  const std::string cwd = fs::current_path();
  fs::current_path(dir_.Path());
  ASSERT_EQ(Cli({"build", "examples/sample-book", "-o", "weaver"}).status, 0);
  int ran = 0;
  for (const cli::CommandEntry& entry : cli::CommandTable()) {
    EXPECT_GE(entry.examples.size(), 2u) << entry.name;
    for (const std::string_view example : entry.examples) {
      std::string line(example.substr(0, example.find("  # ")));
      std::optional<std::string> redirect;
      if (const auto at = line.find(" > "); at != std::string::npos) {
        redirect = line.substr(at + 3);
        line.erase(at);
      }
      std::vector<std::string> words = ShellWords(line);
      ASSERT_EQ(words.at(0), "bookloom") << line;
      words.erase(words.begin());
      if (words[0] == "serve") continue;  // runs until stopped: its own test serves
      const CliRun run = Cli(words);
      EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
      if (redirect) {
        EXPECT_FALSE(run.out.empty()) << line;
        EXPECT_EQ(redirect->find('/'), std::string::npos) << "writes into the checkout's folders: " << line;
      }
      ++ran;
    }
  }
  fs::current_path(cwd);
  EXPECT_GT(ran, 0);
}

TEST(Completion, ScriptsOfferEveryCommandAndOption) {
  const CliRun bash = Cli({"completion", "bash"});
  ASSERT_EQ(bash.status, 0);
  const CliRun zsh = Cli({"completion", "zsh"});
  ASSERT_EQ(zsh.status, 0);
  EXPECT_NE(zsh.out.find(bash.out), std::string::npos);
  const CliRun fish = Cli({"completion", "fish"});
  ASSERT_EQ(fish.status, 0);
  for (const cli::CommandEntry& entry : cli::CommandTable()) {
    const std::string last(entry.name.substr(entry.name.rfind(' ') + 1));
    EXPECT_NE(bash.out.find("'" + std::string(entry.name) + "')"), std::string::npos) << entry.name;
    EXPECT_NE(fish.out.find(" -a " + last + " "), std::string::npos) << entry.name;
    for (const cli::OptionEntry& o : entry.options) {
      EXPECT_NE(bash.out.find(std::string(o.name)), std::string::npos) << o.name;
      const std::string fish_name = o.name.rfind("--", 0) == 0 ? " -l " + std::string(o.name.substr(2))
                                                                 : " -s " + std::string(o.name.substr(1));
      EXPECT_NE(fish.out.find(fish_name), std::string::npos) << o.name;
    }
  }
  // The bash script parses.
  TempDir dir;
  const std::string script = dir.Write("bookloom.bash", bash.out);
  EXPECT_EQ(std::system(("bash -n '" + script + "'").c_str()), 0);
  // And the names it asks for as one types.
  const CliRun pictures = Cli({"completion", "names", "pictures"});
  EXPECT_EQ(pictures.out.substr(0, 10), "logo\nicon\n");
}

}  // namespace
}  // namespace bookloom
