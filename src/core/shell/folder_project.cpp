#include "core/shell/folder_project.h"

#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/shell/project_reset.h"
#include "core/sources/file_helpers.h"
#include "core/sources/source_scan.h"

namespace bookloom {

namespace {

struct ScanTarget {
  FileList& rows;
  std::string& folder_path;
  std::string& count_text;
  std::string& size_text;
};

void ScanInto(const std::string& folder, std::string_view missing_message, const FolderProjectOptions& options,
              ScanTarget target, std::vector<std::string>* unreadable_folders) {
  SourceScanner scanner;
  scanner.OnProgress = options.on_progress;
  SourceScanResult result = scanner.Run(folder, options.cancel);
  if (!result.folder_path) Raise(missing_message, folder);
  if (unreadable_folders) {
    unreadable_folders->insert(unreadable_folders->end(), result.unreadable_folders.begin(),
                               result.unreadable_folders.end());
  }
  target.rows = std::move(result.rows);
  target.folder_path = *result.folder_path;
  target.count_text = result.totals->CountText();
  target.size_text = result.totals->SizeText();
}

}  // namespace

void NewProjectFromFolder(Project& project, const FolderProjectOptions& options, std::string_view tool_folder,
                          std::vector<std::string>* unreadable_folders) {
  ResetProject(project, tool_folder);
  TProjectSettings& s = project.settings;
  ScanInto(options.source_folder, kSourceFolderMissing, options,
           {project.source_files, s.FilePath, s.FilesCount, s.FilesSize}, unreadable_folders);
  if (options.about_folder) {
    ScanInto(*options.about_folder, kAboutFolderMissing, options,
             {project.about_files, s.AboutPath, s.AboutCount, s.AboutSize}, unreadable_folders);
  }
  BuildOptions build = options.build;
  build.source_folder = s.FilePath;
  CreateWithFolders(project.contents, options.source_folder, build);
  if (options.title) s.Title = *options.title;
}

std::optional<std::string> StartPage(const Project& project) {
  for (std::string_view name : {"index.htm", "index.html", "default.htm", "default.html"}) {
    for (const FileEntry& row : project.source_files)
      if (row.relative_dir.empty() && SameText(row.name, name)) return FullPath(project.settings.FilePath, row);
  }
  return std::nullopt;
}

std::optional<std::string> AboutStartPage(const Project& project) {
  const FileList& rows = project.about_files;
  for (std::string_view name : {"index.htm", "index.html", "about.htm", "about.html"}) {
    for (const FileEntry& row : rows)
      if (row.relative_dir.empty() && SameText(row.name, name)) return FullPath(project.settings.AboutPath, row);
  }
  for (const FileEntry& row : rows) {
    const std::string ext = AsciiLower(ExtensionOf(row.name));
    if (ext == ".htm" || ext == ".html") return FullPath(project.settings.AboutPath, row);
  }
  return std::nullopt;
}

}  // namespace bookloom
