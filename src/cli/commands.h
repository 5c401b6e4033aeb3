#pragma once
// The command groups of the bookloom tool. Each returns the exit status and
// lets bookloom::Error and UsageError reach RunCli, which reports them.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {
struct Project;
}  // namespace bookloom

namespace bookloom::cli {

struct Options;

enum class Verbosity { kQuiet, kNormal, kVerbose };

// Something the command went on without, for the author to know: printed on
// standard error and listed in --json output.
struct Warning {
  std::string kind;    // "left-out", "unreadable-folder", "missing-page", "empty-contents", "project-value"
  std::string path;    // the file or folder it is about (UTF-8)
  std::string reason;  // why, one line
};

struct Io {
  std::ostream& out;
  std::ostream& err;
  bool progress;  // standard error is a terminal: draw progress there
  Verbosity verbosity = Verbosity::kNormal;
  std::vector<Warning> warnings;  // every warning so far, in order

  bool Quiet() const { return verbosity == Verbosity::kQuiet; }
  bool Verbose() const { return verbosity == Verbosity::kVerbose; }
  // Keeps the warning and prints "warning: TEXT" unless --quiet.
  void Warn(Warning warning, const std::string& text);
  // Where summaries go: out, or nowhere under --quiet.
  std::ostream& Say();
};

// Under --strict: raises an Error that counts the warnings so far, so that
// nothing is written. No-op when there are none or strict is false.
void FailOnWarnings(const Io& io, bool strict, std::string_view what);

int InspectCommand(const std::vector<std::string>& args, Io& io);
int ExtractCommand(const std::vector<std::string>& args, Io& io);
int ProjectCommand(const std::vector<std::string>& args, Io& io);
int CompileCommand(const std::vector<std::string>& args, Io& io);
int BuildCommand(const std::vector<std::string>& args, Io& io);
int ExportCommand(const std::vector<std::string>& args, Io& io);
int ImportCommand(const std::vector<std::string>& args, Io& io);
int ServeCommand(const std::vector<std::string>& args, Io& io);
int CompletionCommand(const std::vector<std::string>& args, Io& io);

// Makes project a new project of source_dir as "project new" does: reset
// from the saved defaults, the source folder (and --about-dir) scanned, the
// contents built from the folders (--caption, --filter), --title applied,
// --home as the home page; files and folders left out are warned of.
void NewProjectFromFolder(const std::string& source_dir, const Options& options, Io& io, Project& project);

// OpenProject, where a file that is no project says so: "X is not a
// Bookloom project (Unable To Read Stream)". Values of the file that could
// not be taken as they stand are warned of on io.err.
void OpenProjectFile(Project& project, const std::string& path, Io& io);

// Replaces project's contents by the outline file at outline_path; every
// line that cannot be taken is reported in one Error, as "FILE:LINE: text".
void ImportOutline(Project& project, const std::string& outline_path);

// Whether a file of a book counts as a page in the summaries: the contents'
// page kinds, and XHTML pages (as books imported from EPUB have them), which
// the reader shows as pages too.
bool CountsAsPage(std::string_view name);

}  // namespace bookloom::cli
