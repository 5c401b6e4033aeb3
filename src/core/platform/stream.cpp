#include "core/platform/stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "core/platform/error.h"

namespace bookloom {

void Stream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) Raise(msg::kStreamReadError);
}

void Stream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) Raise(msg::kStreamWriteError);
}

std::uint64_t Stream::CopyFrom(Stream& source, std::uint64_t count) {
  if (count == 0) {
    source.Seek(0);
    count = source.Size();
  }
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(count, kBlock)));
  std::uint64_t left = count;
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

Bytes Stream::ReadAll() {
  const std::uint64_t saved = Position();
  const std::uint64_t size = Size();
  if (size > std::numeric_limits<std::size_t>::max()) Raise(msg::kStreamReadError);
  Bytes out(static_cast<std::size_t>(size));
  Seek(0);
  ReadBuffer(out.data(), out.size());
  Seek(saved);
  return out;
}

// ---- MemoryStream ---------------------------------------------------------

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= data_.size()) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, data_.size() - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  const std::uint64_t end = position_ + count;
  if (end > data_.size()) data_.resize(static_cast<std::size_t>(end));
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = end;
  return count;
}

void MemoryStream::Seek(std::uint64_t position) { position_ = position; }

void MemoryStream::SetSize(std::uint64_t size) {
  data_.resize(static_cast<std::size_t>(size));
  position_ = std::min(position_, size);
}

void MemoryStream::LoadFromFile(const std::string& path) {
  data_ = ReadFileBytes(path);
  position_ = 0;
}

void MemoryStream::SaveToFile(const std::string& path) const {
  WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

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
  if (fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) Raise(mode == Mode::kCreate ? msg::kCannotCreateFile : msg::kCannotOpenFile, path);
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::size_t FileStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return done;
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseWriteError(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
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
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) RaiseWriteError(errno);
  position_ = std::min(position_, size);
}

void FileStream::Flush() {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) RaiseWriteError(errno);
}

void FileStream::RaiseWriteError(int error) const {
  throw Error(std::string(msg::kStreamWriteError) + ": " + shown_name_ + ": " + std::strerror(error));
}

// ---- AtomicFile -----------------------------------------------------------

namespace {

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempDigits = 16;

// The folder (with its "/", or empty) and the file name of target.
std::pair<std::string, std::string> SplitTarget(const std::string& target) {
  const auto slash = target.find_last_of('/');
  if (slash == std::string::npos) return {std::string(), target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

std::string TempNameBeside(const std::string& target) {
  static std::mt19937_64 rng{std::random_device{}()};
  const auto [dir, name] = SplitTarget(target);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return dir + "." + name + suffix;
}

// True for the names TempNameBeside gives for a target called name.
bool IsTempNameFor(std::string_view entry, std::string_view name) {
  if (entry.size() != 1 + name.size() + 1 + kTempDigits + kTempSuffix.size()) return false;
  if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.') return false;
  if (entry.substr(entry.size() - kTempSuffix.size()) != kTempSuffix) return false;
  const std::string_view digits = entry.substr(2 + name.size(), kTempDigits);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Removes the temporary files of target whose writer is gone: a live writer
// holds the lock on its file, so a file that can be locked was left behind.
void RemoveDeadTemporaries(const std::string& target) {
  const auto [dir, name] = SplitTarget(target);
  DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(folder)) {
    if (IsTempNameFor(entry->d_name, name)) found.push_back(dir + entry->d_name);
  }
  ::closedir(folder);
  for (const std::string& path : found) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace

AtomicFile::AtomicFile(std::string target_path) : target_(std::move(target_path)) {
  // A target that cannot be created at all is reported with its own name.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Raise(msg::kCannotCreateFile, target_);
  RemoveDeadTemporaries(target_);
  for (int attempt = 0; !stream_; ++attempt) {
    temp_ = TempNameBeside(target_);
    try {
      stream_ = std::make_unique<FileStream>(temp_, FileStream::Mode::kCreate, target_);
    } catch (const Error&) {
      Raise(msg::kCannotCreateFile, target_);
    }
    // Another writer's clean-up may have taken the file between its creation
    // and the lock; then it is gone, and a fresh one is made.
    struct stat held {};
    if (::flock(stream_->Descriptor(), LOCK_EX) != 0 || ::fstat(stream_->Descriptor(), &held) != 0) {
      stream_.reset();
      ::unlink(temp_.c_str());
      Raise(msg::kCannotCreateFile, target_);
    }
    if (held.st_nlink == 0) {
      stream_.reset();
      if (attempt >= 3) Raise(msg::kCannotCreateFile, target_);
    }
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_) {
    stream_.reset();
    ::unlink(temp_.c_str());
  }
}

void AtomicFile::Commit() {
  stream_->Flush();
  // Keep the mode an existing target had; a new file keeps the mode it was
  // created with (0666 less the umask), as any new file would.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) ::chmod(temp_.c_str(), st.st_mode & 07777);
  stream_->Close();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    committed_ = true;
    Raise(msg::kCannotCreateFile, target_);
  }
  committed_ = true;
}

Bytes ReadFileBytes(const std::string& path) {
  FileStream file(path, FileStream::Mode::kOpenRead);
  const std::uint64_t size = file.Size();
  if (size > std::numeric_limits<std::size_t>::max()) Raise(msg::kStreamReadError);
  Bytes out(static_cast<std::size_t>(size));
  file.ReadBuffer(out.data(), out.size());
  return out;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  file.stream().WriteBytes(bytes);
  file.Commit();
}

}  // namespace bookloom
