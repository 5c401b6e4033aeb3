#include "core/platform/output_path.h"

#include <windows.h>

#include "core/platform/error.h"
#include "core/platform/win32_text.h"

namespace bookloom {

std::string OutputTarget(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  // Nothing there yet: creating the file reports what is wrong.
  if (attributes == INVALID_FILE_ATTRIBUTES) return path;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    throw Error(msg::kCannotCreateFile, path).WithReason("Is a directory");
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) throw Error(msg::kCannotCreateFile, path).WithReason(kNotARegularFile);
  // Windows replaces the file a link leads to when it is written through.
  return path;
}

}  // namespace bookloom
