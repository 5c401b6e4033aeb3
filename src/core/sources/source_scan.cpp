#include "core/sources/source_scan.h"

#include <algorithm>
#include <vector>

#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/sources/file_helpers.h"

namespace bookloom {

std::string ScanTotals::CountText() const { return std::to_string(file_count); }

std::string ScanTotals::SizeText() const { return bookloom::SizeText(byte_total); }

SourceScanner::SourceScanner() {
  finder_.SetFileAttr(kFaAnyFile);
  finder_.SetSubFolders(true);
  // Every name is looked at, so that files without an extension, which the
  // list's filter "*.*" passes over, can be named.
  finder_.SetFilename("*");
  finder_.SetFuzzySearch(true);
  finder_.SetIgnoreCase(true);
}

SourceScanResult SourceScanner::Run(std::string_view folder_text, const std::atomic<bool>* cancel,
                                   const FolderSnapshot* snapshot) {
  SourceScanResult result;
  const std::string folder(folder_text);
  if (!DirectoryExists(folder)) return result;

  struct RunningGuard {
    std::atomic<bool>& flag;
    explicit RunningGuard(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~RunningGuard() { flag = false; }
  } guard(running_);

  stop_.store(false, std::memory_order_relaxed);
  const auto stopped = [&] {
    return stop_.load(std::memory_order_relaxed) || (cancel && cancel->load(std::memory_order_relaxed));
  };
  FolderSnapshot own;
  if (snapshot == nullptr) {
    own.Take(
        folder, stopped,
        [this](const std::string& directory) {
          if (OnProgress) OnProgress(directory);
        },
        FolderRules{folder, exclude_});
    snapshot = &own;
  }

  ScanTotals totals;
  result.folder_path = WithTrailingBackslash(folder);
  finder_.SetRoot(*result.folder_path);
  // Files are listed in the order found, with the sizes the walk saw.
  std::vector<std::int64_t> sizes;
  std::vector<FileEntry> found;
  finder_.OnFileFound = [&](const std::string& directory, const SearchRec& rec, bool& stop) {
    // A Stop() between the snapshot and the finder's start.
    if (stop_.load(std::memory_order_relaxed)) stop = true;
    // Looked up following links: the archive bit marks a regular file.
    if ((rec.attr & kFaArchive) == 0 || rec.name.front() == '.') return;
    FileEntry row{rec.name, RelativeDir(folder, directory)};
    // A row is one line of the stored list, so a line break cannot be kept;
    // a backslash in a name would split the stored path, which uses it as
    // the separator. On Windows the backslash is the native separator, which
    // no name holds.
    const std::string path = directory + rec.name;
    const std::string below = path.substr(std::min(path.size(), result.folder_path->size()));
    const bool backslash_in_name = kNativeSeparator != '\\' && below.find('\\') != std::string::npos;
    if (HasLineBreak(row.RelativePath()) || backslash_in_name) {
      result.left_out.push_back({below, LeftOutReason::kUnstorableName});
      return;
    }
    if (rec.name.find('.') == std::string::npos) {
      result.left_out.push_back({below, LeftOutReason::kNoExtension});
      return;
    }
    // A file that cannot be read would fail the compile; it is left out and
    // named, as the files of a folder that cannot be read are.
    if (!rec.readable) {
      result.left_out.push_back({below, LeftOutReason::kUnreadable});
      return;
    }
    sizes.push_back(rec.size);
    found.push_back(std::move(row));
  };
  finder_.OnUnreadableFolder = [&](const std::string& directory) { result.unreadable_folders.push_back(directory); };
  finder_.OnShowMessage = [this](const std::string& directory) {
    if (OnProgress) OnProgress(directory);
  };
  finder_.SetCancelFlag(cancel);
  finder_.SetSnapshot(snapshot);
  if (!stopped()) finder_.Start();
  finder_.SetSnapshot(nullptr);
  finder_.SetCancelFlag(nullptr);
  finder_.OnFileFound = nullptr;
  finder_.OnShowMessage = nullptr;
  finder_.OnUnreadableFolder = nullptr;

  for (const std::string& link : snapshot->LinksOut()) {
    if (link.size() > result.folder_path->size() && link.compare(0, result.folder_path->size(), *result.folder_path) == 0)
      result.left_out.push_back({link.substr(result.folder_path->size()), LeftOutReason::kLinkOutside});
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    result.rows.push_back(std::move(found[i]));
    ++totals.file_count;
    totals.byte_total += sizes[i];
  }
  result.totals = totals;
  result.stopped = finder_.Stopped() || stopped();
  return result;
}

}  // namespace bookloom
