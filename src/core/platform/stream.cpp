#include "core/platform/stream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"
#include "core/platform/stream_files.h"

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
// What touches the file is the system's (stream_posix.cpp, stream_win32.cpp).

std::size_t FileStream::Read(void* buffer, std::size_t count) {
  const std::size_t done = ReadAt(position_, buffer, count);
  position_ += done;
  return done;
}

void FileStream::RaiseWriteError(const std::string& reason) const {
  throw Error(std::string(msg::kStreamWriteError) + ": " + shown_name_ + ": " + reason);
}

// ---- AtomicFile -----------------------------------------------------------

namespace {

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempDigits = 16;

// A name beside target, in its folder, that no other writer picks.
std::string TempNameBeside(const std::string& target) {
  static std::mt19937_64 rng{std::random_device{}()};
  const std::string name = LocalFileNamePart(target);
  const std::string dir = target.substr(0, target.size() - name.size());
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return dir + "." + name + suffix;
}

// True for the names TempNameBeside gives, whatever the target's name:
// ".NAME." followed by the digits and ".tmp".
bool IsTempName(std::string_view entry) {
  constexpr std::size_t kTail = 1 + kTempDigits + kTempSuffix.size();  // ".<digits>.tmp"
  if (entry.size() < 2 + kTail || entry[0] != '.') return false;
  if (entry.substr(entry.size() - kTempSuffix.size()) != kTempSuffix || entry[entry.size() - kTail] != '.') return false;
  const std::string_view digits = entry.substr(entry.size() - kTail + 1, kTempDigits);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Removes the temporary files that writers killed before their commit left
// in target's folder, whichever file they were writing: an interrupted
// compile of another name leaves nothing behind for long either. A file a
// live writer holds is left alone.
void RemoveDeadTemporaries(const std::string& target) {
  const std::string name = LocalFileNamePart(target);
  const std::string dir = target.substr(0, target.size() - name.size());
  for (const std::string& entry : ListFolder(dir.empty() ? std::string(".") : dir)) {
    if (IsTempName(entry)) stream_files::RemoveIfAbandoned(dir + entry);
  }
}

}  // namespace

AtomicFile::AtomicFile(std::string target_path) : target_(OutputTarget(target_path)) {
  // Replacing goes by a rename, which a file's own mode does not stop: a
  // file the user made read-only is refused as writing it would be.
  if (stream_files::IsReadOnly(target_)) RaiseWithErrno(msg::kCannotCreateFile, target_, EACCES);
  RemoveDeadTemporaries(target_);
  for (int attempt = 0; !stream_; ++attempt) {
    temp_ = TempNameBeside(target_);
    interrupt_ = std::make_unique<RemoveOnInterrupt>(temp_);
    try {
      stream_ = std::make_unique<FileStream>(temp_, FileStream::Mode::kCreate, target_);
    } catch (const Error& e) {
      // A target that cannot be created at all is reported with its own name.
      throw Error(msg::kCannotCreateFile, target_).WithReason(e.reason());
    }
    // Another writer's clean-up may have taken the file between its creation
    // and the hold; then a fresh one is made.
    if (!stream_files::HoldWhileWriting(*stream_)) {
      stream_.reset();
      if (attempt >= 3) Raise(msg::kCannotCreateFile, target_);
    }
  }
  // Commit syncs the whole file; writing it back as it grows leaves that
  // little to wait for.
  stream_->StartWritebackEarly();
}

void AtomicFile::StartSync() {
  FileStream* file = stream_.get();
  sync_ = std::make_unique<BackgroundTasks>(1, [file](std::size_t) { file->Flush(); });
}

void AtomicFile::WaitForSync(bool rethrow) {
  if (!sync_) return;
  if (rethrow) sync_->Wait();
  // Waits if it still runs; a failure not asked for goes with it.
  sync_.reset();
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
