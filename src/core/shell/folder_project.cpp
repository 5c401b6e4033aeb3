#include "core/shell/folder_project.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <unordered_map>
#include <unordered_set>


#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/fs_path.h"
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
              ScanTarget target, FolderProjectReport* report, const FolderSnapshot* snapshot = nullptr) {
  SourceScanner scanner;
  scanner.OnProgress = options.on_progress;
  scanner.SetExclude(options.exclude);
  SourceScanResult result = scanner.Run(folder, options.cancel, snapshot);
  if (!result.folder_path) Raise(missing_message, folder);
  if (report) {
    report->unreadable_folders.insert(report->unreadable_folders.end(), result.unreadable_folders.begin(),
                                      result.unreadable_folders.end());
    for (LeftOutFile& file : result.left_out) {
      file.path.insert(0, *result.folder_path);
      report->left_out_files.push_back(std::move(file));
    }
  }
  target.rows = std::move(result.rows);
  target.folder_path = *result.folder_path;
  target.count_text = result.totals->CountText();
  target.size_text = result.totals->SizeText();
}

}  // namespace

void NewProjectFromFolder(Project& project, const FolderProjectOptions& options, std::string_view tool_folder,
                          FolderProjectReport* report) {
  ResetProject(project, tool_folder);
  TProjectSettings& s = project.settings;
  // The source folder is read once, for its file list and its contents.
  FolderSnapshot source;
  const std::atomic<bool>* cancel = options.cancel;
  source.Take(
      options.source_folder, [cancel] { return cancel && cancel->load(std::memory_order_relaxed); },
      options.on_progress, FolderRules{options.source_folder, options.exclude});
  s.Exclude = JoinPatterns(options.exclude);
  // The contents are built from the folders while the lists are made; both
  // only read the snapshot. Should a scan fail, the future still waits for
  // the builder before the error leaves.
  BuildOptions build = options.build;
  build.source_folder = WithTrailingBackslash(options.source_folder);
  build.folders = &source;
  build.exclude = options.exclude;
  std::future<void> contents = std::async(std::launch::async, [&project, &options, &build] {
    CreateWithFolders(project.contents, options.source_folder, build);
  });
  ScanInto(options.source_folder, kSourceFolderMissing, options,
           {project.source_files, s.FilePath, s.FilesCount, s.FilesSize}, report, &source);
  if (options.about_folder) {
    ScanInto(*options.about_folder, kAboutFolderMissing, options,
             {project.about_files, s.AboutPath, s.AboutCount, s.AboutSize}, report);
  }
  contents.get();
  if (options.home) {
    const auto page = SourcePage(project, *options.home);
    if (!page) Raise(kHomePageMissing, *options.home);
    s.Homepage = s.Default = *page;
  } else if (const auto home = StartPage(project)) {
    s.Homepage = s.Default = *home;
  }
  // The book opens at its home page; it leads the contents too.
  PutHomePageFirst(project);
  s.Title = options.title ? *options.title : TitleFromFolder(project);
  if (options.about_folder) {
    s.AboutKind = AboutDialogKind::kHtmlDialog;
    if (const auto start = AboutStartPage(project)) s.AboutURL = *start;
  }
  s.OutFile = BookOutputPath(project);
}

std::string BookOutputPath(const Project& project, std::string_view extension) {
  const TProjectSettings& s = project.settings;
  if (s.FilePath.empty()) return {};
  std::string folder = s.FilePath;
  while (folder.size() > 1 && folder.back() == kNativeSeparator) folder.pop_back();
  const std::string folder_name = LocalFileNamePart(folder);
  const std::string parent = folder.substr(0, folder.size() - folder_name.size());
  const auto file_name = [](std::string_view text) {
    std::string name;
    for (const char c : text) {
      const bool bad =
          static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
      name += bad ? '_' : c;
    }
    // No name of blanks and dots alone, none that hides itself.
    const std::size_t first = name.find_first_not_of(" .");
    const std::size_t last = name.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  };
  // The title names the book once it is the author's, not the initial one.
  std::string name = s.Title == kDefaultTitle ? std::string() : file_name(s.Title);
  if (name.empty()) name = file_name(folder_name);
  if (name.empty()) return {};
  std::string path = WithTrailingSeparator(parent.empty() ? std::string(1, kNativeSeparator) : parent) + name +
                     std::string(extension);
  if (DirectoryExists(path)) path += "-ebook";
  return path;
}

std::optional<std::string> StartPage(const Project& project) {
  // The folder that holds every page of the contents: the source folder
  // itself, or the one folder a manual keeps all its pages in ("en\").
  std::optional<std::string> pages_folder;
  for (const ContentsNode* node : project.contents.InTreeOrder()) {
    const std::string& link = node->Link();
    const std::size_t colon = link.find(':');
    if (link.empty() || (colon != std::string::npos && colon > 1 && link.find_first_of("\\/") > colon)) continue;
    std::string folder = link.substr(0, link.find('#'));
    std::replace(folder.begin(), folder.end(), '/', '\\');
    const std::size_t slash = folder.rfind('\\');
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    if (!pages_folder) {
      pages_folder = std::move(folder);
      continue;
    }
    // Keep the leading folders the two have in common.
    std::size_t same = 0;
    while (same < pages_folder->size()) {
      const std::size_t end = pages_folder->find('\\', same) + 1;
      if (end > folder.size() || folder[end - 1] != '\\' ||
          !SameText(std::string_view(*pages_folder).substr(same, end - same),
                    std::string_view(folder).substr(same, end - same)))
        break;
      same = end;
    }
    pages_folder->resize(same);
    if (pages_folder->empty()) break;
  }
  const std::string index_folder = pages_folder.value_or(std::string());
  for (std::string_view name : {"index.htm", "index.html", "default.htm", "default.html"}) {
    for (const FileEntry& row : project.source_files)
      if (SameText(row.relative_dir, index_folder) && SameText(row.name, name))
        return FullPath(project.settings.FilePath, row);
  }
  for (const ContentsNode* node : project.contents.InTreeOrder()) {
    if (node->Link().empty()) continue;
    if (auto page = SourcePage(project, node->Link())) return page;
  }
  return std::nullopt;
}

std::optional<std::string> SourcePage(const Project& project, std::string_view relative_path) {
  std::string wanted(relative_path);
  std::replace(wanted.begin(), wanted.end(), '/', '\\');
  for (const FileEntry& row : project.source_files)
    if (SameText(row.RelativePath(), wanted)) return FullPath(project.settings.FilePath, row);
  return std::nullopt;
}

std::vector<std::string> MissingContentsPages(const Project& project) {
  // The rows by their path without regard to letter case, the first of
  // equal ones as SourcePage finds it: a large book has tens of thousands of
  // rows and of links, and looking each link up row by row took minutes.
  std::unordered_map<std::string, const FileEntry*> rows;
  rows.reserve(project.source_files.size());
  for (const FileEntry& row : project.source_files) rows.try_emplace(UpperName(row.RelativePath()), &row);
  std::vector<std::string> missing;
  std::unordered_set<std::string> named;
  for (const ContentsNode* node : project.contents.InTreeOrder()) {
    const std::string& link = node->Link();
    if (link.empty()) continue;
    // "http:", "mailto:" and the like lead outside the book ("c:\" is a drive).
    const std::size_t colon = link.find(':');
    if (colon != std::string::npos && colon > 1 && link.find_first_of("\\/") > colon) continue;
    const std::string file = link.substr(0, link.find('#'));
    if (file.empty()) continue;
    std::string wanted = file;
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    const auto row = rows.find(UpperName(wanted));
    std::error_code ec;
    if (row != rows.end() &&
        std::filesystem::is_regular_file(FsPath(FullPath(project.settings.FilePath, *row->second)), ec))
      continue;
    if (named.insert(file).second) missing.push_back(file);
  }
  return missing;
}

std::string TitleFromFolder(const Project& project) {
  const TProjectSettings& s = project.settings;
  std::string page_title;
  const bool titled = !s.Homepage.empty() && ReadPageTitle(s.Homepage, page_title) && !page_title.empty();
  if (titled) return page_title;
  std::string folder = s.FilePath;
  while (folder.size() > 1 && folder.back() == kNativeSeparator) folder.pop_back();
  return EncodeFromUtf8Lossy(LocalFileNamePart(folder), RecordCodePage());
}

bool PutHomePageFirst(Project& project) {
  const std::string& home = project.settings.Homepage;
  if (home.empty() || project.contents.Empty()) return false;
  const std::string link = RelativeDir(project.settings.FilePath, home);
  for (const ContentsNode* node : project.contents.InTreeOrder()) {
    if (!SameText(node->Link(), link)) continue;
    ContentsNode* top = const_cast<ContentsNode*>(node);
    while (top->Parent() != nullptr) top = top->Parent();
    if (top == project.contents.First()) return false;
    return project.contents.Move(top, project.contents.First(), AttachMode::kInsert);
  }
  return false;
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
