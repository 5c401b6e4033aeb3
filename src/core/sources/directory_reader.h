#pragma once
// Directory enumeration in the manner of a find-first/find-next loop: one
// entry at a time, each with its attributes, filtered by an attribute mask.
#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/file_status.h"

namespace bookloom {

// Attribute bits of an entry record. An entry is hidden when its name begins
// with "." (or Windows marks it hidden); it is a system entry when it is
// neither a regular file nor a directory (device, pipe, socket), or Windows
// marks it so; read-only when its owner may not write it; every regular file
// carries the archive bit.
inline constexpr std::int32_t kFaReadOnly = 0x01;
inline constexpr std::int32_t kFaHidden = 0x02;
inline constexpr std::int32_t kFaSysFile = 0x04;
inline constexpr std::int32_t kFaVolumeId = 0x08;
inline constexpr std::int32_t kFaDirectory = 0x10;
inline constexpr std::int32_t kFaArchive = 0x20;
inline constexpr std::int32_t kFaAnyFile = 0x3F;

// One entry of a directory.
struct SearchRec {
  std::string name;
  std::int64_t size = 0;  // bytes of a regular file, 0 for anything else
  std::int32_t attr = 0;  // kFa* bits
  std::int64_t time = 0;  // last modification, seconds since 1970 (UTC)
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool readable = true;  // false for a regular file this process may not open for reading

  bool IsDirectory() const { return (attr & kFaDirectory) != 0; }
};

// Identity of a folder on disk, to recognise the same folder under two
// paths (symbolic links, bind mounts).
struct FolderId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

// The identity of the folder at path (symbolic links followed); false when
// it is not an existing folder.
bool FolderIdOf(const std::string& path, FolderId& id);

class FolderSnapshot;

// Looks up the entry name (symbolic links followed) into rec, found at path
// relative to folder (or at a full path without one); false when it cannot
// be examined. Whether a regular file may be read is asked without opening
// it, which would take the process's descriptor table lock once per file on
// every core.
bool ExamineEntry(const FolderHandle* folder, const std::string& path, std::string name, SearchRec& rec);

// Reads the entries of one directory, "." and ".." included, in listing
// order ("." and ".." first, then by name without regard to letter case; see
// SortFolderNames). An entry is admitted unless it carries one
// of the hidden, system, volume or directory bits that attr_mask lacks;
// read-only and archive never exclude. Symbolic links are followed; an entry
// that cannot be examined (vanished, or a link to nothing) is passed over.
class DirectoryReader {
 public:
  DirectoryReader() = default;
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // Starts reading dir (a folder path, with or without trailing separator);
  // false when it cannot be read, which then yields no entries. A folder the
  // snapshot holds is read from it, any other from disk.
  bool Open(const std::string& dir, std::int32_t attr_mask, const FolderSnapshot* snapshot = nullptr);
  // The next admitted entry; false at the end.
  bool Next(SearchRec& rec);
  void Close();

 private:
  FolderHandle folder_;
  bool open_ = false;
  const std::vector<SearchRec>* taken_ = nullptr;  // the snapshot's entries
  std::size_t next_ = 0;
  std::int32_t attr_mask_ = 0;
};

}  // namespace bookloom
