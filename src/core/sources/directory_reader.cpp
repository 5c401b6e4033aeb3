#include "core/sources/directory_reader.h"

#include "core/platform/paths.h"
#include "core/sources/folder_snapshot.h"

namespace bookloom {

namespace {

constexpr std::int32_t kExcludable = kFaHidden | kFaSysFile | kFaVolumeId | kFaDirectory;

std::int32_t AttributesOf(const std::string& name, const EntryStatus& st) {
  std::int32_t attr = 0;
  if (st.kind == EntryKind::kDirectory) attr |= kFaDirectory;
  else if (st.kind == EntryKind::kRegular) attr |= kFaArchive;
  else attr |= kFaSysFile;
  if (st.system) attr |= kFaSysFile;
  if (st.hidden || (!name.empty() && name.front() == '.')) attr |= kFaHidden;
  if (!st.writable) attr |= kFaReadOnly;
  return attr;
}

}  // namespace

bool ExamineEntry(const FolderHandle* folder, const std::string& path, std::string name, SearchRec& rec) {
  EntryStatus st;
  if (!(folder != nullptr ? folder->Examine(path, st) : StatusOf(path, st))) return false;
  rec.attr = AttributesOf(name, st);
  rec.name = std::move(name);
  rec.size = st.size;
  rec.time = st.time;
  rec.device = st.device;
  rec.inode = st.inode;
  rec.readable = st.kind != EntryKind::kRegular || (folder != nullptr ? folder->CanRead(path) : CanRead(path));
  return true;
}

bool FolderIdOf(const std::string& path, FolderId& id) {
  EntryStatus st;
  if (!StatusOf(path, st) || st.kind != EntryKind::kDirectory) return false;
  id = {st.device, st.inode};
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
  if (!folder_.Open(dir)) return false;
  open_ = true;
  next_ = 0;
  SortFolderNames(folder_.Names());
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
  if (!open_) return false;
  std::vector<std::string>& names = folder_.Names();
  while (next_ < names.size()) {
    std::string name = std::move(names[next_++]);
    if (!ExamineEntry(&folder_, name, name, rec)) continue;
    if ((rec.attr & kExcludable & ~attr_mask_) != 0) continue;
    return true;
  }
  return false;
}

void DirectoryReader::Close() {
  folder_.Close();
  open_ = false;
  taken_ = nullptr;
  next_ = 0;
}

}  // namespace bookloom
