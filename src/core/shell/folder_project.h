#pragma once
// A new project made from folders of pages, as both front ends offer it:
// the project reset, the source (and about) folder scanned, the contents
// built from the folders, and the pages a reader opens first.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/contents/folder_builder.h"
#include "core/shell/project.h"

namespace bookloom {

inline constexpr std::string_view kSourceFolderMissing = "Source folder does not exist: %s";
inline constexpr std::string_view kAboutFolderMissing = "About folder does not exist: %s";

struct FolderProjectOptions {
  // Absolute folder texts (native, trailing separator optional).
  std::string source_folder;
  std::optional<std::string> about_folder;
  // Filter and caption choice of the contents; the source folder path is
  // filled in from the scan.
  BuildOptions build;
  // The title in the record encoding; none keeps the reset's.
  std::optional<std::string> title;
  // Raised with each directory being scanned, on the caller's thread.
  std::function<void(const std::string& directory)> on_progress;
  // Set by another thread to end the scans early (the rows found so far stay).
  const std::atomic<bool>* cancel = nullptr;
};

// Makes project a new project of options.source_folder: ResetProject from
// the saved defaults of tool_folder, the folders scanned ("Source folder does
// not exist: %s", "About folder does not exist: %s"), and the contents built
// from the source folder. Folders that could not be read are appended to
// unreadable_folders when given: their files are missing from the lists.
void NewProjectFromFolder(Project& project, const FolderProjectOptions& options, std::string_view tool_folder,
                          std::vector<std::string>* unreadable_folders = nullptr);

// The page of the source folder's own level that a reader opens first, when
// the folder has one of the usual names (index.htm, index.html, default.htm,
// default.html), as a full path.
std::optional<std::string> StartPage(const Project& project);

// The start page of the about dialog: an index page of the about folder,
// else its first HTML page, as a full path.
std::optional<std::string> AboutStartPage(const Project& project);

}  // namespace bookloom
