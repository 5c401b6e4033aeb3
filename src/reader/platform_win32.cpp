// The reader's platform layer on Windows. Paths are UTF-8 inside the reader
// and wide at every call of the API, so that every file name works.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core/platform/error.h"
#include "core/platform/stream.h"
#include "core/platform/tool_folder.h"
#include "core/platform/win32_text.h"
#include "reader/book.h"
#include "reader/icon_slot.h"
#include "reader/platform.h"

namespace bookloom::reader {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Names Windows gives to devices in every folder ("CON", "nul.txt", "COM1")
// and names it would silently change (a trailing dot or blank): a member
// named so would not land in the file its name says.
bool IsTroubleName(const std::string& segment) {
  if (segment.empty() || segment.back() == '.' || segment.back() == ' ') return true;
  std::string stem = segment.substr(0, segment.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<const char*, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices)
    if (stem == device) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0' &&
         stem[3] <= '9';
}

}  // namespace

std::string OwnExecutable() { return ExecutablePath(); }

std::string DisplayPath(const std::string& path) { return path; }

void WriteInside(const std::string& folder, const std::string& relative, const Bytes& bytes) {
  std::string path = folder;
  std::size_t start = 0;
  while (true) {
    const auto slash = relative.find('/', start);
    const std::string segment = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (IsTroubleName(segment)) throw Error("Cannot create file " + segment + ": a name Windows reserves");
    if (slash == std::string::npos) break;
    path += '\\';
    path += segment;
    start = slash + 1;
    // A link or junction on the way could lead out of the folder.
    const DWORD a = ::GetFileAttributesW(Widen(path).c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
      if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0 || (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        throw Error("Cannot create folder " + path);
    } else if (!::CreateDirectoryW(Widen(path).c_str(), nullptr)) {
      throw Error("Cannot create folder " + path);
    }
  }
  path += '\\';
  path += relative.substr(start);
  const std::wstring wide = Widen(path);
  const DWORD existing = ::GetFileAttributesW(wide.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    Raise(msg::kCannotCreateFile, path);
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) Raise(msg::kCannotCreateFile, path);
  // A member that cannot be written whole (a full disk) is not left behind
  // in part; the message gives the system's reason.
  const auto fail = [&](DWORD error) {
    ::DeleteFileW(wide.c_str());
    // windows.h makes FormatMessage a name of its own API, so the path is
    // put in by hand.
    std::string text(msg::kUnableToWriteTo);
    text.replace(text.find("%s"), 2, path);
    throw Error(text + ": " + SystemErrorText(error));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 24));
    if (!::WriteFile(file, bytes.data() + done, want, &n, nullptr) || n == 0) {
      const DWORD last = ::GetLastError();
      const DWORD error = last == ERROR_SUCCESS ? ERROR_DISK_FULL : last;
      ::CloseHandle(file);
      fail(error);
    }
    done += n;
  }
  if (!::CloseHandle(file)) fail(::GetLastError());
}

void LowerThreadPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

bool BrowserNeedsNoSandbox() { return false; }

std::string UserDataFolder() {
  const wchar_t* data = ::_wgetenv(L"APPDATA");
  return data == nullptr ? std::string() : Narrow(data);
}

std::string LocalDataFolder() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  return local == nullptr || local[0] == L'\0' ? UserDataFolder() : Narrow(local);
}

bool RemoveFile(const std::string& path) {
  return ::DeleteFileW(Widen(path).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool TouchFile(const std::string& path) {
  const HANDLE file = ::CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const bool set = ::SetFileTime(file, nullptr, nullptr, &now) != 0;
  ::CloseHandle(file);
  return set;
}

std::string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
  std::string folder = n > 0 && n < MAX_PATH + 2 ? Narrow(std::wstring_view(buffer, n)) : std::string(".");
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

bool CreatePrivateFolder(const std::string& folder) {
  // Folders of the user's profile carry the profile's access list, which
  // grants the user (and the system) alone.
  if (::CreateDirectoryW(Widen(folder).c_str(), nullptr)) return true;
  const DWORD attributes = ::GetFileAttributesW(Widen(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void MakePrivateFile(const std::string& path) {
  const HANDLE file = ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

PrivateFile WritePrivateFile(std::string_view name, std::string_view bytes) {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  std::string folder = local != nullptr && local[0] != L'\0' ? Narrow(local) : TemporaryFolder();
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (CreatePrivateFolder(folder + "\\bookloom-reader")) folder += "\\bookloom-reader";
  PrivateFile file{folder + "\\" + std::string(name), {}};
  // A protected access list that grants the file's owner alone: no entry is
  // inherited from the folder.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
    Raise(msg::kCannotCreateFile, file.path);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const HANDLE handle = ::CreateFileW(Widen(file.path).c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ::LocalFree(descriptor);
  if (handle == INVALID_HANDLE_VALUE) Raise(msg::kCannotCreateFile, file.path);
  DWORD written = 0;
  const BOOL ok = bytes.size() <= 0x7FFFFFFF &&
                  ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  ::CloseHandle(handle);
  if (!ok) {
    RemovePrivateFile(file);
    Raise(msg::kCannotCreateFile, file.path);
  }
  return file;
}

void RemovePrivateFile(const PrivateFile& file) {
  if (!file.path.empty()) ::DeleteFileW(Widen(file.path).c_str());
  if (!file.folder.empty()) ::RemoveDirectoryW(Widen(file.folder).c_str());
}

std::string FileUrlOf(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file:///";
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      url += '/';
    } else if (std::isalnum(byte) || std::strchr("/-._~", c) != nullptr || (c == ':' && i == 1)) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0xF];
    }
  }
  return url;
}

std::span<const std::uint8_t> IconSlotImage() {
  // The program icon's image is the resource RT_ICON 1, mapped from our own
  // file, where the compiler wrote the book's icon.
  static const std::span<const std::uint8_t> image = [] {
    static const std::array<std::uint8_t, kIconImageSize> kNone{};
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(3));
    const HGLOBAL loaded = found != nullptr ? ::LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr || ::SizeofResource(nullptr, found) != kIconImageSize)
      return std::span<const std::uint8_t>(kNone);
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), kIconImageSize);
  }();
  return image;
}

// ---- ReadOnlyFile -----------------------------------------------------------

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
  // Others may read the file meanwhile, nobody may write it.
  const HANDLE handle = path.empty() ? INVALID_HANDLE_VALUE
                                     : ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDONLY);
    if (fd_ < 0) ::CloseHandle(handle);
  }
  if (fd_ < 0) Raise(msg::kCannotOpenFile, path);
}

ReadOnlyFile::~ReadOnlyFile() { ::_close(fd_); }

std::size_t ReadOnlyFile::ReadFromFile(std::uint64_t offset, void* buffer, std::size_t count) const {
  return ReadDescriptorAt(fd_, offset, buffer, count);
}

std::uint64_t ReadOnlyFile::FileSize() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd_), &size)) Raise(msg::kStreamReadError);
  return static_cast<std::uint64_t>(size.QuadPart);
}

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED OffsetAt(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

FileLock::FileLock(const std::string& path) {
  const HANDLE file = ::CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  OVERLAPPED whole{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    ::CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  OVERLAPPED whole{};
  ::UnlockFileEx(AsHandle(handle_), 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(AsHandle(handle_));
}

ScratchFile::ScratchFile() {
  wchar_t name[MAX_PATH];
  const std::wstring folder = Widen(TemporaryFolder());
  if (::GetTempFileNameW(folder.c_str(), L"blm", 0, name) == 0) return;
  const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

ScratchFile::~ScratchFile() {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
}

bool ScratchFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    OVERLAPPED at = OffsetAt(offset + done);
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 24));
    if (!::WriteFile(AsHandle(handle_), bytes.data() + done, want, &n, &at) || n == 0) return false;
    done += n;
  }
  return true;
}

bool ScratchFile::ReadAt(std::uint64_t offset, char* out, std::size_t count) const {
  for (std::size_t done = 0; done < count;) {
    OVERLAPPED at = OffsetAt(offset + done);
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(count - done, std::size_t{1} << 24));
    if (!::ReadFile(AsHandle(handle_), out + done, want, &n, &at) || n == 0) return false;
    done += n;
  }
  return true;
}

}  // namespace bookloom::reader
