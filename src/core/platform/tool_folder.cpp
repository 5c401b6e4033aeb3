#include "core/platform/tool_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/platform/paths.h"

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

std::string ToolFolder() {
  if (const char* env = std::getenv("BOOKLOOM_TOOL_FOLDER"); env != nullptr && *env != '\0')
    return WithTrailingSeparator(env);
  return DirectoryPart(ExecutablePath());
}

}  // namespace bookloom
