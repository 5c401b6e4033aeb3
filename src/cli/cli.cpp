#include "cli/cli.h"

#include <unistd.h>

#include <iostream>

#include "cli/commands.h"
#include "cli/options.h"
#include "core/platform/error.h"

namespace bookloom::cli {

namespace {

constexpr const char* kUsage =
    "Usage: bookloom COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  inspect FILE [--nested MEMBER]     list the members of an archive, each verified\n"
    "  extract FILE MEMBER [-o PATH]      write one member to PATH or standard output\n"
    "  project new SOURCE_DIR -o PROJECT.ebj [--about-dir DIR] [--title TEXT]\n"
    "              [--caption title|filename] [--filter MASKS]\n"
    "                                     make a project from a folder of pages\n"
    "  project show PROJECT.ebj           print a project's settings, contents and files\n"
    "  compile PROJECT.ebj [-o OUT] [--compression none|fast|good|best] [--language NAME]\n"
    "              [--target linux|windows]\n"
    "                                     compile a project into an eBook (its OutFile without -o)\n"
    "  build SOURCE_DIR -o OUT [--about-dir DIR] [--title TEXT] [--caption title|filename]\n"
    "              [--filter MASKS] [--compression none|fast|good|best] [--skin NAME]\n"
    "              [--language NAME] [--show-contents] [--save-project PROJECT.ebj]\n"
    "              [--target linux|windows]\n"
    "                                     make a new project of a folder and compile it\n"
    "\n"
    "--target windows makes an eBook for 32-bit Windows (an OUT without extension\n"
    "takes \".exe\"); the default is an eBook for this machine, Linux.\n"
    "  --version, --help\n";

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Io io{out, err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1};
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    if (command == "--help" || command == "-h" || command == "help") {
      out << kUsage;
      return 0;
    }
    if (command == "--version") {
      out << "bookloom 1.5.0\n";
      return 0;
    }
    if (command == "inspect") return InspectCommand(rest, io);
    if (command == "extract") return ExtractCommand(rest, io);
    if (command == "project") return ProjectCommand(rest, io);
    if (command == "compile") return CompileCommand(rest, io);
    if (command == "build") return BuildCommand(rest, io);
    err << "bookloom: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
  } catch (const UsageError& e) {
    err << "bookloom " << command << ": " << e.what() << "\n";
    return 2;
  } catch (const Error& e) {
    err << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
}

}  // namespace bookloom::cli
