// "bookloom export": a project or a folder of pages as an EPUB 3 book or as a
// static web book.
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "reader/resource/runtime_resource.h"
#include "core/appearance/theme.h"
#include "core/export/epub_export.h"
#include "core/platform/tool_folder.h"
#include "core/shell/tool_choices.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/sources/file_helpers.h"
#include "webbook/web_export.h"

namespace bookloom::cli {

namespace {

// A BCP 47 language tag as e-readers take it: "en", "de-CH", "zh-Hans".
bool IsLanguageTag(const std::string& tag) {
  std::size_t start = 0, part = 0;
  while (start <= tag.size()) {
    std::size_t end = tag.find('-', start);
    if (end == std::string::npos) end = tag.size();
    const std::size_t n = end - start;
    if (n == 0 || n > 8 || (part == 0 && (n < 2 || n > 3))) return false;
    for (std::size_t i = start; i < end; ++i)
      if (!std::isalnum(static_cast<unsigned char>(tag[i])) ||
          (part == 0 && !std::isalpha(static_cast<unsigned char>(tag[i]))))
        return false;
    start = end + 1;
    ++part;
  }
  return true;
}

// The project a folder becomes, as build makes it, with the contents of an
// outline in place of the folders' when one is given.
void FolderBook(const std::string& folder, const Options& options, Io& io, Project& project) {
  NewProjectFromFolder(folder, options, io, project);
  if (const auto outline = options.Get("--contents")) ImportOutline(project, *outline);
}

// The project of the command's input: a project file or a folder.
void InputProject(const Options& options, Io& io, Project& project) {
  const std::string input = AbsolutePath(options.positional[0]);
  std::error_code ec;
  if (std::filesystem::is_directory(input, ec)) {
    FolderBook(input, options, io, project);
  } else {
    for (const char* folder_only : {"--filter", "--caption", "--contents", "--home"})
      if (options.Get(folder_only)) throw UsageError(std::string(folder_only) + " applies to a SOURCE_DIR only");
    OpenProjectFile(project, input, io);
    if (const auto title = options.Get("--title")) project.settings.Title = Utf8ToRecord(*title);
  }
}

int ExportWebCommand(const Options& options, const std::string& output, Io& io) {
  for (const char* epub_only : {"--language", "--cover"})
    if (options.Get(epub_only)) throw UsageError(std::string(epub_only) + " applies to --format epub only");
  WebExportOptions web;
  web.output_dir = AbsolutePath(output);
  web.force = options.Has("--force");
  Project project;
  InputProject(options, io, project);
  if (!project.settings.Language.empty())
    web.language_file = FindLanguageFile(ToolFolder(), project.settings.Language);
  for (const ThemeListEntry& theme : ListThemes(ToolFolder())) web.theme_paths.push_back(theme.folder);
  const WebExportReport report = ExportWeb(project, web);
  io.Say() << "Exported " << report.output_dir << ": " << report.pages << (report.pages == 1 ? " file" : " files")
           << " of the book, " << report.indexed_pages << (report.indexed_pages == 1 ? " page" : " pages")
           << " searched, " << SizeText(report.size) << " in " << report.files << " files\n";
  return 0;
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("export"), args);
  if (options.positional.size() != 1) throw UsageError("export needs one PROJECT.ebj or SOURCE_DIR");
  const std::string format = options.Get("--format").value_or("epub");
  if (format != "epub" && format != "web") throw UsageError("--format must be epub or web");
  const auto output = options.Get("-o");
  if (!output || output->empty()) throw UsageError(format == "web" ? "export needs -o DIR" : "export needs -o BOOK.epub");
  if (format == "web") return ExportWebCommand(options, *output, io);
  if (options.Has("--force")) throw UsageError("--force applies to --format web only");

  EpubExportOptions epub;
  epub.output_path = AbsolutePath(*output);
  if (const auto language = options.Get("--language")) {
    if (!IsLanguageTag(*language))
      throw UsageError("--language takes a language tag such as en, de or zh-CN, not '" + *language + "'");
    epub.language = *language;
  }
  if (const auto cover = options.Get("--cover")) epub.cover_picture = AbsolutePath(*cover);

  Project project;
  InputProject(options, io, project);

  const EpubExportReport report = ExportEpub(project, epub);
  for (const std::string& page : report.unparsed_pages)
    io.Warn({"not-html", page, "could not be read as HTML; it is kept as plain text"},
            page + " could not be read as HTML; it is kept as plain text");
  for (const std::string& node : report.left_out_nodes)
    io.Warn({"missing-page", node, "opens no page of the book; the navigation leaves it out"},
            "the contents entry \"" + node + "\" opens no page of the book; the navigation leaves it out");
  if (!report.removed_links.empty()) {
    const std::size_t n = report.removed_links.size();
    io.Warn({"removed-links", report.removed_links.front(), std::to_string(n) + " links to files outside the book"},
            std::to_string(n) + (n == 1 ? " link points" : " links point") +
                " to files that are not in the book and were removed (first: " + report.removed_links.front() + ")");
  }
  io.Say() << "Exported " << report.output_path << ": " << report.pages << (report.pages == 1 ? " page, " : " pages, ")
         << report.other_files << (report.other_files == 1 ? " other file, " : " other files, ")
         << SizeText(report.size) << "\n";
  return 0;
}

}  // namespace bookloom::cli
