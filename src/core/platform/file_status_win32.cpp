// Entries, folders and sequential reads on Windows, through the wide API so
// that every name works.
#include <windows.h>

#include <algorithm>

#include "core/platform/file_status.h"
#include "core/platform/paths.h"
#include "core/platform/win32_text.h"

namespace bookloom {

namespace {

// 100-nanosecond steps from 1601 to 1970.
constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ull;

std::int64_t UnixSeconds(const FILETIME& time) {
  const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return ticks < kUnixEpochTicks ? 0 : static_cast<std::int64_t>((ticks - kUnixEpochTicks) / 10000000u);
}

// A handle to the entry itself (links followed), or to what may be read of
// it; backup semantics let a folder be opened as well.
HANDLE OpenEntry(const std::string& path, DWORD access) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool StatusOf(const std::string& path, EntryStatus& status) {
  const HANDLE h = OpenEntry(path, FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  const DWORD type = ok ? ::GetFileType(h) : FILE_TYPE_UNKNOWN;
  ::CloseHandle(h);
  if (!ok) return false;
  const DWORD a = info.dwFileAttributes;
  const bool folder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.kind = folder ? EntryKind::kDirectory : type == FILE_TYPE_DISK ? EntryKind::kRegular : EntryKind::kOther;
  status.size = status.kind == EntryKind::kRegular
                    ? static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow)
                    : 0;
  status.time = UnixSeconds(info.ftLastWriteTime);
  status.device = info.dwVolumeSerialNumber;
  status.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  status.writable = (a & FILE_ATTRIBUTE_READONLY) == 0;
  status.hidden = (a & FILE_ATTRIBUTE_HIDDEN) != 0;
  status.system = (a & FILE_ATTRIBUTE_SYSTEM) != 0;
  return true;
}

bool CanRead(const std::string& path) {
  const HANDLE h = OpenEntry(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

std::int64_t ReadableFileSize(const std::string& path) {
  if (path.empty()) return -1;
  const HANDLE h = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  const bool ok = ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileSizeEx(h, &size) != 0;
  ::CloseHandle(h);
  return ok ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

// ---- FolderHandle ---------------------------------------------------------

FolderHandle::~FolderHandle() { Close(); }

bool FolderHandle::Open(const std::string& folder, std::set<std::string>* maybe_links) {
  Close();
  if (folder.empty()) return false;
  prefix_ = WithTrailingSeparator(folder);
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW(Widen(prefix_ + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    prefix_.clear();
    return false;
  }
  do {
    names_.push_back(Narrow(data.cFileName));
    if (maybe_links != nullptr && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      maybe_links->insert(names_.back());
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  // Marks the folder open; Windows needs no handle to examine its entries.
  handle_ = this;
  return true;
}

bool FolderHandle::Examine(const std::string& name, EntryStatus& status) const {
  return handle_ != nullptr && StatusOf(prefix_ + name, status);
}

bool FolderHandle::CanRead(const std::string& name) const {
  return handle_ != nullptr && bookloom::CanRead(prefix_ + name);
}

void FolderHandle::Close() {
  handle_ = nullptr;
  fd_ = -1;
  names_.clear();
  prefix_.clear();
}

// ---- SequentialFile -------------------------------------------------------

SequentialFile::SequentialFile(const std::string& path) {
  const HANDLE h = path.empty() ? INVALID_HANDLE_VALUE
                                : ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

SequentialFile::~SequentialFile() {
  if (handle_ != kClosed) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::size_t SequentialFile::Read(void* buffer, std::size_t count) {
  if (handle_ == kClosed) return 0;
  std::size_t got = 0;
  while (got < count) {
    // One call counts its bytes in a DWORD.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - got, std::size_t{1} << 24));
    DWORD n = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), static_cast<char*>(buffer) + got, want, &n, nullptr) || n == 0)
      break;
    got += n;
  }
  return got;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace bookloom
