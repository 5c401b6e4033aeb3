#pragma once
// A directory walker that reports every entry whose name passes a filter.
// It runs on the caller's thread and never runs the caller's event loop;
// a handler, or another thread through Stop(), ends it at its next check.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/sources/directory_reader.h"
#include "core/sources/folder_snapshot.h"

namespace bookloom {

class TFileFinder {
 public:
  // directory: the folder being searched, ending with the separator; rec:
  // the entry; stop: set it to end the search after this entry.
  using FileFoundEvent = std::function<void(const std::string& directory, const SearchRec& rec, bool& stop)>;
  using NotifyEvent = std::function<void()>;
  using ShowMessageEvent = std::function<void(const std::string& message)>;

  // Raised for each entry that passes the filter.
  FileFoundEvent OnFileFound;
  // Raised once when a search has ended, completed or stopped.
  NotifyEvent OnStop;
  // Raised after each entry with the directory being searched.
  ShowMessageEvent OnShowMessage;
  // Raised for a folder that cannot be read; the search goes on without it.
  ShowMessageEvent OnUnreadableFolder;

  TFileFinder();

  // Attribute mask for the enumeration (kFa* bits); kFaAnyFile (63) admits
  // every entry.
  std::int32_t FileAttr() const { return file_attr_; }
  void SetFileAttr(std::int32_t value) { file_attr_ = value; }
  // Folder where a search starts ("/" unless set); a missing trailing
  // separator is supplied by Start.
  const std::string& Root() const { return root_; }
  void SetRoot(std::string value) { root_ = std::move(value); }
  // Whether sub-directories are searched too.
  bool SubFolders() const { return sub_folders_; }
  void SetSubFolders(bool value) { sub_folders_ = value; }
  // The name filter: one mask or several joined by ";" (FuzzySearch), or one
  // exact name. Empty: nothing is reported, the tree is still walked.
  const std::string& Filename() const { return filename_; }
  void SetFilename(std::string value) { filename_ = std::move(value); }
  // true: Filename holds wildcard masks; false: one exact name.
  bool FuzzySearch() const { return fuzzy_search_; }
  void SetFuzzySearch(bool value) { fuzzy_search_ = value; }
  // Whether names are compared without regard to letter case.
  bool IgnoreCase() const { return ignore_case_; }
  void SetIgnoreCase(bool value) { ignore_case_ = value; }
  // The stop flag, or the cancel flag when one is set.
  bool Stopped() const {
    return stopped_.load(std::memory_order_relaxed) || (cancel_ && cancel_->load(std::memory_order_relaxed));
  }
  // A flag owned by the caller that ends the search like Stop() once it is
  // set; Start does not clear it, so a stop requested before the search began
  // is not lost. nullptr: none.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // Folders taken beforehand, read from it rather than from disk; nullptr:
  // none. It must outlive the search.
  void SetSnapshot(const FolderSnapshot* snapshot) { snapshot_ = snapshot; }

  // Clears the stop flag and searches Root: all entries of a directory come
  // before those of its sub-directories, sub-directories in the order they
  // were found; directories whose names begin with "." are not descended
  // into, nor is a folder the walk is already inside (a symbolic link back
  // up the tree). Returns after OnStop.
  void Start();
  // Sets the stop flag; the search ends at its next check. Safe to call from
  // any thread while Start runs on another.
  void Stop() { stopped_.store(true, std::memory_order_relaxed); }

  // Whether name passes the filter. With FuzzySearch the pieces between ";"
  // are tried in order; an empty piece matches no entry (entry names are
  // never empty) and the following pieces are still tried.
  bool NameMatches(const std::string& name) const;

 private:
  void SearchDirectory(const std::string& dir, std::vector<FolderId>& inside);

  std::int32_t file_attr_ = kFaAnyFile;
  std::string root_;
  bool sub_folders_ = true;
  std::string filename_;
  bool fuzzy_search_ = false;
  bool ignore_case_ = true;
  std::atomic<bool> stopped_{false};
  const std::atomic<bool>* cancel_ = nullptr;
  const FolderSnapshot* snapshot_ = nullptr;
};

}  // namespace bookloom
