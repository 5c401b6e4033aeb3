#include "core/shell/moved_project.h"

#include <filesystem>

#include "core/platform/fs_path.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/shell/settings_text.h"

namespace bookloom {

namespace {

namespace fs = std::filesystem;

// The folder of path, with its trailing separator.
std::string FolderOf(const std::string& path) {
  const std::string absolute = AbsolutePath(path);
  return absolute.substr(0, absolute.size() - LocalFileNamePart(absolute).size());
}

// path at the place relative to to that it has relative to from; nothing
// when it has none (another drive, an empty path).
std::optional<std::string> Rebased(const std::string& path, const std::string& from, const std::string& to) {
  if (path.empty()) return std::nullopt;
  const fs::path relative = FsPath(path).lexically_relative(FsPath(from));
  if (relative.empty()) return std::nullopt;
  std::string rebased = Utf8Path((FsPath(to) / relative).lexically_normal());
  // A folder keeps exactly one trailing separator.
  const bool folder = path.back() == kNativeSeparator;
  while (rebased.size() > 1 && rebased.back() == kNativeSeparator) rebased.pop_back();
  if (folder) rebased += kNativeSeparator;
  return rebased;
}

bool Exists(const std::string& path) { return !path.empty() && (FileExists(path) || DirectoryExists(path)); }

}  // namespace

std::string ProjectFolderLine(const std::string& path) {
  return std::string(kProjectFolderKey) + "=" + FolderOf(path);
}

std::optional<std::string> FollowMovedProject(Project& project, const std::string& path) {
  std::optional<std::string> saved_folder;
  for (SettingsSection& section : project.unread.settings) {
    if (!SameText(section.header, kFilesSection)) continue;
    std::erase_if(section.lines, [&saved_folder](const std::string& line) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos || !SameText(std::string_view(line).substr(0, eq), kProjectFolderKey)) return false;
      if (!saved_folder) saved_folder = line.substr(eq + 1);
      return true;
    });
  }
  std::erase_if(project.unread.settings,
                [](const SettingsSection& s) { return s.lines.empty() && SameText(s.header, kFilesSection); });

  const std::string folder = FolderOf(path);
  if (!saved_folder || saved_folder->empty() || SameText(*saved_folder, folder)) return std::nullopt;
  TProjectSettings& s = project.settings;
  // Only a missing folder that stands beside the project file moves it.
  bool moved = false;
  for (const std::string* setting : {&s.FilePath, &s.AboutPath}) {
    if (setting->empty() || DirectoryExists(*setting)) continue;
    const auto rebased = Rebased(*setting, *saved_folder, folder);
    if (rebased && DirectoryExists(*rebased)) moved = true;
  }
  if (!moved) return std::nullopt;
  for (std::string* setting : {&s.FilePath, &s.AboutPath, &s.Homepage, &s.Default, &s.AboutURL, &s.SplashName,
                               &s.AboutImage}) {
    if (Exists(*setting)) continue;
    if (const auto rebased = Rebased(*setting, *saved_folder, folder); rebased && Exists(*rebased))
      *setting = *rebased;
  }
  if (const auto rebased = Rebased(s.OutFile, *saved_folder, folder);
      rebased && !DirectoryExists(FolderOf(s.OutFile)) && DirectoryExists(FolderOf(*rebased)))
    s.OutFile = *rebased;
  return "the project was saved in " + *saved_folder + "; its folders are missing there and are taken from " +
         folder + ", where they stand beside the project file";
}

}  // namespace bookloom
