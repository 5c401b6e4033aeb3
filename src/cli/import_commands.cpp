// "bookloom import": an EPUB or a compiled help file as a folder of pages and
// a project.
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "core/import/book_import.h"
#include "core/platform/paths.h"
#include "core/platform/tool_folder.h"
#include "core/shell/project_file.h"

namespace bookloom::cli {

int ImportCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("import"), args);
  if (options.positional.size() != 1) throw UsageError("import needs one BOOK.epub or BOOK.chm");
  const auto folder = options.Get("-o");
  if (!folder || folder->empty()) throw UsageError("import needs -o FOLDER, a new or empty folder for the pages");

  Project project;
  const ImportReport report = ImportBook(AbsolutePath(options.positional[0]), AbsolutePath(*folder), ToolFolder(), project);
  for (const std::string& name : report.renamed)
    io.err << "renamed " << name << ": the original name cannot be kept in an eBook\n";
  for (const std::string& name : report.left_out) io.err << "warning: left out " << name << "\n";
  io.out << "Imported " << options.positional[0] << " into " << AbsolutePath(*folder) << ": " << report.files
         << (report.files == 1 ? " file, " : " files, ") << project.contents.Count()
         << (project.contents.Count() == 1 ? " contents entry" : " contents entries");
  if (report.keywords > 0) io.out << ", " << report.keywords << " index keywords";
  io.out << "\n";
  if (const auto save = options.Get("--project")) {
    if (save->empty()) throw UsageError("--project needs a file name");
    SaveProject(project, AbsolutePath(*save));
    io.out << "Saved " << AbsolutePath(*save) << "\n";
  }
  return 0;
}

}  // namespace bookloom::cli
