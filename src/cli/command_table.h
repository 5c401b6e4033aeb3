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
  std::string_view alias = {};  // another name of it ("--output" for "-o"); may be empty
};

struct CommandEntry {
  std::string_view name;      // "build", "project new"
  std::string_view synopsis;  // the words after the name
  std::string_view summary;   // one line
  std::string_view details;   // a paragraph for help and manual; may be empty
  std::vector<OptionEntry> options;
  // Command lines that run as written from the source checkout, each with
  // what it does after " # ".
  std::vector<std::string_view> examples = {};
};

// The exit status of every command: the same kind of problem gives the same
// status everywhere.
enum ExitStatus : int {
  kExitSuccess = 0,
  // The command line was understood, but what it names cannot be done: a
  // missing or damaged file, a page or skin that is not there, a failed
  // check, a warning under --strict.
  kExitFailure = 1,
  // The command line itself is wrong: an unknown command or option, a
  // missing or extra word, a value outside the ones an option takes.
  kExitUsage = 2,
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
// The words a mistyped command is compared with: "build", "project new", ...
std::vector<std::string> CommandNames();
// "unknown command 'biuld', did you mean build?" for a word that names no
// command; project subcommands are looked up under "project".
std::string UnknownCommandText(std::string_view typed, bool project_subcommand);

// "bookloom --help": every command with its summary.
std::string OverviewHelp();
// The manual page bookloom(1) in roff.
std::string ManualPage();
// The manual page of an eBook's own options, bookloom-reader(1), in roff.
std::string ReaderManualPage();
// The date of this release for the manual pages ("2027-01-03").
std::string_view ManualDate();

}  // namespace bookloom::cli
