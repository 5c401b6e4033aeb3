// File streams and atomic replacement on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/platform/error.h"
#include "core/platform/parallel.h"
#include "core/platform/stream.h"
#include "core/platform/stream_files.h"

namespace bookloom {

// ---- FileStream -----------------------------------------------------------

FileStream::FileStream(const std::string& path, Mode mode, std::string shown_name)
    : path_(path), shown_name_(shown_name.empty() ? path : std::move(shown_name)) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::kOpenRead: flags |= O_RDONLY; break;
    case Mode::kOpenReadWrite: flags |= O_RDWR; break;
  }
  fd_ = ::open(path.c_str(), flags, 0666);
  int error_number = errno;
  if (fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      error_number = EISDIR;
    }
  }
  if (fd_ < 0) RaiseWithErrno(mode == Mode::kCreate ? msg::kCannotCreateFile : msg::kCannotOpenFile, path, error_number);
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::size_t ReadDescriptorAt(int fd, std::uint64_t offset, void* buffer, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t FileStream::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  return ReadDescriptorAt(fd_, offset, buffer, count);
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseWriteError(std::strerror(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  constexpr std::uint64_t kWritebackStep = 8u << 20;
  if (early_writeback_ && position_ >= written_back_ + kWritebackStep) {
    // Only a hint: where the system cannot, Flush still writes everything.
    ::sync_file_range(fd_, static_cast<off_t>(written_back_), static_cast<off_t>(position_ - written_back_),
                      SYNC_FILE_RANGE_WRITE);
    written_back_ = position_;
  }
  return done;
}

std::uint64_t FileStream::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Raise(msg::kStreamReadError);
  return static_cast<std::uint64_t>(st.st_size);
}

void FileStream::Seek(std::uint64_t position) { position_ = position; }

void FileStream::SetSize(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) RaiseWriteError(std::strerror(errno));
  position_ = std::min(position_, size);
}

void FileStream::Flush() {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) RaiseWriteError(std::strerror(errno));
}

// ---- AtomicFile -----------------------------------------------------------

// A writer holds a lock on its temporary file, which goes with its process;
// a file that can be locked has no writer any more.
bool stream_files::HoldWhileWriting(FileStream& file) {
  // Where locks are not to be had the file is written all the same; it is
  // then never taken for abandoned either.
  if (::flock(file.Descriptor(), LOCK_EX) != 0) return true;
  struct stat held {};
  return ::fstat(file.Descriptor(), &held) == 0 && held.st_nlink > 0;
}

bool stream_files::IsReadOnly(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void stream_files::RemoveIfAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    ::unlink(path.c_str());
  ::close(fd);
}

AtomicFile::~AtomicFile() {
  WaitForSync(false);
  if (!committed_) {
    stream_.reset();
    ::unlink(temp_.c_str());
  }
}

void AtomicFile::Commit() {
  WaitForSync(true);
  stream_->Flush();
  // Keep the mode an existing target had; a new file keeps the mode it was
  // created with (0666 less the umask), as any new file would.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) ::chmod(temp_.c_str(), st.st_mode & 07777);
  stream_->Close();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temp_.c_str());
    committed_ = true;
    RaiseWithErrno(msg::kCannotCreateFile, target_, error_number);
  }
  committed_ = true;
  interrupt_.reset();
}

}  // namespace bookloom
