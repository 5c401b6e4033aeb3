#include "core/shell/settings_keys.h"

#include <charconv>
#include <optional>
#include <tuple>
#include <type_traits>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/toolbar_commands.h"
#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/shell/folder_project.h"
#include "core/sources/file_helpers.h"
#include "core/sources/source_scan.h"

namespace bookloom {

namespace {

constexpr std::string_view kOtherCaptions[kOtherFlagCount] = {
    "Enable Context Menu", "Enable Copy",       "Enable Flat Scroll", "Enable HotTrack",
    "Show [+][-]",         "Show Contents at startup", "Show Selection", "Auto sync"};
constexpr std::string_view kLabelsCaptions[kLabelsFlagCount] = {"Show splash",  "Toolbar enabled",
                                                                "Show button labels", "Logo visible",
                                                                "Background visible", "Status bar visible"};

template <int kMin, int kMax>
SettingKey Number(std::string_view key, std::string_view group, const UpDown<kMin, kMax>&) {
  return {key, group, SettingKind::kNumber, kMin, kMax};
}

std::vector<SettingKey> MakeKeys() {
  const TProjectSettings s;
  std::vector<SettingKey> keys = {
      {"EnableSkin", "Reader window", SettingKind::kFlag},
      {"SkinIndex", "Reader window", SettingKind::kSkin},
      {"Title", "Book", SettingKind::kText},
      {"Homepage", "Book", SettingKind::kPage},
      {"Default", "Book", SettingKind::kPage},
      {"Product", "Status bar", SettingKind::kText},
      {"Copyright", "Status bar", SettingKind::kText},
      {"OutFile", "Book", SettingKind::kOutput},
      Number("ContentsWidth", "Reader window", s.ContentsWidth),
      {"Coolbar", "Toolbar", SettingKind::kFlags, 0, 0, kToolbarButtonCount},
      {"other", "Reader options", SettingKind::kFlags, 0, 0, kOtherFlagCount},
      {"Labels", "Visibility", SettingKind::kFlags, 0, 0, kLabelsFlagCount},
      Number("logoheight", "Logo", s.logoheight),
      Number("logowidth", "Logo", s.logowidth),
      {"SplashName", "Splash", SettingKind::kPicture},
      Number("SplashTime", "Splash", s.SplashTime),
      {"MaxShow", "Reader window", SettingKind::kFlag},
      Number("FormWidth", "Reader window", s.FormWidth),
      Number("FormHeight", "Reader window", s.FormHeight),
      Number("AboutHeight", "About dialog", s.AboutHeight),
      Number("AboutWidth", "About dialog", s.AboutWidth),
      {"AboutURL", "About dialog", SettingKind::kAboutPage},
  };
  for (const ToolbarCommand& c : kToolbarCommands)
    keys.push_back({c.project_key, "Toolbar labels", SettingKind::kText});
  keys.push_back({"FilePath", "Folders", SettingKind::kFolder});
  keys.push_back({"AboutPath", "Folders", SettingKind::kFolder});
  return keys;
}

// The field of a text-like key (one of the keys of MakeKeys).
std::string& TextField(TProjectSettings& s, std::string_view key) {
  if (key == "Title") return s.Title;
  if (key == "Homepage") return s.Homepage;
  if (key == "Default") return s.Default;
  if (key == "Product") return s.Product;
  if (key == "Copyright") return s.Copyright;
  if (key == "OutFile") return s.OutFile;
  if (key == "SplashName") return s.SplashName;
  if (key == "AboutURL") return s.AboutURL;
  if (key == "FilePath") return s.FilePath;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i)
    if (key == kToolbarCommands[i].project_key) return s.ToolbarLabels[i];
  return s.AboutPath;
}

template <typename F>
void WithNumber(TProjectSettings& s, std::string_view key, F&& f) {
  if (key == "ContentsWidth") f(s.ContentsWidth);
  else if (key == "logoheight") f(s.logoheight);
  else if (key == "logowidth") f(s.logowidth);
  else if (key == "SplashTime") f(s.SplashTime);
  else if (key == "FormWidth") f(s.FormWidth);
  else if (key == "FormHeight") f(s.FormHeight);
  else if (key == "AboutHeight") f(s.AboutHeight);
  else if (key == "AboutWidth") f(s.AboutWidth);
}

template <typename F>
void WithFlags(TProjectSettings& s, std::string_view key, F&& f) {
  if (key == "Coolbar") f(s.Coolbar);
  else if (key == "other") f(s.other);
  else if (key == "Labels") f(s.Labels);
}

bool& FlagField(TProjectSettings& s, std::string_view key) { return key == "EnableSkin" ? s.EnableSkin : s.MaxShow; }

[[noreturn]] void Refuse(std::string_view key, std::string_view what) {
  throw Error(std::string(key) + " " + std::string(what));
}

bool ParseFlag(std::string_view value, bool& flag) {
  if (value == "1" || SameText(value, "yes") || SameText(value, "true") || SameText(value, "on")) flag = true;
  else if (value == "0" || SameText(value, "no") || SameText(value, "false") || SameText(value, "off")) flag = false;
  else return false;
  return true;
}

bool ParseNumber(std::string_view value, long long& number) {
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, number);
  return ec == std::errc() && ptr == end && !value.empty();
}

// The row of list whose relative path or full path is value.
std::optional<std::string> ListedPage(const FileList& list, const std::string& folder, std::string_view value) {
  std::string relative(value);
  if (IsAbsolutePath(relative)) {
    if (folder.empty() || relative.size() <= folder.size() || !SameText(relative.substr(0, folder.size()), folder))
      return std::nullopt;
    relative = relative.substr(folder.size());
  }
  for (char& c : relative)
    if (c == '/') c = '\\';
  for (const FileEntry& row : list)
    if (SameText(row.RelativePath(), relative)) return FullPath(folder, row);
  return std::nullopt;
}

void Rescan(Project& project, std::string_view key, std::string_view value) {
  TProjectSettings& s = project.settings;
  const bool source = key == "FilePath";
  if (value.empty()) {
    if (source) Refuse(key, "takes a folder");
    project.about_files.clear();
    s.AboutPath.clear();
    s.AboutCount = s.AboutSize = "0";
    return;
  }
  std::string folder = AbsolutePath(std::string(value));
  while (folder.size() > 1 && folder.back() == kNativeSeparator) folder.pop_back();
  SourceScanner scanner;
  SourceScanResult result = scanner.Run(folder);
  if (!result.folder_path) Raise(source ? kSourceFolderMissing : kAboutFolderMissing, folder);
  (source ? project.source_files : project.about_files) = std::move(result.rows);
  (source ? s.FilePath : s.AboutPath) = *result.folder_path;
  (source ? s.FilesCount : s.AboutCount) = result.totals->CountText();
  (source ? s.FilesSize : s.AboutSize) = result.totals->SizeText();
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> keys = MakeKeys();
  return keys;
}

const SettingKey* FindSettingKey(std::string_view name) {
  const std::size_t bracket = name.find('[');
  if (bracket != std::string_view::npos) name = name.substr(0, bracket);
  for (const SettingKey& k : SettingKeys())
    if (SameText(k.key, name)) return &k;
  return nullptr;
}

std::string_view FlagCaption(const SettingKey& key, std::size_t index) {
  if (key.key == "Coolbar" && index < kToolbarButtonCount) return kToolbarCommands[index].check_caption;
  if (key.key == "other" && index < kOtherFlagCount) return kOtherCaptions[index];
  if (key.key == "Labels" && index < kLabelsFlagCount) return kLabelsCaptions[index];
  return {};
}

std::string SettingValue(const Project& project, const SettingKey& key) {
  TProjectSettings& s = const_cast<TProjectSettings&>(project.settings);
  switch (key.kind) {
    case SettingKind::kFlag: return FlagField(s, key.key) ? "1" : "0";
    case SettingKind::kSkin: return std::to_string(s.SkinIndex);
    case SettingKind::kNumber: {
      int position = 0;
      WithNumber(s, key.key, [&](const auto& control) { position = control.Position(); });
      return std::to_string(position);
    }
    case SettingKind::kFlags: {
      std::string text;
      WithFlags(s, key.key, [&](const auto& flags) { text = FlagString(flags); });
      return text;
    }
    default: return TextField(s, key.key);
  }
}

std::vector<std::string> PictureSlots() {
  std::vector<std::string> slots = {"logo", "icon", "background"};
  for (const ToolbarCommand& c : kToolbarCommands) slots.emplace_back(AsciiLower(c.project_key));
  return slots;
}

bool IsPictureSlot(std::string_view name) {
  for (const std::string& slot : PictureSlots())
    if (SameText(slot, name)) return true;
  return false;
}

void SetPicture(Project& project, std::string_view name, const std::string& path) {
  ProjectPictures& pictures = project.pictures;
  const std::string slot(name);
  const std::string ext = AsciiLower(ExtensionOf(path));
  const auto load = [&](auto&& loader) {
    try {
      Picture picture = loader();
      picture.Decode();
      return picture;
    } catch (const Error& e) {
      throw Error(slot + ": " + e.what()).WithReason(e.reason());
    }
  };
  if (SameText(name, "icon")) {
    const IconCheckResult check = CheckEbookIcon(path);
    if (!check.message.empty()) throw Error(slot + ": " + std::string(check.message));
    pictures.icon = Picture::FromBytes(PictureKind::kIcon, check.icon);
    return;
  }
  if (SameText(name, "logo")) {
    if (ext != ".gif" && ext != ".jpg" && ext != ".jpeg" && ext != ".bmp" && ext != ".ico")
      Refuse(slot, "must be a GIF, JPEG, bitmap or icon picture (.gif, .jpg, .jpeg, .bmp, .ico)");
    pictures.logo = load([&] { return Picture::LoadFile(path); });
    return;
  }
  std::optional<Picture>* target = nullptr;
  if (SameText(name, "background")) target = &pictures.toolbar_background;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i)
    if (SameText(name, kToolbarCommands[i].project_key)) target = &pictures.glyphs[i];
  if (target == nullptr) throw Error("unknown picture " + slot + " (logo, icon, background or a toolbar button)");
  // Buttons and background are bitmaps, whatever the file is called.
  *target = load([&] { return Picture::LoadBitmapFile(path); });
}

void SetSetting(Project& project, std::string_view name, std::string_view value, int theme_count) {
  const SettingKey* found = FindSettingKey(name);
  if (found == nullptr && IsPictureSlot(name))
    throw Error(std::string(name) + " is a picture, which the project file does not keep: give it to compile or "
                "build as --picture " + std::string(name) + "=FILE");
  if (found == nullptr) throw Error("unknown key " + std::string(name) + " (project show lists the keys)");
  const SettingKey& key = *found;
  const std::string_view k = key.key;
  TProjectSettings& s = project.settings;
  if (HasLineBreak(value)) Refuse(k, "takes one line");

  const std::size_t bracket = name.find('[');
  if (bracket != std::string_view::npos) {
    if (key.kind != SettingKind::kFlags) Refuse(k, "has no positions");
    long long position = 0;
    const std::string_view inside = name.substr(bracket + 1);
    if (inside.empty() || inside.back() != ']' || !ParseNumber(inside.substr(0, inside.size() - 1), position) ||
        position < 1 || position > static_cast<long long>(key.flag_count))
      Refuse(k, "positions run from 1 to " + std::to_string(key.flag_count));
    bool flag = false;
    if (!ParseFlag(value, flag)) Refuse(std::string(name), "must be 0 or 1");
    WithFlags(s, k, [&](auto& flags) { flags[static_cast<std::size_t>(position - 1)] = flag; });
    return;
  }

  switch (key.kind) {
    case SettingKind::kFlag: {
      bool flag = false;
      if (!ParseFlag(value, flag)) Refuse(k, "must be 0 or 1");
      FlagField(s, k) = flag;
      return;
    }
    case SettingKind::kNumber: {
      long long number = 0;
      const std::string range = "must be a whole number from " + std::to_string(key.minimum) + " to " +
                                std::to_string(key.maximum);
      if (!ParseNumber(value, number) || number < key.minimum || number > key.maximum) Refuse(k, range);
      WithNumber(s, k, [&](auto& control) { control.SetPosition(number); });
      return;
    }
    case SettingKind::kSkin: {
      long long number = 0;
      const std::string range = theme_count == 0 ? "must be -1: the tool has no skins"
                                                 : "must be -1 (none) or a skin from 0 to " +
                                                       std::to_string(theme_count - 1);
      if (!ParseNumber(value, number) || number < -1 || number >= theme_count) Refuse(k, range);
      s.SkinIndex = static_cast<std::int32_t>(number);
      return;
    }
    case SettingKind::kFlags: {
      const bool ok = value.size() == key.flag_count && value.find_first_not_of("01") == std::string_view::npos;
      if (!ok) Refuse(k, "must be " + std::to_string(key.flag_count) + " characters of 0 and 1");
      WithFlags(s, k, [&](auto& flags) {
        flags = ParseFlagString<std::tuple_size_v<std::decay_t<decltype(flags)>>>(value, "");
      });
      return;
    }
    case SettingKind::kText: TextField(s, k) = std::string(value); return;
    case SettingKind::kPage:
    case SettingKind::kAboutPage: {
      const bool about = key.kind == SettingKind::kAboutPage;
      if (value.empty()) {
        TextField(s, k).clear();
        return;
      }
      const auto page = about ? ListedPage(project.about_files, s.AboutPath, value)
                              : ListedPage(project.source_files, s.FilePath, value);
      if (!page) Refuse(k, about ? "must be a file of the about folder" : "must be a file of the source folder");
      TextField(s, k) = *page;
      return;
    }
    case SettingKind::kOutput: {
      if (value.empty()) {
        s.OutFile.clear();
        return;
      }
      const std::string path = AbsolutePath(std::string(value));
      OutputTarget(path);  // refuses devices, folders, pipes and sockets
      s.OutFile = path;
      return;
    }
    case SettingKind::kPicture: {
      if (value.empty()) {
        s.SplashName.clear();
        return;
      }
      const std::string path = AbsolutePath(std::string(value));
      const std::string ext = AsciiLower(ExtensionOf(path));
      if (ext != ".gif" && ext != ".jpg" && ext != ".jpeg" && ext != ".bmp")
        Refuse(k, "must be a GIF, JPEG or bitmap picture (.gif, .jpg, .jpeg, .bmp)");
      try {
        Picture::LoadFile(path).Decode();
      } catch (const Error& e) {
        throw Error(std::string(k) + ": " + e.what()).WithReason(e.reason());
      }
      s.SplashName = path;
      return;
    }
    case SettingKind::kFolder: Rescan(project, k, value); return;
  }
}

}  // namespace bookloom
