#include "cli/cli.h"

#include <algorithm>
#include <iostream>

#include "bookloom_version.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "core/platform/error.h"
#include "core/platform/file_status.h"

namespace bookloom::cli {

namespace {

// A stream that drops what it is given, for --quiet.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The words before "--": options of the command line, not its operands.
std::vector<std::string> OptionWords(const std::vector<std::string>& args) {
  const auto end = std::find(args.begin(), args.end(), "--");
  return {args.begin(), end};
}

bool AsksForHelp(const std::vector<std::string>& args) {
  const std::vector<std::string> words = OptionWords(args);
  return std::any_of(words.begin(), words.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

Verbosity VerbosityOf(const std::vector<std::string>& args) {
  Verbosity verbosity = Verbosity::kNormal;
  for (const std::string& a : OptionWords(args)) {
    if (a == "--quiet" || a == "-q") verbosity = Verbosity::kQuiet;
    else if (a == "--verbose" || a == "-v") verbosity = Verbosity::kVerbose;
  }
  return verbosity;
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
  if (options.Has("--man") || options.Has("--reader-man")) {
    if (!options.positional.empty() || (options.Has("--man") && options.Has("--reader-man")))
      throw UsageError("--man and --reader-man go alone");
    io.out << (options.Has("--man") ? ManualPage() : ReaderManualPage());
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
  if (entry == nullptr) {
    const bool sub = options.positional.size() > 1 && options.positional[0] == "project";
    throw UsageError(UnknownCommandText(sub ? options.positional[1] : name, sub));
  }
  io.out << CommandHelp(*entry);
  return 0;
}

}  // namespace

void Io::Warn(Warning warning, const std::string& text) {
  if (!Quiet()) err << "warning: " << text << "\n";
  warnings.push_back(std::move(warning));
}

std::ostream& Io::Say() {
  static NullBuffer nothing;
  static std::ostream dropped(&nothing);
  return Quiet() ? dropped : out;
}

void FailOnWarnings(const Io& io, bool strict, std::string_view what) {
  if (!strict || io.warnings.empty()) return;
  const std::size_t n = io.warnings.size();
  throw Error(std::to_string(n) + (n == 1 ? " warning" : " warnings") + " and --strict: " + std::string(what) +
              " not written (fix the warning" + (n == 1 ? "" : "s") + " or leave out --strict)");
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Io io{out, err, &err == &std::cerr && StandardErrorIsTerminal(), Verbosity::kNormal, {}};
  io.verbosity = VerbosityOf(args);
  if (io.Quiet()) io.progress = false;
  if (args.empty()) {
    err << OverviewHelp();
    return kExitUsage;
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
    if (command == "import") return ImportCommand(rest, io);
    if (command == "serve") return ServeCommand(rest, io);
    if (command == "completion") return CompletionCommand(rest, io);
    err << "bookloom: " << UnknownCommandText(command, false) << "\n";
    return kExitUsage;
  } catch (const UsageError& e) {
    err << "bookloom " << name << ": " << e.what() << "\n";
    return kExitUsage;
  } catch (const Error& e) {
    err << MessageWithReason(e) << "\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace bookloom::cli
