#include "core/platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/platform/fs_path.h"
#include "core/platform/text.h"

namespace bookloom {

std::string StoredToNative(std::string_view relative) {
  std::string out(relative);
  if constexpr (kNativeSeparator != kStoredSeparator) {
    for (char& c : out)
      if (c == kStoredSeparator) c = kNativeSeparator;
  }
  return out;
}

std::string NativeToStored(std::string_view relative) {
  std::string out(relative);
  for (char& c : out)
    if (c == kNativeSeparator) c = kStoredSeparator;
  return out;
}

std::string WithTrailingSeparator(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() != kNativeSeparator && out.back() != kStoredSeparator) out += kNativeSeparator;
  return out;
}

std::string JoinPath(std::string_view folder, std::string_view stored_relative) {
  return WithTrailingSeparator(folder) + StoredToNative(stored_relative);
}

std::string FileNamePart(std::string_view path) {
  const auto pos = path.find_last_of("\\/:");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string LocalFileNamePart(std::string_view path) {
#ifdef _WIN32
  return FileNamePart(path);
#else
  const auto pos = path.find_last_of("\\/");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
#endif
}

std::string DirectoryPart(std::string_view path) {
  const auto pos = path.find_last_of("\\/:");
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtensionOf(std::string_view path) {
  const std::string name = FileNamePart(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
#else
  return !path.empty() && path.front() == '/';
#endif
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(FsPath(path), ec);
  if (ec) return path;
  std::string out = Utf8Path(abs.lexically_normal());
  // lexically_normal keeps a trailing separator for "dir/"; keep that shape.
  return out;
}

void SortFolderNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& n : names) {
    const bool dot = n == "." || n == "..";
    keyed.emplace_back((dot ? std::string(1, '\0') : std::string()) + UpperName(n), std::move(n));
  }
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
}

}  // namespace bookloom
