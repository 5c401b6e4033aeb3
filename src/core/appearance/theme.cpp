#include "core/appearance/theme.h"

#include <optional>
#include <system_error>

#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/profile_ini.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

// The path of name inside folder, found without regard to case, or nothing.
std::optional<std::string> FindFile(const std::string& folder, std::string_view name) {
  std::optional<std::string> path = FindInFolder(folder, name);
  if (path && !FileExists(*path)) return std::nullopt;
  return path;
}

// Skin folders and their files are paths of this machine: on Linux a ":"
// or "\" is part of a name.
#ifdef _WIN32
constexpr std::string_view kPathSeparators = "\\/";
#else
constexpr std::string_view kPathSeparators = "/";
#endif

// The existing file a path names, its file name matched without regard to case.
std::optional<std::string> ExistingFile(const std::string& path) {
  if (FileExists(path)) return path;
  const auto slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return std::nullopt;
  return FindFile(path.substr(0, slash + 1), std::string_view(path).substr(slash + 1));
}

}  // namespace

SkinBitmapSizes ThemeState::BitmapSizes() const {
  return {CaptionBar.Width(), CaptionBar.Height(), Borders.Width(), Borders.Height(), CapButton.Width(),
          CapButton.Height()};
}

std::vector<ThemeListEntry> ListThemes(const std::string& tool_folder) {
  std::vector<ThemeListEntry> themes;
  const std::optional<std::string> found = FindInFolder(tool_folder, kThemesFolder);
  if (!found || !DirectoryExists(*found)) return themes;
  const std::string themes_folder = WithTrailingSeparator(*found);

  for (const std::string& name : ListFolder(themes_folder)) {
    if (name.find('.') != std::string::npos) continue;
    const std::string folder = themes_folder + name + kNativeSeparator;
    const std::optional<std::string> ini = FindFile(folder, name + ".ini");
    if (!ini) continue;
    std::string theme_name = ProfileIni(*ini).ReadString(kThemeSection, kThemeNameKey, "");
    if (theme_name.empty()) continue;
    themes.push_back({std::move(theme_name), folder});
  }
  return themes;
}

bool LoadThemeMetrics(const std::string& ini_path, ThemeMetrics& metrics) {
  try {
    const std::optional<std::string> path = ExistingFile(ini_path);
    if (!path) return false;
    const ProfileIni ini(*path);
    metrics = ReadThemeMetrics([&](std::string_view section, std::string_view key) -> std::optional<std::int32_t> {
      return ParseInteger(ini.ReadString(section, key, ""));
    });
    return true;
  } catch (const Error&) {
    return false;
  }
}

bool LoadThemeMetrics(const std::string& ini_path, ThemeState& state) {
  return LoadThemeMetrics(ini_path, state.metrics);
}

void LoadThemeBitmaps(const std::string& folder, ThemeState& state) {
  auto load = [&](std::string_view name, RgbaImage& into) {
    const std::optional<std::string> path = FindFile(folder, name);
    if (!path) return false;
    try {
      into = DecodeBmp(ReadFileBytes(*path));
      return true;
    } catch (const Error&) {
      return false;
    }
  };
  if (load(kCaptionBarFile, state.CaptionBar))
    state.RoundedFrame = !state.CaptionBar.Empty() && state.CaptionBar.At(0, 0).ColorRef() == kRoundedFrameMarker;
  load(kBordersFile, state.Borders);
  load(kCapButtonFile, state.CapButton);
}

std::string ThemeFolderName(std::string_view folder) {
  while (!folder.empty() && kPathSeparators.find(folder.back()) != std::string_view::npos) folder.remove_suffix(1);
  const auto slash = folder.find_last_of(kPathSeparators);
  return std::string(slash == std::string_view::npos ? folder : folder.substr(slash + 1));
}

std::string ThemeIniPath(std::string_view folder) { return std::string(folder) + ThemeFolderName(folder) + ".ini"; }

}  // namespace bookloom
