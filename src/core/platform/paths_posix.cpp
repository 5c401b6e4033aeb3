// The file system of POSIX systems: tests, lookups and listings of paths.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/platform/paths.h"
#include "core/platform/text.h"

namespace bookloom {

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileVersion(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name) {
  const std::string dir = WithTrailingSeparator(folder);
  const std::string exact = dir + std::string(name);
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> found;
  const std::string wanted = UpperName(name);
  while (dirent* e = ::readdir(d)) {
    if (UpperName(e->d_name) == wanted) {
      found = dir + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  SortFolderNames(names);
  return names;
}

bool CreateFolder(const std::string& path) {
  if (DirectoryExists(path)) return true;
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  return ::mkdir(p.c_str(), 0777) == 0 || DirectoryExists(p);
}

bool CanWriteInFolder(const std::string& folder) {
  return DirectoryExists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CanWriteFile(const std::string& path) { return FileExists(path) && ::access(path.c_str(), W_OK) == 0; }

}  // namespace bookloom
