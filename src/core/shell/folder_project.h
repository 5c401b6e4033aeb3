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
#include "core/sources/source_scan.h"

namespace bookloom {

inline constexpr std::string_view kSourceFolderMissing = "Source folder does not exist: %s";
inline constexpr std::string_view kAboutFolderMissing = "About folder does not exist: %s";
inline constexpr std::string_view kHomePageMissing = "The home page %s is not a file of the source folder";

struct FolderProjectOptions {
  // Absolute folder texts (native, trailing separator optional).
  std::string source_folder;
  std::optional<std::string> about_folder;
  // Filter and caption choice of the contents; the source folder path is
  // filled in from the scan.
  BuildOptions build;
  // The title in the record encoding; none takes the home page's title
  // (TitleFromFolder).
  std::optional<std::string> title;
  // The home page, a path in the source folder ("\" or "/" between
  // folders); none takes StartPage.
  std::optional<std::string> home;
  // Exclusion patterns (PathPatternMatch) of both folders, kept in the
  // project as Exclude.
  std::vector<std::string> exclude;
  // Raised with each directory being scanned, on the caller's thread.
  std::function<void(const std::string& directory)> on_progress;
  // Set by another thread to end the scans early (the rows found so far stay).
  const std::atomic<bool>* cancel = nullptr;
};

// What a new project from folders leaves out, for the author to be told.
struct FolderProjectReport {
  // Folders that could not be read: their files are missing from the lists.
  std::vector<std::string> unreadable_folders;
  // Files the lists leave out with a word (names they cannot keep, names
  // without an extension, symbolic links out of the folder), as full native
  // paths.
  std::vector<LeftOutFile> left_out_files;
};

// Makes project a new project of options.source_folder, as every front end
// makes one: ResetProject from the saved defaults of tool_folder, the
// folders scanned ("Source folder does not exist: %s", "About folder does
// not exist: %s"), the contents built from the source folder; Homepage and
// Default the given home page (kHomePageMissing when it is no file of the
// folder) or StartPage, and its top-level node put first; the title given or
// TitleFromFolder; with an about folder the HTML about dialog starting at
// AboutStartPage; OutFile named after the book (BookOutputPath). What was
// left out goes to report when given.
void NewProjectFromFolder(Project& project, const FolderProjectOptions& options, std::string_view tool_folder,
                          FolderProjectReport* report = nullptr);

// The page a reader of a book made from a folder opens first, as a full
// path: the page with one of the usual names (index.htm, index.html,
// default.htm, default.html) in the source folder's own level, or, when
// every page of the contents lies in one folder below it, in that folder;
// else the first page node of the contents whose file is in the source list.
std::optional<std::string> StartPage(const Project& project);

// The start page of the about dialog: an index page of the about folder,
// else its first HTML page, as a full path.
std::optional<std::string> AboutStartPage(const Project& project);

// The source list's row whose relative path (with "\" or "/" between
// folders; letter case ignored) is relative_path, as a full path.
std::optional<std::string> SourcePage(const Project& project, std::string_view relative_path);

// The links of the contents pages whose file is not in the book (not in the
// source list, or gone from the disk), each once, in contents order. Groups,
// web addresses and a link's "#fragment" do not count.
std::vector<std::string> MissingContentsPages(const Project& project);

// A title for a book made from a folder, in the record encoding: the HTML
// title of its home page, else the source folder's name.
std::string TitleFromFolder(const Project& project);

// Moves the top-level contents node that links to the home page, or the
// group holding it, to the front of the contents. Returns whether it moved.
bool PutHomePageFirst(Project& project);

// The eBook file a book made from a folder is written to: the book's title
// (the source folder's name while the title is the initial one or gives no
// name) as a file name, followed by extension, in the folder that holds the
// source folder. Characters no file name should hold become "_", leading
// dots and blanks and trailing blanks go; "-ebook" follows a name that a
// folder there has (the source folder itself, when the title is its name).
// Empty without a source folder.
std::string BookOutputPath(const Project& project, std::string_view extension = {});

}  // namespace bookloom
