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

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  // No access asked for: looking at a file others hold open for writing
  // still works. Folders open only with backup semantics.
  const HANDLE file = ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace bookloom
