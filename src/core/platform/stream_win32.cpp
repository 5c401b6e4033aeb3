// File streams and atomic replacement on Windows. The stream keeps a C
// runtime descriptor over a handle opened with the wide API (so that every
// file name works); reads and writes go to the handle at explicit offsets.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "core/platform/error.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/stream_files.h"
#include "core/platform/win32_text.h"

namespace bookloom {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Pieces of at most 16 MiB: one call of the API counts its bytes in a DWORD.
constexpr std::size_t kPiece = std::size_t{1} << 24;

}  // namespace

// ---- FileStream -----------------------------------------------------------

FileStream::FileStream(const std::string& path, Mode mode, std::string shown_name)
    : path_(path), shown_name_(shown_name.empty() ? path : std::move(shown_name)) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  // Others may read while we read; nobody writes a file we have open.
  DWORD share = FILE_SHARE_READ;
  switch (mode) {
    case Mode::kCreate:
      access |= GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case Mode::kOpenRead: break;
    case Mode::kOpenReadWrite: access |= GENERIC_WRITE; break;
  }
  // A directory cannot be opened this way (it needs backup semantics).
  const HANDLE handle = path.empty() ? INVALID_HANDLE_VALUE
                                     : ::CreateFileW(Widen(path).c_str(), access, share, nullptr, disposition,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd_ < 0) ::CloseHandle(handle);
  }
  if (fd_ < 0) Raise(mode == Mode::kCreate ? msg::kCannotCreateFile : msg::kCannotOpenFile, path);
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
}

std::size_t ReadDescriptorAt(int fd, std::uint64_t offset, void* buffer, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    OVERLAPPED at = At(offset + done);
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(count - done, kPiece));
    if (!::ReadFile(HandleOf(fd), out + done, want, &n, &at) || n == 0) break;
    done += n;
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
    OVERLAPPED at = At(position_);
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(count - done, kPiece));
    if (!::WriteFile(HandleOf(fd_), in + done, want, &n, &at)) RaiseWriteError(SystemErrorText(::GetLastError()));
    if (n == 0) break;
    done += n;
    position_ += n;
  }
  return done;
}

std::uint64_t FileStream::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd_), &size)) Raise(msg::kStreamReadError);
  return static_cast<std::uint64_t>(size.QuadPart);
}

void FileStream::Seek(std::uint64_t position) { position_ = position; }

void FileStream::SetSize(std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  const HANDLE handle = HandleOf(fd_);
  if (!::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle))
    RaiseWriteError(SystemErrorText(::GetLastError()));
  position_ = std::min(position_, size);
}

void FileStream::Flush() {
  if (!::FlushFileBuffers(HandleOf(fd_))) RaiseWriteError(SystemErrorText(::GetLastError()));
}

// ---- AtomicFile -----------------------------------------------------------

// A writer's open handle shares no deletion, so a temporary file that can be
// deleted has no writer any more.
bool stream_files::HoldWhileWriting(FileStream&) { return true; }

bool stream_files::IsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void stream_files::RemoveIfAbandoned(const std::string& path) { ::DeleteFileW(Widen(path).c_str()); }

AtomicFile::~AtomicFile() {
  WaitForSync(false);
  if (!committed_) {
    stream_.reset();
    ::DeleteFileW(Widen(temp_).c_str());
  }
}

void AtomicFile::Commit() {
  WaitForSync(true);
  stream_->Flush();
  stream_->Close();
  if (!::MoveFileExW(Widen(temp_).c_str(), Widen(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(Widen(temp_).c_str());
    committed_ = true;
    Raise(msg::kCannotCreateFile, target_);
  }
  committed_ = true;
}

}  // namespace bookloom
