#include "core/platform/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"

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

// ---- AtomicFile -----------------------------------------------------------

namespace {
// A name beside target, in its folder, that no other writer picks.
std::string TempNameBeside(const std::string& target) {
  static std::mt19937_64 rng{std::random_device{}()};
  const std::string name = LocalFileNamePart(target);
  const std::string dir = target.substr(0, target.size() - name.size());
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return dir + "." + name + suffix;
}
}  // namespace

AtomicFile::AtomicFile(std::string target_path) : target_(OutputTarget(target_path)) {
  // A target that cannot be created at all is reported with its own name.
  temp_ = TempNameBeside(target_);
  try {
    stream_ = std::make_unique<FileStream>(temp_, FileStream::Mode::kCreate);
  } catch (const Error& e) {
    throw Error(msg::kCannotCreateFile, target_).WithReason(e.reason());
  }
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
