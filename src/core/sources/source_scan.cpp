#include "core/sources/source_scan.h"

#include <algorithm>

#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/sources/file_helpers.h"

namespace bookloom {

std::string ScanTotals::CountText() const { return std::to_string(file_count); }

std::string ScanTotals::SizeText() const { return bookloom::SizeText(byte_total); }

SourceScanner::SourceScanner() {
  finder_.SetFileAttr(kFaAnyFile);
  finder_.SetSubFolders(true);
  finder_.SetFilename("*.*");
  finder_.SetFuzzySearch(true);
  finder_.SetIgnoreCase(true);
}

SourceScanResult SourceScanner::Run(std::string_view folder_text, const std::atomic<bool>* cancel) {
  SourceScanResult result;
  const std::string folder(folder_text);
  if (!DirectoryExists(folder)) return result;

  struct RunningGuard {
    std::atomic<bool>& flag;
    explicit RunningGuard(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~RunningGuard() { flag = false; }
  } guard(running_);

  ScanTotals totals;
  result.folder_path = WithTrailingBackslash(folder);
  finder_.SetRoot(*result.folder_path);
  finder_.OnFileFound = [&](const std::string& directory, const SearchRec& rec, bool&) {
    const std::string path = directory + rec.name;
    if (!FileExists(path)) return;
    FileEntry row{rec.name, RelativeDir(folder, directory)};
    // A row is one line of the stored list, so a line break cannot be kept;
    // a backslash in a name would split the stored path, which uses it as
    // the separator.
    const std::string below = path.substr(std::min(path.size(), result.folder_path->size()));
    if (HasLineBreak(row.RelativePath()) || below.find('\\') != std::string::npos) {
      result.left_out.push_back(below);
      return;
    }
    result.rows.push_back(std::move(row));
    ++totals.file_count;
    totals.byte_total += FileSize64Of(path);
  };
  finder_.OnUnreadableFolder = [&](const std::string& directory) { result.unreadable_folders.push_back(directory); };
  finder_.OnShowMessage = [this](const std::string& directory) {
    if (OnProgress) OnProgress(directory);
  };
  finder_.SetCancelFlag(cancel);
  finder_.Start();
  finder_.SetCancelFlag(nullptr);
  finder_.OnFileFound = nullptr;
  finder_.OnShowMessage = nullptr;
  finder_.OnUnreadableFolder = nullptr;

  result.totals = totals;
  result.stopped = finder_.Stopped() || (cancel && cancel->load());
  return result;
}

}  // namespace bookloom
