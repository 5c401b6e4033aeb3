#pragma once
// The scans of the source and about folders: a file finder over the folder
// fills a file list and counts its files and bytes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/sources/file_finder.h"
#include "core/sources/file_list.h"

namespace bookloom {

// Counts of a scan, 64-bit so that large folders do not overflow.
struct ScanTotals {
  std::int64_t file_count = 0;
  // Sum of the file sizes; a file that cannot be opened counts -1.
  std::int64_t byte_total = 0;

  // The file count in decimal (the "Total Files" label).
  std::string CountText() const;
  // SizeText of the byte total (the "Total Sizes" label).
  std::string SizeText() const;
};

// Why a file found by a scan is not one of the list's rows.
enum class LeftOutReason {
  kUnstorableName,  // its path holds a line break or a backslash
  kNoExtension,     // its name has no dot, so the file filter "*.*" passes it over
  kLinkOutside,     // a symbolic link that leads outside the folder
  kUnreadable,      // a file this process may not open for reading
};

struct LeftOutFile {
  std::string path;  // native, below the scanned folder
  LeftOutReason reason;
  bool operator==(const LeftOutFile&) const = default;
};

// What a scan leaves for the window to show.
struct SourceScanResult {
  // The list's new rows, in the order found; always replaces the list.
  FileList rows;
  // The folder text with a trailing separator; none when the folder does not
  // exist, and the previous folder path stays.
  std::optional<std::string> folder_path;
  // The counts, also of a stopped scan; none when the folder does not exist,
  // and the totals labels keep their texts.
  std::optional<ScanTotals> totals;
  // The scan was stopped before it had walked the whole folder.
  bool stopped = false;
  // Folders below the scanned one that could not be read; their files are
  // missing from the rows.
  std::vector<std::string> unreadable_folders;
  // Files the author would expect in the list and that are left out, with
  // the reason: names the stored lists and paths cannot keep (a line break
  // or a backslash), names without an extension, and symbolic links that
  // lead outside the folder (files and folders alike). Names beginning with
  // "." and excluded paths are left out without a word.
  std::vector<LeftOutFile> left_out;
};

// Scans a folder: every regular file found below it (at any depth, but not
// inside folders whose names begin with ".") whose name contains a dot and
// does not begin with one becomes a row with its name and its directory
// relative to the folder. A file whose relative path holds a line break or a
// backslash is left out and named in left_out: the stored list keeps one row
// per line, and stored paths use the backslash as separator. Files without
// an extension and symbolic links leading out of the folder are named there
// too; paths the exclusion patterns match are left out silently.
class SourceScanner {
 public:
  // Raised after each directory entry with the directory being searched, on
  // the thread that runs the scan. It must not run an event loop; a window
  // hands the text over to its own thread.
  std::function<void(const std::string& directory)> OnProgress;

  SourceScanner();

  // Scans the folder named by folder_text. Returns when the scan has ended,
  // completed or stopped by Stop() or by cancel (a flag another thread may
  // set, also before the scan has begun). The folders are read from snapshot
  // when one is given (taken of this folder), else from a snapshot of its
  // own, so that they are read on all cores.
  SourceScanResult Run(std::string_view folder_text, const std::atomic<bool>* cancel = nullptr,
                       const FolderSnapshot* snapshot = nullptr);
  // The exclusion patterns of the next scans (see PathPatternMatch), matched
  // below the scanned folder. A snapshot handed to Run must have been taken
  // with the same patterns.
  void SetExclude(std::vector<std::string> patterns) { exclude_ = std::move(patterns); }
  // Ends a running scan at its next check; the rows found so far stay. Safe
  // to call from any thread while Run runs on another.
  void Stop() {
    stop_.store(true, std::memory_order_relaxed);
    finder_.Stop();
  }
  // Whether Run is in progress (the scan button shows "Stop").
  bool Running() const { return running_.load(std::memory_order_relaxed); }

 private:
  TFileFinder finder_;
  std::vector<std::string> exclude_;
  std::atomic<bool> running_{false};
  // Stop() also during the snapshot, before the finder has started (its
  // start clears its own flag).
  std::atomic<bool> stop_{false};
};

}  // namespace bookloom
