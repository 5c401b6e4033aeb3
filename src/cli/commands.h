#pragma once
// The command groups of the bookloom tool. Each returns the exit status and
// lets bookloom::Error and UsageError reach RunCli, which reports them.
#include <iosfwd>
#include <string>
#include <vector>

namespace bookloom {
struct Project;
}  // namespace bookloom

namespace bookloom::cli {

struct Options;

struct Io {
  std::ostream& out;
  std::ostream& err;
  bool progress;  // standard error is a terminal: draw progress there
};

int InspectCommand(const std::vector<std::string>& args, Io& io);
int ExtractCommand(const std::vector<std::string>& args, Io& io);
int ProjectCommand(const std::vector<std::string>& args, Io& io);
int CompileCommand(const std::vector<std::string>& args, Io& io);
int BuildCommand(const std::vector<std::string>& args, Io& io);
int ExportCommand(const std::vector<std::string>& args, Io& io);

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

}  // namespace bookloom::cli
