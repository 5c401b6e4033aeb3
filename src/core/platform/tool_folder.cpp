#include "core/platform/tool_folder.h"

#include <cstdlib>

#include "core/platform/paths.h"

namespace bookloom {

std::string ToolFolder() {
  if (const char* env = std::getenv("BOOKLOOM_TOOL_FOLDER"); env != nullptr && *env != '\0')
    return WithTrailingSeparator(env);
  return DirectoryPart(ExecutablePath());
}

}  // namespace bookloom
