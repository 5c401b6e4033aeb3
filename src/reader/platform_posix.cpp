// The reader's platform layer on Linux.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "reader/book.h"
#include "reader/icon_slot.h"
#include "reader/platform.h"

// Placed by the generated icon_slot.S right behind the marker.
extern "C" const unsigned char bookloom_icon_image[];

namespace bookloom::reader {

std::string OwnExecutable() {
  // The kernel's name of our own file, which stays right even when the
  // program was started through a link or a relative path.
  return "/proc/self/exe";
}

void WriteInside(const std::string& folder, const std::string& relative, const Bytes& bytes) {
  std::string path = folder;
  std::size_t start = 0;
  while (true) {
    const auto slash = relative.find('/', start);
    if (slash == std::string::npos) break;
    path += "/" + relative.substr(start, slash - start);
    start = slash + 1;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) throw Error("Cannot create folder " + path);
    } else if (::mkdir(path.c_str(), 0777) != 0) {
      throw Error("Cannot create folder " + path);
    }
  }
  path += "/" + relative.substr(start);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) Raise(msg::kCannotCreateFile, path);
  // A member that cannot be written whole (a full disk) is not left behind
  // in part; the message gives the system's reason.
  const auto fail = [&](int error) {
    ::unlink(path.c_str());
    throw Error(FormatMessage(msg::kUnableToWriteTo, path) + ": " + std::strerror(error));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) fail(errno);
}

// The file's own name (/proc/self/exe says nothing to a user).
std::string DisplayPath(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : path;
}

void LowerThreadPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10); }

bool BrowserNeedsNoSandbox() { return ::geteuid() == 0; }

std::string UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and is ignored, as the standard says.
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  return home == nullptr || home[0] == '\0' ? std::string() : std::string(home) + "/.local/share";
}

std::string LocalDataFolder() { return UserDataFolder(); }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool TouchFile(const std::string& path) { return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0; }

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? std::string(folder) : std::string("/tmp");
}

bool CreatePrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::chmod(folder.c_str(), st.st_mode & 0700);
  return true;
}

void MakePrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
  ::close(fd);
}

PrivateFile WritePrivateFile(std::string_view name, std::string_view bytes) {
  // The runtime folder is the user's alone and goes at logout; a folder of
  // its own made by mkdtemp keeps others out of the temporary folder too.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime != nullptr && runtime[0] == '/' && DirectoryExists(runtime) ? runtime : TemporaryFolder();
  std::string folder = base + "/bookloom-reader-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) RaiseWithErrno(msg::kCannotCreateFile, folder, errno);
  PrivateFile file{folder + "/" + std::string(name), folder};
  const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    ::rmdir(folder.c_str());
    RaiseWithErrno(msg::kCannotCreateFile, file.path, error);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const int error = done < bytes.size() ? (errno != 0 ? errno : ENOSPC) : 0;
  if (::close(fd) != 0 || error != 0) {
    RemovePrivateFile(file);
    RaiseWithErrno(msg::kCannotCreateFile, file.path, error != 0 ? error : EIO);
  }
  return file;
}

void RemovePrivateFile(const PrivateFile& file) {
  if (!file.path.empty()) ::unlink(file.path.c_str());
  if (!file.folder.empty()) ::rmdir(file.folder.c_str());
}

std::string FileUrlOf(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("/-._~", c) != nullptr) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0xF];
    }
  }
  return url;
}

std::span<const std::uint8_t> IconSlotImage() { return {bookloom_icon_image, kIconImageSize}; }

// ---- ReadOnlyFile -----------------------------------------------------------

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) Raise(msg::kCannotOpenFile, path);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

std::size_t ReadOnlyFile::ReadFromFile(std::uint64_t offset, void* buffer, std::size_t count) const {
  return ReadDescriptorAt(fd_, offset, buffer, count);
}

std::uint64_t ReadOnlyFile::FileSize() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Raise(msg::kStreamReadError);
  return static_cast<std::uint64_t>(st.st_size);
}

FileLock::FileLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    return;
  }
  handle_ = fd;
}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // and with it the lock
}

ScratchFile::ScratchFile() {
  const std::string folder = TemporaryFolder();
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    handle_ = fd;
    return;
  }
#endif
  std::string name = folder + "/bookloom-scratch-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return;
  ::unlink(name.c_str());
  handle_ = named;
}

ScratchFile::~ScratchFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool ScratchFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ScratchFile::ReadAt(std::uint64_t offset, char* out, std::size_t count) const {
  for (std::size_t done = 0; done < count;) {
    const ssize_t n = ::pread(static_cast<int>(handle_), out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace bookloom::reader
