#pragma once
// Every command of the bookloom tool with its options: the one table from
// which the parser takes the options it accepts and the help and the manual
// page take their text, so that the three cannot differ.
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace bookloom::cli {

struct OptionEntry {
  std::string_view name;   // "--title", "-o"
  std::string_view value;  // "TEXT"; empty for an option without value
  std::string_view help;   // one line: what it does, its default, its values
};

struct CommandEntry {
  std::string_view name;      // "build", "project new"
  std::string_view synopsis;  // the words after the name
  std::string_view summary;   // one line
  std::string_view details;   // a paragraph for help and manual; may be empty
  std::vector<OptionEntry> options;
};

// The commands in the order help lists them.
const std::vector<CommandEntry>& CommandTable();
// The command named name ("project new"), or nullptr.
const CommandEntry* FindCommand(std::string_view name);

// Reads args by entry's options; an unknown option is a UsageError that
// points to the command's --help.
Options ParseCommand(const CommandEntry& entry, const std::vector<std::string>& args);

// "bookloom COMMAND --help": synopsis, summary, details and one line per option.
std::string CommandHelp(const CommandEntry& entry);
// "bookloom --help": every command with its summary.
std::string OverviewHelp();
// The manual page bookloom(1) in roff.
std::string ManualPage();

}  // namespace bookloom::cli
