#include "core/platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>

#include "core/platform/error.h"

namespace bookloom {

std::size_t Stream::ReadAt(std::uint64_t, void*, std::size_t) const { Raise(msg::kStreamReadError); }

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

FileStream::FileStream(const std::string& path, Mode mode) : path_(path) {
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
  const std::size_t done = ReadAt(position_, buffer, count);
  position_ += done;
  return done;
}

std::size_t FileStream::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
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
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Raise(msg::kStreamWriteError);
  position_ = std::min(position_, size);
}

void FileStream::Flush() {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Raise(msg::kStreamWriteError);
}

// ---- AtomicFile -----------------------------------------------------------

namespace {
std::string TempNameBeside(const std::string& target) {
  static std::mt19937_64 rng{std::random_device{}()};
  const auto slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return dir + "." + name + suffix;
}
}  // namespace

AtomicFile::AtomicFile(std::string target_path) : target_(std::move(target_path)) {
  // A target that cannot be created at all is reported with its own name.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Raise(msg::kCannotCreateFile, target_);
  temp_ = TempNameBeside(target_);
  try {
    stream_ = std::make_unique<FileStream>(temp_, FileStream::Mode::kCreate);
  } catch (const Error&) {
    Raise(msg::kCannotCreateFile, target_);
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
