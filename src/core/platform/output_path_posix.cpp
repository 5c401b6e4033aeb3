#include "core/platform/output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/platform/error.h"

namespace bookloom {

namespace {

// The text of the symbolic link at path; empty when it cannot be read.
std::string LinkText(const std::string& path) {
  std::vector<char> buffer(256);
  while (true) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string OutputTarget(const std::string& path) {
  // As many links as the kernel itself follows before it gives up.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st {};
    // Nothing there yet (or nothing that can be looked at): creating the
    // file reports what is wrong.
    if (::lstat(current.c_str(), &st) != 0) return current;
    if (S_ISREG(st.st_mode)) return current;
    if (S_ISDIR(st.st_mode)) RaiseWithErrno(msg::kCannotCreateFile, path, EISDIR);
    if (!S_ISLNK(st.st_mode)) throw Error(msg::kCannotCreateFile, path).WithReason(kNotARegularFile);
    const std::string target = LinkText(current);
    if (target.empty()) return current;
    if (target.front() == '/') {
      current = target;
    } else {
      const std::size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
  }
  RaiseWithErrno(msg::kCannotCreateFile, path, ELOOP);
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace bookloom
