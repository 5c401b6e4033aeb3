#include "core/sources/file_finder.h"

#include <algorithm>

#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/sources/wildcard.h"

namespace bookloom {

TFileFinder::TFileFinder() : root_(1, kNativeSeparator) {}

bool TFileFinder::NameMatches(const std::string& name) const {
  if (filename_.empty()) return false;
  if (!fuzzy_search_) return ignore_case_ ? SameAscii(name, filename_) : name == filename_;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = filename_.find(';', start);
    const std::string_view piece =
        std::string_view(filename_).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (WildcardMatch(name, piece, ignore_case_)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

void TFileFinder::Start() {
  stopped_.store(false, std::memory_order_relaxed);
  std::vector<FolderId> inside;
  SearchDirectory(WithTrailingSeparator(root_), inside);
  if (OnStop) OnStop();
}

void TFileFinder::SearchDirectory(const std::string& dir, std::vector<FolderId>& inside) {
  FolderId id;
  if (!FolderIdOf(dir, id)) return;
  if (std::find(inside.begin(), inside.end(), id) != inside.end()) return;
  inside.push_back(id);

  bool stop = Stopped();
  std::vector<std::string> sub_dirs;
  {
    DirectoryReader reader;
    if (!reader.Open(dir, file_attr_, snapshot_) && OnUnreadableFolder) OnUnreadableFolder(dir);
    SearchRec rec;
    bool have = reader.Next(rec);
    while (have && !Stopped() && !stop) {
      if (rec.IsDirectory() && rec.name.front() != '.') sub_dirs.push_back(dir + rec.name);
      if (NameMatches(rec.name) && OnFileFound) OnFileFound(dir, rec, stop);
      // A Stop() called by the handler itself must survive as well.
      if (stop) Stop();
      have = reader.Next(rec);
      if (OnShowMessage) OnShowMessage(dir);
    }
  }

  if (sub_folders_) {
    for (const std::string& sub : sub_dirs) {
      if (Stopped() || stop) break;
      SearchDirectory(sub + kNativeSeparator, inside);
    }
  }
  inside.pop_back();
}

}  // namespace bookloom
