#include "core/platform/tool_folder.h"

#include "core/platform/paths.h"

namespace bookloom {

std::string ToolFolder() {
  if (const std::string env = EnvironmentValue("BOOKLOOM_TOOL_FOLDER"); !env.empty()) return WithTrailingSeparator(env);
  return DirectoryPart(ExecutablePath());
}

}  // namespace bookloom
