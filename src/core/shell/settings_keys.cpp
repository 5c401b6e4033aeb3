#include "core/shell/settings_keys.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/toolbar_commands.h"
#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/shell/folder_project.h"
#include "core/shell/settings_text.h"
#include "core/sources/file_helpers.h"
#include "core/sources/folder_rules.h"
#include "core/sources/source_scan.h"

namespace bookloom {

namespace {

// The toolbar page's check boxes and label edits, numbered from 1.
constexpr std::array<std::string_view, kToolbarButtonCount> kShownControls = {
    "Chkbtn1", "Chkbtn2",  "Chkbtn3",  "Chkbtn4",  "Chkbtn5",  "Chkbtn6",  "Chkbtn7",  "Chkbtn8",
    "Chkbtn9", "Chkbtn10", "Chkbtn11", "Chkbtn12", "Chkbtn13", "Chkbtn14", "Chkbtn15", "Chkbtn16"};
constexpr std::array<std::string_view, kToolbarButtonCount> kToolbarLabelControls = {
    "btnEdit1", "btnEdit2",  "btnEdit3",  "btnEdit4",  "btnEdit5",  "btnEdit6",  "btnEdit7",  "btnEdit8",
    "btnEdit9", "btnEdit10", "btnEdit11", "btnEdit12", "btnEdit13", "btnEdit14", "btnEdit15", "btnEdit16"};

// Every toolbar button starts shown.
constexpr std::array<FlagPosition, kToolbarButtonCount> kCoolbarPositions = [] {
  std::array<FlagPosition, kToolbarButtonCount> p{};
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i)
    p[i] = {kToolbarCommands[i].check_caption, kShownControls[i], true};
  return p;
}();

// The type of the field kField points at.
template <auto kField>
using FieldType = std::remove_cvref_t<decltype(std::declval<TProjectSettings&>().*kField)>;

bool ParseNumber(std::string_view value, long long& number) {
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, number);
  return ec == std::errc() && ptr == end && !value.empty();
}

// A number in the record encoding; 0 when it is none.
long long NumberOf(std::string_view value) {
  long long number = 0;
  ParseNumber(value, number);
  return number;
}

template <auto kField>
SettingKey Text(std::string_view key, std::string_view section, std::string_view group, SettingKind kind,
                std::string_view read_default, std::string_view control) {
  return {key, section, group, kind, 0, 0, 0, read_default, control, {},
          [](const TProjectSettings& s) { return std::string(s.*kField); },
          [](TProjectSettings& s, std::string_view value) { s.*kField = std::string(value); }, {}, false};
}

template <auto kField>
SettingKey Flag(std::string_view key, std::string_view group, std::string_view control) {
  return {key, kEbookSection, group, SettingKind::kFlag, 0, 0, 0, "0", control, {},
          [](const TProjectSettings& s) { return std::string(s.*kField ? "1" : "0"); },
          [](TProjectSettings& s, std::string_view value) { s.*kField = value == "1"; }, {}, false};
}

template <auto kField>
SettingKey Number(std::string_view key, std::string_view group, std::string_view read_default,
                  std::string_view control) {
  using Type = FieldType<kField>;
  return {key, kEbookSection, group, SettingKind::kNumber, Type::kMinimum, Type::kMaximum, 0, read_default, control,
          {}, [](const TProjectSettings& s) { return std::to_string((s.*kField).Position()); },
          [](TProjectSettings& s, std::string_view value) { (s.*kField).SetPosition(NumberOf(value)); }, {}, false};
}

template <auto kField>
SettingKey Flags(std::string_view key, std::string_view group, std::string_view read_default,
                 std::span<const FlagPosition> positions) {
  constexpr std::size_t kCount = std::tuple_size_v<FieldType<kField>>;
  return {key, kEbookSection, group, SettingKind::kFlags, 0, 0, kCount, read_default, {}, positions,
          [](const TProjectSettings& s) { return FlagString(s.*kField); },
          [](TProjectSettings& s, std::string_view value) { s.*kField = ParseFlagString<kCount>(value, ""); }, {}, false};
}

// A key that the first format of the file did not have.
SettingKey Kept(SettingKey key) {
  key.kept_when_missing = true;
  return key;
}

constexpr std::string_view kAboutKindNames[] = {"none", "html", "image"};
constexpr std::string_view kCompressionNames[] = {"none", "fast", "good", "best"};

// A radio group's choice, kept as its index.
template <auto kField, std::size_t kCount>
SettingKey Choice(std::string_view key, std::string_view group, std::string_view read_default,
                  std::string_view control, const std::string_view (&names)[kCount]) {
  using Type = FieldType<kField>;
  SettingKey k{key, kEbookSection, group, SettingKind::kChoice, 0, static_cast<int>(kCount) - 1, 0, read_default,
               control, {}, [](const TProjectSettings& s) { return std::to_string(static_cast<int>(s.*kField)); },
               [](TProjectSettings& s, std::string_view value) {
                 s.*kField = static_cast<Type>(std::clamp<long long>(NumberOf(value), 0, kCount - 1));
               },
               names, false};
  return k;
}

template <std::size_t kIndex>
SettingKey ToolbarLabel() {
  const ToolbarCommand& c = kToolbarCommands[kIndex];
  return {c.project_key, kToolbarLabelSection, "Toolbar labels", SettingKind::kText, 0, 0, 0, c.project_key,
          kToolbarLabelControls[kIndex], {},
          [](const TProjectSettings& s) { return s.ToolbarLabels[kIndex]; },
          [](TProjectSettings& s, std::string_view value) { s.ToolbarLabels[kIndex] = std::string(value); }, {}, false};
}

template <std::size_t... kIndex>
void AddToolbarLabels(std::vector<SettingKey>& keys, std::index_sequence<kIndex...>) {
  (keys.push_back(ToolbarLabel<kIndex>()), ...);
}

std::vector<SettingKey> MakeKeys() {
  using S = TProjectSettings;
  constexpr std::string_view kFiles = kFilesSection;
  constexpr SettingKind kTotal = SettingKind::kTotal;
  std::vector<SettingKey> keys = {
      Flag<&S::EnableSkin>("EnableSkin", "Reader window", "CheckBoxSkin"),
      {"SkinIndex", kEbookSection, "Reader window", SettingKind::kSkin, 0, 0, 0, "0", "ListBox1", {},
       [](const S& s) { return std::to_string(s.SkinIndex); },
       [](S& s, std::string_view value) { s.SkinIndex = static_cast<std::int32_t>(NumberOf(value)); }, {}, false},
      Text<&S::Title>("Title", kEbookSection, "Book", SettingKind::kText, "", "Edit_title"),
      Text<&S::Homepage>("Homepage", kEbookSection, "Book", SettingKind::kPage, "", "Edit_HomePage"),
      Text<&S::Default>("Default", kEbookSection, "Book", SettingKind::kPage, "", "Edit_DeFault"),
      Text<&S::Product>("Product", kEbookSection, "Status bar", SettingKind::kText, kProductName, "Edit16"),
      Text<&S::Copyright>("Copyright", kEbookSection, "Status bar", SettingKind::kText, kMakerNotice, "Edit17"),
      Text<&S::OutFile>("OutFile", kEbookSection, "Book", SettingKind::kOutput, "", "Edit_out"),
      Number<&S::ContentsWidth>("ContentsWidth", "Reader window", "180", "UpDown_ConWidth"),
      Flags<&S::Coolbar>("Coolbar", "Toolbar", kCoolbarReadDefault, kCoolbarPositions),
      Flags<&S::other>("other", "Reader options", kOtherReadDefault, kOtherPositions),
      Flags<&S::Labels>("Labels", "Visibility", kLabelsReadDefault, kLabelsPositions),
      Number<&S::logoheight>("logoheight", "Logo", "43", "UpDown_Height1"),
      Number<&S::logowidth>("logowidth", "Logo", "100", "UpDown_Width1"),
      Text<&S::SplashName>("SplashName", kEbookSection, "Splash", SettingKind::kPicture, "", "Edit_Splash"),
      Number<&S::SplashTime>("SplashTime", "Splash", "2", "UpDown_Time1"),
      Flag<&S::MaxShow>("MaxShow", "Reader window", "ChkBoxMax"),
      Number<&S::FormWidth>("FormWidth", "Reader window", "640", "UpDown_Width2"),
      Number<&S::FormHeight>("FormHeight", "Reader window", "480", "UpDown_Height2"),
      Number<&S::AboutHeight>("AboutHeight", "About dialog", "320", "upd_height1"),
      Number<&S::AboutWidth>("AboutWidth", "About dialog", "400", "upd_Width1"),
      Text<&S::AboutURL>("AboutURL", kEbookSection, "About dialog", SettingKind::kAboutPage, "", "Edit18"),
      Kept(Text<&S::LogoUrl>("LogoUrl", kEbookSection, "Logo", SettingKind::kText, "", "EditLogoURL")),
      Kept(Choice<&S::AboutKind>("AboutKind", "About dialog", "0", "RadioGroup2", kAboutKindNames)),
      Kept(Flag<&S::UseSplashImage>("UseSplashImage", "About dialog", "chkUseSplash1")),
      Kept(Text<&S::AboutImage>("AboutImage", kEbookSection, "About dialog", SettingKind::kPicture, "",
                                "Edit_imgAbout")),
      Kept(Choice<&S::Compression>("Compression", "Book", "3", "RadioCompile", kCompressionNames)),
      Kept(Text<&S::Language>("Language", kEbookSection, "Book", SettingKind::kLanguage, "", "")),
  };
  AddToolbarLabels(keys, std::make_index_sequence<kToolbarButtonCount>());
  keys.push_back(Text<&S::FilePath>("FilePath", kFiles, "Folders", SettingKind::kFolder, "", "Edit_sFolder"));
  keys.push_back(Text<&S::AboutPath>("AboutPath", kFiles, "Folders", SettingKind::kFolder, "", "Edit_About"));
  keys.push_back(Kept(Text<&S::Exclude>("Exclude", kFiles, "Folders", SettingKind::kExclude, "", "Edit_Exclude")));
  keys.push_back(Text<&S::FilesCount>("FilesCount", kFiles, "", kTotal, "0", "Label8"));
  keys.push_back(Text<&S::FilesSize>("FilesSize", kFiles, "", kTotal, "0", "Label9"));
  keys.push_back(Text<&S::AboutCount>("AboutCount", kFiles, "", kTotal, "0", "Label5"));
  keys.push_back(Text<&S::AboutSize>("AboutSize", kFiles, "", kTotal, "0", "Label10"));
  return keys;
}

[[noreturn]] void Refuse(std::string_view key, std::string_view what) {
  throw Error(std::string(key) + " " + std::string(what));
}

bool ParseFlag(std::string_view value, bool& flag) {
  if (value == "1" || SameText(value, "yes") || SameText(value, "true") || SameText(value, "on")) flag = true;
  else if (value == "0" || SameText(value, "no") || SameText(value, "false") || SameText(value, "off")) flag = false;
  else return false;
  return true;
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
  scanner.SetExclude(SplitPatterns(s.Exclude));
  SourceScanResult result = scanner.Run(folder);
  if (!result.folder_path) Raise(source ? kSourceFolderMissing : kAboutFolderMissing, folder);
  (source ? project.source_files : project.about_files) = std::move(result.rows);
  (source ? s.FilePath : s.AboutPath) = *result.folder_path;
  (source ? s.FilesCount : s.AboutCount) = result.totals->CountText();
  (source ? s.FilesSize : s.AboutSize) = result.totals->SizeText();
}

}  // namespace

std::string SettingKey::Initial() const { return get(TProjectSettings{}); }

const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> keys = MakeKeys();
  return keys;
}

const SettingKey* FindSettingKey(std::string_view name) {
  const std::size_t bracket = name.find('[');
  if (bracket != std::string_view::npos) name = name.substr(0, bracket);
  for (const SettingKey& k : SettingKeys())
    if (k.Settable() && SameText(k.key, name)) return &k;
  return nullptr;
}

void RestoreInitial(TProjectSettings& settings, std::string_view key) {
  const SettingKey* found = FindSettingKey(key);
  if (found == nullptr) throw Error("unknown key " + std::string(key));
  found->put(settings, found->Initial());
}

std::string_view FlagCaption(const SettingKey& key, std::size_t index) {
  return index < key.positions.size() ? key.positions[index].caption : std::string_view();
}

std::string SettingValue(const Project& project, const SettingKey& key) { return key.get(project.settings); }

std::string_view ChoiceName(const SettingKey& key, std::string_view value) {
  long long number = 0;
  if (!ParseNumber(value, number) || number < 0 || number >= static_cast<long long>(key.choices.size())) return {};
  return key.choices[static_cast<std::size_t>(number)];
}

std::string ChoiceNames(const SettingKey& key) {
  std::string names;
  for (std::size_t i = 0; i < key.choices.size(); ++i)
    names += std::string(i == 0 ? "" : i + 1 == key.choices.size() ? " or " : ", ") + std::string(key.choices[i]);
  return names;
}

std::string SkinName(const TProjectSettings& settings, const std::vector<ToolChoice>& skins) {
  if (!settings.EnableSkin || settings.SkinIndex < 0 || static_cast<std::size_t>(settings.SkinIndex) >= skins.size())
    return "none";
  return skins[static_cast<std::size_t>(settings.SkinIndex)].name;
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

const std::optional<Picture>* PictureSlot(const ProjectPictures& pictures, std::string_view name) {
  if (SameText(name, "logo")) return &pictures.logo;
  if (SameText(name, "icon")) return &pictures.icon;
  if (SameText(name, "background")) return &pictures.toolbar_background;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i)
    if (SameText(name, kToolbarCommands[i].project_key)) return &pictures.glyphs[i];
  return nullptr;
}

std::optional<Picture>* PictureSlot(ProjectPictures& pictures, std::string_view name) {
  return const_cast<std::optional<Picture>*>(PictureSlot(std::as_const(pictures), name));
}

std::string PictureSummary(const std::optional<Picture>& picture) {
  if (!picture || picture->Empty()) return "none";
  static constexpr std::string_view kKinds[] = {"bitmap", "JPEG", "GIF", "icon"};
  return std::string(kKinds[static_cast<std::size_t>(picture->Kind())]) + " " + std::to_string(picture->Width()) +
         " x " + std::to_string(picture->Height()) + ", " + SizeText(static_cast<std::int64_t>(picture->Data().size()));
}

void SetPicture(Project& project, std::string_view name, const std::string& path) {
  ProjectPictures& pictures = project.pictures;
  const std::string slot(name);
  std::optional<Picture>* target = PictureSlot(pictures, name);
  if (target == nullptr) throw Error("unknown picture " + slot + " (logo, icon, background or a toolbar button)");
  if (path.empty()) {
    *target = *PictureSlot(BuiltinPictures(), name);
    return;
  }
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
  // Buttons and background are bitmaps, whatever the file is called.
  *target = load([&] { return Picture::LoadBitmapFile(path); });
}

namespace {

// The picture slot a project-set name addresses: "Picture[SLOT]" for every
// slot, and the bare names of the slots that no setting key shares.
std::optional<std::string> PictureName(std::string_view name) {
  constexpr std::string_view kPrefix = "Picture[";
  if (name.size() > kPrefix.size() + 1 && SameText(name.substr(0, kPrefix.size()), kPrefix) && name.back() == ']') {
    const std::string_view slot = name.substr(kPrefix.size(), name.size() - kPrefix.size() - 1);
    if (IsPictureSlot(slot)) return std::string(slot);
    throw Error("unknown picture " + std::string(slot) + " (logo, icon, background or a toolbar button)");
  }
  for (std::string_view bare : {"logo", "icon", "background"})
    if (SameText(name, bare)) return std::string(bare);
  return std::nullopt;
}

// A skin of tool by its name, or -1 for "none" and "".
int SkinIndexOf(std::string_view key, std::string_view value, const ToolChoices& tool) {
  if (value.empty() || SameText(value, "none") || value == "-1") return -1;
  if (const auto found = FindToolChoice(tool.skins, value)) return static_cast<int>(*found);
  long long number = 0;
  if (ParseNumber(value, number) && number >= 0 && number < static_cast<long long>(tool.skins.size()))
    return static_cast<int>(number);
  const std::string known = ToolChoiceNames(tool.skins);
  Refuse(key, known.empty() ? "must be none: the tool has no skins"
                            : "must be none or a skin of the tool's Themes folder: " + known);
}

}  // namespace

void SetSetting(Project& project, std::string_view name, std::string_view value, const ToolChoices& tool) {
  TProjectSettings& s = project.settings;
  if (HasLineBreak(value)) Refuse(name, "takes one line");
  if (SameText(name, kSkinName)) {
    s.SkinIndex = SkinIndexOf(kSkinName, value, tool);
    s.EnableSkin = s.SkinIndex >= 0;
    return;
  }
  const SettingKey* found = FindSettingKey(name);
  if (found == nullptr) {
    if (const auto slot = PictureName(name)) {
      SetPicture(project, *slot, value.empty() ? std::string() : AbsolutePath(std::string(value)));
      return;
    }
    throw Error("unknown key " + std::string(name) + " (project show lists the keys)");
  }
  const SettingKey& key = *found;
  const std::string_view k = key.key;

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
    std::string flags = key.get(s);
    flags[static_cast<std::size_t>(position - 1)] = flag ? '1' : '0';
    key.put(s, flags);
    return;
  }

  switch (key.kind) {
    case SettingKind::kFlag: {
      bool flag = false;
      if (!ParseFlag(value, flag)) Refuse(k, "must be 0 or 1");
      key.put(s, flag ? "1" : "0");
      return;
    }
    case SettingKind::kNumber: {
      long long number = 0;
      const std::string range = "must be a whole number from " + std::to_string(key.minimum) + " to " +
                                std::to_string(key.maximum);
      if (!ParseNumber(value, number) || number < key.minimum || number > key.maximum) Refuse(k, range);
      key.put(s, value);
      return;
    }
    case SettingKind::kChoice: {
      for (std::size_t i = 0; i < key.choices.size(); ++i) {
        if (SameText(value, key.choices[i]) || value == std::to_string(i)) {
          key.put(s, std::to_string(i));
          return;
        }
      }
      Refuse(k, "must be " + ChoiceNames(key) + " (or 0 to " + std::to_string(key.choices.size() - 1) + ")");
    }
    case SettingKind::kSkin: {
      const int theme_count = static_cast<int>(tool.skins.size());
      const std::string range = theme_count == 0 ? "must be -1: the tool has no skins"
                                                 : "must be -1 (none) or a skin from 0 to " +
                                                       std::to_string(theme_count - 1) + " (" +
                                                       ToolChoiceNames(tool.skins) + ")";
      long long number = 0;
      if (!ParseNumber(value, number) || number < -1 || number >= theme_count) Refuse(k, range);
      s.SkinIndex = static_cast<std::int32_t>(number);
      s.EnableSkin = number >= 0;
      return;
    }
    case SettingKind::kLanguage: {
      if (value.empty() || SameText(value, "none")) {
        key.put(s, "");
        return;
      }
      const auto found_language = FindToolChoice(tool.languages, value);
      if (!found_language) {
        const std::string known = ToolChoiceNames(tool.languages);
        Refuse(k, known.empty() ? "must be none: the tool has no language files"
                                : "must be none or a language of the tool's language folder: " + known);
      }
      key.put(s, FileNamePart(tool.languages[*found_language].path));
      return;
    }
    case SettingKind::kFlags: {
      const bool ok = value.size() == key.flag_count && value.find_first_not_of("01") == std::string_view::npos;
      if (!ok) Refuse(k, "must be " + std::to_string(key.flag_count) + " characters of 0 and 1");
      key.put(s, value);
      return;
    }
    case SettingKind::kText: key.put(s, value); return;
    case SettingKind::kPage:
    case SettingKind::kAboutPage: {
      const bool about = key.kind == SettingKind::kAboutPage;
      if (value.empty()) {
        key.put(s, "");
        return;
      }
      const auto page = about ? ListedPage(project.about_files, s.AboutPath, value)
                              : ListedPage(project.source_files, s.FilePath, value);
      if (!page) Refuse(k, about ? "must be a file of the about folder" : "must be a file of the source folder");
      key.put(s, *page);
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
        key.put(s, "");
        return;
      }
      const std::string path = AbsolutePath(std::string(value));
      const std::string ext = AsciiLower(ExtensionOf(path));
      // The about picture is chosen as the logo is, icons included.
      const bool icon = k == "AboutImage" && ext == ".ico";
      if (ext != ".gif" && ext != ".jpg" && ext != ".jpeg" && ext != ".bmp" && !icon)
        Refuse(k, k == "AboutImage" ? "must be a GIF, JPEG, bitmap or icon picture (.gif, .jpg, .jpeg, .bmp, .ico)"
                                    : "must be a GIF, JPEG or bitmap picture (.gif, .jpg, .jpeg, .bmp)");
      try {
        Picture::LoadFile(path).Decode();
      } catch (const Error& e) {
        throw Error(std::string(k) + ": " + e.what()).WithReason(e.reason());
      }
      key.put(s, path);
      return;
    }
    case SettingKind::kFolder: Rescan(project, k, value); return;
    case SettingKind::kExclude: {
      const std::vector<std::string> patterns = SplitPatterns(value);
      for (const std::string& p : patterns)
        if (const std::string problem = PatternProblem(p); !problem.empty()) Refuse(k, p + ": " + problem);
      s.Exclude = JoinPatterns(patterns);
      // The lists follow the patterns at once.
      if (!s.FilePath.empty() && DirectoryExists(s.FilePath)) Rescan(project, "FilePath", s.FilePath);
      if (!s.AboutPath.empty() && DirectoryExists(s.AboutPath)) Rescan(project, "AboutPath", s.AboutPath);
      return;
    }
    case SettingKind::kTotal: return;  // FindSettingKey finds only settable keys
  }
}

}  // namespace bookloom
