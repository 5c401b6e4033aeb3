// The running executable's path on Linux.
#include <unistd.h>

#include <cstdlib>

#include <vector>

#include "core/platform/paths.h"
#include "core/platform/tool_folder.h"

namespace bookloom {

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string UserConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
    return JoinPath(xdg, "bookloom-studio") + "/";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
    return JoinPath(JoinPath(home, ".config"), "bookloom-studio") + "/";
  return {};
}

}  // namespace bookloom
