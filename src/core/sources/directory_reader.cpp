#include "core/sources/directory_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/paths.h"
#include "core/sources/folder_snapshot.h"

namespace bookloom {

namespace {

constexpr std::int32_t kExcludable = kFaHidden | kFaSysFile | kFaVolumeId | kFaDirectory;

std::int32_t AttributesOf(const std::string& name, const struct stat& st) {
  std::int32_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kFaDirectory;
  else if (S_ISREG(st.st_mode)) attr |= kFaArchive;
  else attr |= kFaSysFile;
  if (!name.empty() && name.front() == '.') attr |= kFaHidden;
  if ((st.st_mode & S_IWUSR) == 0) attr |= kFaReadOnly;
  return attr;
}

}  // namespace

bool ExamineEntry(int dir_fd, const std::string& path, std::string name, SearchRec& rec) {
  struct stat st {};
  if (::fstatat(dir_fd, path.c_str(), &st, 0) != 0) return false;
  rec.attr = AttributesOf(name, st);
  rec.name = std::move(name);
  rec.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  rec.time = static_cast<std::int64_t>(st.st_mtime);
  rec.device = static_cast<std::uint64_t>(st.st_dev);
  rec.inode = static_cast<std::uint64_t>(st.st_ino);
  rec.readable = !S_ISREG(st.st_mode) || ::faccessat(dir_fd, path.c_str(), R_OK, AT_EACCESS) == 0;
  return true;
}

bool FolderIdOf(const std::string& path, FolderId& id) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

DirectoryReader::~DirectoryReader() { Close(); }

bool DirectoryReader::Open(const std::string& dir, std::int32_t attr_mask, const FolderSnapshot* snapshot) {
  Close();
  attr_mask_ = attr_mask;
  if (const FolderSnapshot::Listing* listing = snapshot ? snapshot->Find(dir) : nullptr) {
    if (listing->readable) taken_ = &listing->entries;
    return listing->readable;
  }
  DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
  if (d == nullptr) return false;
  handle_ = d;
  dir_fd_ = ::dirfd(d);
  names_.clear();
  next_ = 0;
  while (const dirent* e = ::readdir(d)) names_.emplace_back(e->d_name);
  SortFolderNames(names_);
  return true;
}

bool DirectoryReader::Next(SearchRec& rec) {
  if (taken_ != nullptr) {
    while (next_ < taken_->size()) {
      const SearchRec& entry = (*taken_)[next_++];
      if ((entry.attr & kExcludable & ~attr_mask_) != 0) continue;
      rec = entry;
      return true;
    }
    return false;
  }
  if (handle_ == nullptr) return false;
  while (next_ < names_.size()) {
    std::string name = std::move(names_[next_++]);
    if (!ExamineEntry(dir_fd_, name, name, rec)) continue;
    if ((rec.attr & kExcludable & ~attr_mask_) != 0) continue;
    return true;
  }
  return false;
}

void DirectoryReader::Close() {
  if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
  handle_ = nullptr;
  dir_fd_ = -1;
  names_.clear();
  taken_ = nullptr;
  next_ = 0;
}

}  // namespace bookloom
