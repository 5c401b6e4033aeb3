#pragma once
// What the file system tells of one entry, folders read name by name, and a
// file read from its start: the calls the file finder, the folder snapshot,
// the folder builder and the compiler make of the system, defined once per
// system (file_status_posix.cpp, file_status_win32.cpp). Paths are UTF-8.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace bookloom {

enum class EntryKind : std::uint8_t { kRegular, kDirectory, kOther };

// One entry as the system describes it, symbolic links followed.
struct EntryStatus {
  EntryKind kind = EntryKind::kOther;  // kOther: device, pipe, socket
  std::int64_t size = 0;               // bytes of a regular file, 0 for anything else
  std::int64_t time = 0;               // last modification, seconds since 1970 (UTC)
  // With inode, the identity of the entry on this machine (device and inode
  // on Linux, volume serial number and file index on Windows).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool writable = true;  // the owner's write permission; no read-only attribute on Windows
  bool hidden = false;   // the hidden attribute on Windows; always false on Linux
  bool system = false;   // the system attribute on Windows; always false on Linux
};

// Looks up the entry at path into status; false when it cannot be examined
// (missing, a link to nothing, no permission to look).
bool StatusOf(const std::string& path, EntryStatus& status);
// Whether the existing entry at path may be opened for reading by this
// process, asked without opening it where the system allows.
bool CanRead(const std::string& path);

// The size of the regular file at path, opened for reading (a file this
// process may not read gives -1, and so do a missing file and a folder).
// Opening does not wait for a pipe or a device.
std::int64_t ReadableFileSize(const std::string& path);

// A folder opened to read its names and to examine its entries relative to
// it, which on Linux spares resolving the folder's path once per entry.
class FolderHandle {
 public:
  FolderHandle() = default;
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  // Opens folder and reads its names ("." and ".." where the system lists
  // them, in the system's order); false when it cannot be read. maybe_links,
  // when given, receives the names that are, or may be, symbolic links.
  bool Open(const std::string& folder, std::set<std::string>* maybe_links = nullptr);
  std::vector<std::string>& Names() { return names_; }
  // StatusOf and CanRead for the entry name of the open folder.
  bool Examine(const std::string& name, EntryStatus& status) const;
  bool CanRead(const std::string& name) const;
  void Close();

 private:
  std::vector<std::string> names_;
  std::string prefix_;     // the folder's path with its trailing separator
  void* handle_ = nullptr; // DIR* on Linux
  int fd_ = -1;
};

// A file read once from its start, in pieces. A plain descriptor rather
// than stdio, whose open and close take a process-wide lock: pages are read
// on many threads at once.
class SequentialFile {
 public:
  explicit SequentialFile(const std::string& path);
  ~SequentialFile();
  SequentialFile(const SequentialFile&) = delete;
  SequentialFile& operator=(const SequentialFile&) = delete;

  bool IsOpen() const { return handle_ != kClosed; }
  // Up to count bytes, again after short or interrupted reads; fewer only at
  // the end of the file or on an error.
  std::size_t Read(void* buffer, std::size_t count);

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a descriptor on Linux, a HANDLE on Windows
};

// Whether standard error goes to a terminal (a console on Windows).
bool StandardErrorIsTerminal();

}  // namespace bookloom
