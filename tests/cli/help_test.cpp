// The help of every command, the manual page and the parser agree: each
// option the help or the manual lists is one the parser takes, and the
// other way round.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "support/cli_run.h"

namespace bookloom {
namespace {

using testing::Cli;
using testing::CliRun;

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// An option's name as listed before its other name: "-o," is -o.
std::string OptionName(std::string word) {
  if (!word.empty() && word.back() == ',') word.pop_back();
  return word;
}

// The options a help text lists: the first word of each line of its
// "Options:" part that starts with "  -", up to its examples.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::string part = help.substr(help.find("\nOptions:\n"));
  part = part.substr(0, part.find("\nExamples:\n"));
  std::istringstream in(part);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  -", 0) == 0) options.insert(OptionName(Words(line)[0]));
  return options;
}

// The options the manual lists under each command's heading.
std::map<std::string, std::set<std::string>> ManualOptions(const std::string& page) {
  std::map<std::string, std::set<std::string>> out;
  std::string command;
  std::istringstream in(page);
  const auto unescape = [](std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
  };
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) command.clear();  // a section after the commands
    if (line.rfind(".SS \"", 0) == 0) {
      command.clear();
      for (const std::string& w : Words(unescape(line.substr(5)))) {
        if (w.empty() || !std::islower(static_cast<unsigned char>(w[0]))) break;
        command += (command.empty() ? "" : " ") + w;
      }
      out[command];
    } else if (line.rfind(".B ", 0) == 0 && !command.empty()) {
      out[command].insert(OptionName(unescape(Words(line.substr(3))[0])));
    }
  }
  return out;
}

// Runs a command with one option to see whether the parser knows it.
bool ParserTakes(const cli::CommandEntry& entry, const cli::OptionEntry& option) {
  std::vector<std::string> args = Words(entry.name);
  args.push_back(std::string(option.name));
  if (!option.value.empty()) args.push_back("x");
  const CliRun run = Cli(args);
  return run.err.find("unknown option") == std::string::npos;
}

TEST(Help, HelpManualAndParserListTheSameOptions) {
  const auto manual = ManualOptions(Cli({"help", "--man"}).out);
  for (const cli::CommandEntry& entry : cli::CommandTable()) {
    SCOPED_TRACE(std::string(entry.name));
    std::set<std::string> listed;
    for (const cli::OptionEntry& o : entry.options) {
      listed.insert(std::string(o.name));
      EXPECT_TRUE(ParserTakes(entry, o)) << o.name;
      EXPECT_NE(std::string(o.help).find_first_not_of(' '), std::string::npos) << o.name;
    }
    std::vector<std::string> words = Words(entry.name);
    words.push_back("--help");
    const CliRun help = Cli(words);
    ASSERT_EQ(help.status, 0);
    std::set<std::string> with_help = listed;
    with_help.insert("--help");
    EXPECT_EQ(HelpOptions(help.out), with_help);
    // -h and "help COMMAND" give the same text.
    words.back() = "-h";
    EXPECT_EQ(Cli(words).out, help.out);
    std::vector<std::string> help_command = {"help"};
    for (const std::string& w : Words(entry.name)) help_command.push_back(w);
    EXPECT_EQ(Cli(help_command).out, help.out);

    ASSERT_TRUE(manual.count(std::string(entry.name)));
    EXPECT_EQ(manual.at(std::string(entry.name)), listed);
    // Something that is not listed is refused, with a pointer to the help.
    std::vector<std::string> unknown = Words(entry.name);
    unknown.push_back("--no-such-option");
    const CliRun refused = Cli(unknown);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("unknown option --no-such-option (see bookloom " + std::string(entry.name) + " --help)"),
              std::string::npos)
        << refused.err;
  }
  EXPECT_EQ(manual.size(), cli::CommandTable().size());
}

TEST(Help, OverviewNamesEveryCommand) {
  const CliRun run = Cli({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const cli::CommandEntry& entry : cli::CommandTable())
    EXPECT_NE(run.out.find("\n  " + std::string(entry.name) + " "), std::string::npos) << entry.name;
  EXPECT_EQ(Cli({"help"}).out, run.out);
  EXPECT_EQ(Cli({"help", "weave"}).status, 2);
  // Every line fits a terminal of 80 columns.
  for (const cli::CommandEntry& entry : cli::CommandTable()) {
    std::istringstream in(cli::CommandHelp(entry));
    for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 79u) << line;
  }
}

}  // namespace
}  // namespace bookloom
