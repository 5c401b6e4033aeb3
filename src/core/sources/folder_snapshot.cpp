#include "core/sources/folder_snapshot.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "core/platform/fs_path.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"

namespace bookloom {

namespace {

// Entries examined per task: enough to outweigh handing the task out, few
// enough that one large folder is spread over the cores.
constexpr std::size_t kEntriesPerTask = 64;

std::string FolderKey(std::string dir) {
  while (dir.size() > 1 && dir.back() == kNativeSeparator) dir.pop_back();
  return dir;
}

// The names of dir, "." and ".." included, in listing order, and those of
// them that are (or may be, when the listing does not say) symbolic links.
bool ReadNames(const std::string& dir, std::vector<std::string>& names, std::set<std::string>& links) {
  FolderHandle folder;
  if (!folder.Open(dir, &links)) return false;
  names = std::move(folder.Names());
  SortFolderNames(names);
  return true;
}

bool IsSymbolicLink(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(FsPath(path), ec));
}

// The path of full below base with "/" between folders; full itself when it
// does not lie below base.
std::string BelowBase(const std::string& full, const std::string& base) {
  std::string below = full.size() > base.size() && full.compare(0, base.size(), base) == 0 ? full.substr(base.size()) : full;
  for (char& c : below)
    if (c == '\\') c = '/';
  return below;
}

}  // namespace

void FolderSnapshot::Take(const std::string& root, const std::function<bool()>& stopped,
                          const std::function<void(const std::string& folder)>& on_folder,
                          const FolderRules& rules) {
  const auto Cancelled = [&] { return stopped && stopped(); };
  const unsigned threads = UsableCores();
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  FolderId root_id;
  if (!FolderIdOf(root, root_id)) return;
  seen.insert({root_id.device, root_id.inode});
  const std::string base = WithTrailingSeparator(rules.base.empty() ? root : rules.base);
  // Links are followed only to what lies inside the base folder itself.
  const std::string base_canonical = CanonicalPath(base);

  // Level by level: the names of every folder of a level at once, then their
  // entries examined in runs spread over the cores.
  std::vector<std::string> level{FolderKey(root)};
  while (!level.empty() && !Cancelled()) {
    std::vector<std::vector<std::string>> names(level.size());
    std::vector<std::set<std::string>> links(level.size());
    std::vector<char> readable(level.size(), 0);
    ParallelFor(level.size(), threads, [&](std::size_t i) {
      if (!Cancelled()) readable[i] = ReadNames(level[i], names[i], links[i]) ? 1 : 0;
    });

    struct Run {
      std::size_t folder, first, last;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < level.size(); ++i)
      for (std::size_t first = 0; first < names[i].size(); first += kEntriesPerTask)
        runs.push_back({i, first, std::min(names[i].size(), first + kEntriesPerTask)});
    std::vector<std::vector<SearchRec>> examined(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) examined[i].resize(names[i].size());
    std::vector<std::vector<char>> found(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) found[i].assign(names[i].size(), 0);
    ParallelFor(runs.size(), threads, [&](std::size_t r) {
      const Run& run = runs[r];
      const std::string prefix = WithTrailingSeparator(level[run.folder]);
      for (std::size_t k = run.first; k < run.last && !Cancelled(); ++k) {
        const std::string& name = names[run.folder][k];
        const bool dots = name == "." || name == "..";
        if (!dots && name.front() == '.') continue;
        const std::string full = prefix + name;
        SearchRec& rec = examined[run.folder][k];
        if (!ExamineEntry(nullptr, full, name, rec)) continue;
        if (!dots && !rules.exclude.empty() && Excluded(rules.exclude, BelowBase(full, base), rec.IsDirectory()))
          continue;
        // A link out of the folder is left out and named; one that stays
        // inside is kept.
        if (!dots && links[run.folder].count(name) != 0 && IsSymbolicLink(full) &&
            !CanonicalInside(CanonicalPath(full), base_canonical)) {
          found[run.folder][k] = 2;
          continue;
        }
        found[run.folder][k] = 1;
      }
    });
    if (Cancelled()) break;

    std::vector<std::string> next;
    for (std::size_t i = 0; i < level.size(); ++i) {
      Listing& listing = folders_[level[i]];
      listing.readable = readable[i] != 0;
      const std::string prefix = WithTrailingSeparator(level[i]);
      for (std::size_t k = 0; k < examined[i].size(); ++k) {
        if (found[i][k] == 2) links_out_.push_back(prefix + names[i][k]);
        if (found[i][k] != 1) continue;
        SearchRec& rec = examined[i][k];
        if (rec.IsDirectory() && rec.name.front() != '.' && seen.insert({rec.device, rec.inode}).second)
          next.push_back(prefix + rec.name);
        listing.entries.push_back(std::move(rec));
      }
    }
    if (on_folder) on_folder(WithTrailingSeparator(level.back()));
    level = std::move(next);
  }
}

const FolderSnapshot::Listing* FolderSnapshot::Find(const std::string& dir) const {
  const auto it = folders_.find(FolderKey(dir));
  return it == folders_.end() ? nullptr : &it->second;
}

void FolderSnapshot::MarkUnreadable(const std::string& path) {
  const std::string key = FolderKey(path);
  if (const auto it = folders_.find(key); it != folders_.end()) {
    it->second = Listing{};
    const std::string below = WithTrailingSeparator(key);
    for (auto sub = folders_.lower_bound(below); sub != folders_.end() && sub->first.compare(0, below.size(), below) == 0;)
      sub = folders_.erase(sub);
    return;
  }
  const std::size_t cut = key.find_last_of(kNativeSeparator);
  if (cut == std::string::npos) return;
  const auto parent = folders_.find(FolderKey(key.substr(0, cut + 1)));
  if (parent == folders_.end()) return;
  for (SearchRec& rec : parent->second.entries)
    if (rec.name == key.substr(cut + 1)) rec.readable = false;
}

}  // namespace bookloom
