#include "cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "bookloom_version.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "core/platform/error.h"

namespace bookloom::cli {

namespace {

bool AsksForHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// "bookloom project --help": the project subcommands.
std::string ProjectHelp() {
  std::string out = "Usage: bookloom project SUBCOMMAND ...\n\nSubcommands:\n";
  for (const CommandEntry& entry : CommandTable()) {
    if (entry.name.rfind("project ", 0) != 0) continue;
    std::string line = "  " + std::string(entry.name.substr(8)) + " " + std::string(entry.synopsis);
    out += line + "\n      " + std::string(entry.summary) + "\n";
  }
  out += "\n'bookloom project SUBCOMMAND --help' explains a subcommand and its options.\n";
  return out;
}

// "bookloom help [COMMAND]".
int HelpCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("help"), args);
  if (options.Has("--man")) {
    if (!options.positional.empty()) throw UsageError("--man takes no COMMAND");
    io.out << ManualPage();
    return 0;
  }
  std::string name;
  for (const std::string& word : options.positional) name += (name.empty() ? "" : " ") + word;
  if (name.empty()) {
    io.out << OverviewHelp();
    return 0;
  }
  if (name == "project") {
    io.out << ProjectHelp();
    return 0;
  }
  const CommandEntry* entry = FindCommand(name);
  if (entry == nullptr) throw UsageError("no command '" + name + "' (see bookloom --help)");
  io.out << CommandHelp(*entry);
  return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Io io{out, err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1};
  if (args.empty()) {
    err << OverviewHelp();
    return 2;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // The name errors are reported under: "project new" for its subcommands.
  std::string name = command;
  if (command == "project" && !rest.empty() && FindCommand("project " + rest[0])) name += " " + rest[0];
  try {
    if (command == "--help" || command == "-h") {
      out << OverviewHelp();
      return 0;
    }
    if (command == "--version") {
      out << "bookloom " BOOKLOOM_VERSION "\n";
      return 0;
    }
    if (const CommandEntry* entry = FindCommand(name); entry && AsksForHelp(rest)) {
      out << CommandHelp(*entry);
      return 0;
    }
    if (command == "help") return HelpCommand(rest, io);
    if (command == "project" && name == command && AsksForHelp(rest)) {
      out << ProjectHelp();
      return 0;
    }
    if (command == "inspect") return InspectCommand(rest, io);
    if (command == "extract") return ExtractCommand(rest, io);
    if (command == "project") return ProjectCommand(rest, io);
    if (command == "compile") return CompileCommand(rest, io);
    if (command == "build") return BuildCommand(rest, io);
    if (command == "export") return ExportCommand(rest, io);
    err << "bookloom: unknown command '" << command << "'\n\n" << OverviewHelp();
    return 2;
  } catch (const UsageError& e) {
    err << "bookloom " << name << ": " << e.what() << "\n";
    return 2;
  } catch (const Error& e) {
    err << MessageWithReason(e) << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
}

}  // namespace bookloom::cli
