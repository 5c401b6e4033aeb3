// The file system of Windows: tests, lookups and listings of paths, with
// UTF-8 paths passed to the wide API so that every name works.
#include <windows.h>

#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/platform/win32_text.h"

namespace bookloom {

namespace {

DWORD Attributes(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Widen(path).c_str());
}

// Calls each(name) for the entries of folder ("." and ".." included) until
// it returns false.
template <typename Each>
bool EachEntry(const std::string& folder, Each each) {
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW(Widen(WithTrailingSeparator(folder) + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (!each(Narrow(data.cFileName))) break;
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FileVersion(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return {};
  const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  return std::to_string(join(data.nFileSizeHigh, data.nFileSizeLow)) + ":" +
         std::to_string(join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)) + ":" +
         std::to_string(join(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime));
}

bool DirectoryExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name) {
  // The file system itself ignores letter case; the listing finds names it
  // would not (letters beyond ASCII that UpperName maps alike).
  const std::string dir = WithTrailingSeparator(folder);
  const std::string exact = dir + std::string(name);
  if (Attributes(exact) != INVALID_FILE_ATTRIBUTES) return exact;
  std::optional<std::string> found;
  const std::string wanted = UpperName(name);
  EachEntry(dir, [&](const std::string& entry) {
    if (UpperName(entry) != wanted) return true;
    found = dir + entry;
    return false;
  });
  return found;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  EachEntry(folder, [&](const std::string& entry) {
    if (entry != "." && entry != "..") names.push_back(entry);
    return true;
  });
  SortFolderNames(names);
  return names;
}

bool CreateFolder(const std::string& path) {
  if (DirectoryExists(path)) return true;
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  return ::CreateDirectoryW(Widen(p).c_str(), nullptr) != 0 || DirectoryExists(p);
}

bool CanWriteInFolder(const std::string& folder) {
  if (!DirectoryExists(folder)) return false;
  // Folder permissions are not visible in attributes: a probe file answers.
  std::string probe = folder;
  while (!probe.empty() && (probe.back() == '/' || probe.back() == '\\')) probe.pop_back();
  probe += "\\.bookloom-write-probe";
  const HANDLE file = ::CreateFileW(Widen(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool CanWriteFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace bookloom
