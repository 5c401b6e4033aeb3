#include "core/shell/project_reset.h"

#include <optional>
#include <vector>

#include "core/appearance/toolbar_commands.h"
#include "core/contents/tree_record.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/profile_ini.h"
#include "core/platform/stream.h"
#include "core/platform/tool_folder.h"
#include "core/shell/book_files.h"
#include "core/shell/settings_keys.h"

namespace bookloom {

namespace {

// The file called name in folder, in any letter case, when it exists.
std::optional<std::string> ExistingFile(std::string_view folder, std::string_view name) {
  auto found = FindInFolder(std::string(folder), name);
  if (found && FileExists(*found)) return found;
  return std::nullopt;
}

// Where a file called name in folder is written: over an existing file of
// that name in another letter case, so that no second copy appears beside it.
std::string TargetFile(std::string_view folder, std::string_view name) {
  if (auto found = ExistingFile(folder, name)) return *found;
  return WithTrailingSeparator(folder) + std::string(name);
}

// The file called name in the first of folders that has one.
std::optional<std::string> ExistingFile(const std::vector<std::string>& folders, std::string_view name) {
  for (const std::string& folder : folders)
    if (auto found = ExistingFile(folder, name)) return found;
  return std::nullopt;
}

// The picture of a slot, or nullptr when the slot holds none to save.
const Picture* SavablePicture(const std::optional<Picture>& slot) {
  return slot && !slot->Empty() ? &*slot : nullptr;
}

std::string ButtonsFolder(std::string_view tool_folder) {
  if (auto found = FindInFolder(std::string(tool_folder), kButtonsFolderName); found && DirectoryExists(*found))
    return WithTrailingSeparator(*found);
  return WithTrailingSeparator(tool_folder) + std::string(kButtonsFolderName) + kNativeSeparator;
}

bool SameFolder(std::string_view a, std::string_view b) {
  return WithTrailingSeparator(a) == WithTrailingSeparator(b);
}

// The folders the saved defaults are read from, the first that holds an item
// giving it: the user's configuration folder before the tool folder when the
// tool folder cannot be written (that is where "Set As Default" then writes).
std::vector<std::string> ReadFolders(std::string_view tool_folder) {
  std::vector<std::string> folders;
  const std::string write_folder = DefaultsWriteFolder(tool_folder);
  if (!SameFolder(write_folder, tool_folder)) folders.push_back(write_folder);
  folders.push_back(WithTrailingSeparator(tool_folder));
  return folders;
}

// "Default.ini" of every read folder, read key by key in that order.
class DefaultsIni {
 public:
  explicit DefaultsIni(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) files_.emplace_back(DefaultsFilePath(folder));
  }
  std::string ReadString(std::string_view key, std::string_view fallback) const {
    for (const ProfileIni& file : files_)
      if (file.HasKey(kDefaultsSection, key)) return file.ReadString(kDefaultsSection, key, fallback);
    return std::string(fallback);
  }
  std::int32_t ReadInteger(std::string_view key, std::int32_t fallback) const {
    for (const ProfileIni& file : files_)
      if (file.HasKey(kDefaultsSection, key)) return file.ReadInteger(kDefaultsSection, key, fallback);
    return fallback;
  }
  bool HasKey(std::string_view key) const {
    for (const ProfileIni& file : files_)
      if (file.HasKey(kDefaultsSection, key)) return true;
    return false;
  }

 private:
  std::vector<ProfileIni> files_;
};

// The folder "Set As Default" writes to, created (with its parent) when it
// is the user's configuration folder and does not exist yet.
std::string PreparedWriteFolder(std::string_view tool_folder) {
  const std::string folder = DefaultsWriteFolder(tool_folder);
  if (!DirectoryExists(folder)) {
    CreateFolder(DirectoryPart(folder.substr(0, folder.size() - 1)));
    CreateFolder(folder);
  }
  return folder;
}

// Refuses saved defaults that would be written over a file the project
// reads (a book kept in the tool folder, say), before any is written.
void RefuseOverProjectFiles(const Project& project, const std::vector<std::string>& outputs) {
  RefuseOutputsOntoInputs(outputs, ProjectInputFiles(project));
}

// The initial value of the number setting key.
std::int32_t InitialNumber(std::string_view key) { return std::stoi(FindSettingKey(key)->Initial()); }

}  // namespace

std::string DefaultsFilePath(std::string_view tool_folder) { return TargetFile(tool_folder, kDefaultsFileName); }

std::string DefaultsWriteFolder(std::string_view tool_folder) {
  const std::string tool = WithTrailingSeparator(tool_folder);
  const std::string defaults_file = DefaultsFilePath(tool);
  const bool ini_writable = !FileExists(defaults_file) || CanWriteFile(defaults_file);
  if (CanWriteInFolder(tool) && ini_writable) return tool;
  const std::string user = UserConfigFolder();
  return user.empty() ? tool : user;
}

std::array<std::optional<std::string>, kToolbarButtonCount> SavedToolbarLabels(std::string_view tool_folder) {
  const DefaultsIni defaults(ReadFolders(tool_folder));
  std::array<std::optional<std::string>, kToolbarButtonCount> labels;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    const std::string_view key = kToolbarCommands[i].default_key;
    if (defaults.HasKey(key)) labels[i] = defaults.ReadString(key, key);
  }
  return labels;
}

void ResetProject(Project& project, std::string_view tool_folder) {
  const std::vector<std::string> folders = ReadFolders(tool_folder);
  const DefaultsIni defaults(folders);
  TProjectSettings& s = project.settings;
  ProjectPictures& pictures = project.pictures;

  // Source side and contents.
  s.FilePath.clear();
  project.source_files.clear();
  s.FilesCount = "0";
  s.FilesSize = "0";
  ClearTree(project.contents);

  // Splash.
  s.Labels[kShowSplash] = kLabelsPositions[kShowSplash].initial;
  s.SplashName.clear();
  RestoreInitial(s, "SplashTime");

  // Toolbar glyphs and labels.
  std::vector<std::string> buttons;
  for (const std::string& folder : folders) buttons.push_back(ButtonsFolder(folder));
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    if (auto file = ExistingFile(buttons, kToolbarCommands[i].buttons_file))
      pictures.glyphs[i] = Picture::LoadBitmapFile(*file);
  }
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    const std::string_view key = kToolbarCommands[i].default_key;
    s.ToolbarLabels[i] = defaults.ReadString(key, key);
  }

  // Logo.
  s.Labels[kLogoVisible] = kLabelsPositions[kLogoVisible].initial;
  if (const std::string logo = defaults.ReadString(kLogoFileKey, ""); FileExists(logo))
    pictures.logo = Picture::LoadFile(logo);
  s.LogoUrl = defaults.ReadString(kLogoUrlKey, kMakerWebAddress);
  s.logoheight.SetPosition(defaults.ReadInteger(kLogoHeightKey, InitialNumber("logoheight")));
  s.logowidth.SetPosition(defaults.ReadInteger(kLogoWidthKey, InitialNumber("logowidth")));

  // Toolbar background.
  s.Labels[kBackgroundVisible] = kLabelsPositions[kBackgroundVisible].initial;
  if (auto file = ExistingFile(folders, kBackgroundFileName))
    pictures.toolbar_background = Picture::LoadBitmapFile(*file);

  // Status bar.
  s.Labels[kStatusBarVisible] = kLabelsPositions[kStatusBarVisible].initial;
  s.Product = defaults.ReadString(kStatusText1Key, kProductName);
  s.Copyright = defaults.ReadString(kStatusText2Key, kMakerNotice);

  // Reader options and window.
  for (std::string_view key : {"other", "MaxShow", "FormWidth", "FormHeight"}) RestoreInitial(s, key);

  // Icon.
  if (auto file = ExistingFile(folders, kIconFileName))
    pictures.icon = Picture::FromBytes(PictureKind::kIcon, ReadFileBytes(*file));

  // Options.
  RestoreInitial(s, "Title");
  s.Homepage.clear();
  s.Default.clear();

  // About side.
  s.AboutPath.clear();
  project.about_files.clear();
  s.AboutCount = "0";
  s.AboutSize = "0";
  s.AboutURL.clear();
  RestoreInitial(s, "AboutHeight");
  RestoreInitial(s, "AboutWidth");

  // Output and file name.
  s.OutFile.clear();
  project.ProjectFileName.clear();
}

void ResetProject(Project& project) { ResetProject(project, ToolFolder()); }

std::string SaveToolbarDefaults(const Project& project, std::string_view tool_folder) {
  const std::string folder = PreparedWriteFolder(tool_folder);
  const std::string buttons = ButtonsFolder(folder);
  std::vector<std::string> outputs{DefaultsFilePath(folder)};
  for (const ToolbarCommand& command : kToolbarCommands) outputs.push_back(TargetFile(buttons, command.buttons_file));
  RefuseOverProjectFiles(project, outputs);
  if (CreateFolder(buttons)) {
    for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
      if (const Picture* glyph = SavablePicture(project.pictures.glyphs[i]))
        glyph->SaveToFile(TargetFile(buttons, kToolbarCommands[i].buttons_file));
    }
  }
  ProfileIni defaults(DefaultsFilePath(folder));
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i)
    defaults.WriteString(kDefaultsSection, kToolbarCommands[i].default_key, project.settings.ToolbarLabels[i]);
  return folder;
}

std::string SaveLogoDefaults(const Project& project, std::string_view tool_folder) {
  const std::string folder = PreparedWriteFolder(tool_folder);
  std::string logo_path;
  const Picture* logo = SavablePicture(project.pictures.logo);
  if (logo) logo_path = TargetFile(folder, std::string(kLogoFileStem) + std::string(logo->Extension()));
  RefuseOverProjectFiles(project, {logo_path, DefaultsFilePath(folder)});
  if (logo) logo->SaveToFile(logo_path);
  ProfileIni defaults(DefaultsFilePath(folder));
  defaults.WriteString(kDefaultsSection, kLogoFileKey, logo_path);
  defaults.WriteString(kDefaultsSection, kLogoUrlKey, project.settings.LogoUrl);
  defaults.WriteInteger(kDefaultsSection, kLogoHeightKey, project.settings.logoheight.Position());
  defaults.WriteInteger(kDefaultsSection, kLogoWidthKey, project.settings.logowidth.Position());
  return folder;
}

std::string SaveBackgroundDefault(const Project& project, std::string_view tool_folder) {
  const std::string folder = PreparedWriteFolder(tool_folder);
  if (const Picture* background = SavablePicture(project.pictures.toolbar_background)) {
    const std::string path = TargetFile(folder, kBackgroundFileName);
    RefuseOverProjectFiles(project, {path});
    background->SaveToFile(path);
  }
  return folder;
}

std::string SaveStatusBarDefaults(const Project& project, std::string_view tool_folder) {
  const std::string folder = PreparedWriteFolder(tool_folder);
  RefuseOverProjectFiles(project, {DefaultsFilePath(folder)});
  ProfileIni defaults(DefaultsFilePath(folder));
  defaults.WriteString(kDefaultsSection, kStatusText1Key, project.settings.Product);
  defaults.WriteString(kDefaultsSection, kStatusText2Key, project.settings.Copyright);
  return folder;
}

std::string SaveIconDefault(const Project& project, std::string_view tool_folder) {
  const std::string folder = PreparedWriteFolder(tool_folder);
  if (const Picture* icon = SavablePicture(project.pictures.icon)) {
    const std::string path = TargetFile(folder, kIconFileName);
    RefuseOverProjectFiles(project, {path});
    icon->SaveToFile(path);
  }
  return folder;
}

}  // namespace bookloom
