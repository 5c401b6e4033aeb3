// Entries, folders and sequential reads on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/file_status.h"
#include "core/platform/paths.h"

namespace bookloom {

namespace {

bool StatusAt(int dir_fd, const std::string& path, EntryStatus& status) {
  struct stat st {};
  if (::fstatat(dir_fd, path.c_str(), &st, 0) != 0) return false;
  status.kind = S_ISDIR(st.st_mode) ? EntryKind::kDirectory : S_ISREG(st.st_mode) ? EntryKind::kRegular : EntryKind::kOther;
  status.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  status.time = static_cast<std::int64_t>(st.st_mtime);
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.writable = (st.st_mode & S_IWUSR) != 0;
  status.hidden = false;
  status.system = false;
  return true;
}

// Asked with the effective ids, as opening would be.
bool CanReadAt(int dir_fd, const std::string& path) {
  return ::faccessat(dir_fd, path.c_str(), R_OK, AT_EACCESS) == 0;
}

}  // namespace

bool StatusOf(const std::string& path, EntryStatus& status) {
  return !path.empty() && StatusAt(AT_FDCWD, path, status);
}

bool CanRead(const std::string& path) { return !path.empty() && CanReadAt(AT_FDCWD, path); }

std::int64_t ReadableFileSize(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok ? static_cast<std::int64_t>(st.st_size) : -1;
}

// ---- FolderHandle ---------------------------------------------------------

FolderHandle::~FolderHandle() { Close(); }

bool FolderHandle::Open(const std::string& folder, std::set<std::string>* maybe_links) {
  Close();
  DIR* d = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (d == nullptr) return false;
  handle_ = d;
  fd_ = ::dirfd(d);
  prefix_ = WithTrailingSeparator(folder);
  while (const dirent* e = ::readdir(d)) {
    names_.emplace_back(e->d_name);
    if (maybe_links == nullptr) continue;
#ifdef DT_LNK
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) maybe_links->insert(e->d_name);
#else
    maybe_links->insert(e->d_name);
#endif
  }
  return true;
}

bool FolderHandle::Examine(const std::string& name, EntryStatus& status) const {
  return handle_ != nullptr && StatusAt(fd_, name, status);
}

bool FolderHandle::CanRead(const std::string& name) const { return handle_ != nullptr && CanReadAt(fd_, name); }

void FolderHandle::Close() {
  if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
  handle_ = nullptr;
  fd_ = -1;
  names_.clear();
  prefix_.clear();
}

// ---- SequentialFile -------------------------------------------------------

SequentialFile::SequentialFile(const std::string& path) : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (handle_ < 0) handle_ = kClosed;
}

SequentialFile::~SequentialFile() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

std::size_t SequentialFile::Read(void* buffer, std::size_t count) {
  if (handle_ == kClosed) return 0;
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(static_cast<int>(handle_), static_cast<char*>(buffer) + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace bookloom
