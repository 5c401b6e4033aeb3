// The running executable's path on Windows, as UTF-8.
#include <windows.h>

#include <vector>

#include "core/platform/paths.h"
#include "core/platform/tool_folder.h"
#include "core/platform/win32_text.h"

namespace bookloom {

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A full buffer means the name was cut; long paths need a larger one.
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string EnvironmentValue(const char* name) {
  // The longest value Windows allows.
  std::vector<wchar_t> buffer(32768);
  const DWORD n = ::GetEnvironmentVariableW(Widen(name).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return {};
  return Narrow(std::wstring_view(buffer.data(), n));
}

std::string UserConfigFolder() {
  const std::string app_data = EnvironmentValue("APPDATA");
  if (app_data.empty()) return {};
  return WithTrailingSeparator(app_data) + "Lumora77\\Bookloom Studio\\";
}

}  // namespace bookloom
