#pragma once
// The settings of a project file addressed by their key names: one table of
// every key of "ebookcfg.dat" with its section, kind, range, initial value,
// read default and the studio control that edits it. The settings text
// writes and reads it row by row; front ends that set settings from text
// (the command line's "project set") read them as text and set them with
// the checks the settings pages apply.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell/project.h"
#include "core/shell/tool_choices.h"

namespace bookloom {

enum class SettingKind {
  kText,     // one line of text
  kPage,     // a page of the book: a source file, by relative or full path
  kAboutPage,  // a page of the about folder
  kOutput,   // the eBook file to write
  kPicture,  // a picture file (GIF, JPEG or bitmap)
  kNumber,   // an integer in [minimum, maximum]
  kChoice,   // an integer in [0, choices.size()), named by choices
  kSkin,     // an index into the tool's skin list, -1 for none
  kLanguage, // the file name of a language file of the tool, empty for none
  kFlag,     // 0 or 1
  kFlags,    // a flag string of length flag_count; single positions as KEY[N]
  kFolder,   // a folder, scanned again when set
  kExclude,  // exclusion patterns joined by ";"; the folders are scanned again when set
  kTotal,    // a file count or size the scan writes; not settable
};

struct SettingKey {
  std::string_view key;      // as in the project file
  std::string_view section;  // the section of the project file it stands in
  std::string_view group;    // the heading "project show" puts it under
  SettingKind kind;
  int minimum = 0;
  int maximum = 0;
  std::size_t flag_count = 0;
  std::string_view read_default;  // what reading takes when the key is missing
  std::string_view control;       // the studio's control that edits it, if any
  std::span<const FlagPosition> positions;  // a flag string's positions
  // The value in the record encoding (numbers in decimal, flags "1"/"0",
  // flag strings in full), and storing one unchecked (numbers clamped).
  std::string (*get)(const TProjectSettings&) = nullptr;
  void (*put)(TProjectSettings&, std::string_view) = nullptr;
  std::span<const std::string_view> choices;  // the names of a choice's values
  // A file without the key leaves the setting as it is (keys that the first
  // format of the file did not have).
  bool kept_when_missing = false;

  bool Settable() const { return kind != SettingKind::kTotal; }
  // The value of a fresh TProjectSettings.
  std::string Initial() const;
};

// Every key of the project file, in its order, the totals last.
const std::vector<SettingKey>& SettingKeys();

// The settable key named name (letter case ignored; "other[6]" names the
// key "other"), or nullptr.
const SettingKey* FindSettingKey(std::string_view name);

// Gives the setting named key its initial value.
void RestoreInitial(TProjectSettings& settings, std::string_view key);

// The value of key as the project file holds it, in the record encoding
// (numbers in decimal, flags "1"/"0", flag strings in full).
std::string SettingValue(const Project& project, const SettingKey& key);

// The caption of position index of a flag-string key ("Show Contents at
// startup" for other[5], a button's label text for Coolbar).
std::string_view FlagCaption(const SettingKey& key, std::size_t index);

// The name "Skin": the skin by its folder name, a setting of text front
// ends over EnableSkin and SkinIndex.
inline constexpr std::string_view kSkinName = "Skin";

// The name of a choice key's value ("best" for Compression 3); empty for a
// value out of its range.
std::string_view ChoiceName(const SettingKey& key, std::string_view value);
// The names a choice key takes: "none, html or image".
std::string ChoiceNames(const SettingKey& key);

// The skin the project uses by its folder name; "none" when the skin is off
// or SkinIndex names no skin of skins.
std::string SkinName(const TProjectSettings& settings, const std::vector<ToolChoice>& skins);

// Sets the setting named name (a key, or KEY[N] for position N, counted from
// 1, of a flag string; "Skin"; a picture slot) from value in the record
// encoding. Raises Error with a message naming the key and what it takes
// when the key is unknown or the value is refused: a number out of its
// range, a flag that is not 0 or 1, a choice that is none of its names, a
// page that is not a file of the source list, a picture that cannot be
// read, a skin or language the tool does not have. Setting a skin (Skin or
// SkinIndex) switches the skin on, -1 or "none" off. Folders are scanned
// again; the contents stay as they are.
void SetSetting(Project& project, std::string_view name, std::string_view value, const ToolChoices& tool);

// The pictures of a project by name: "logo", "icon", "background" and the
// sixteen toolbar buttons by their keys ("back" ... "exit").
std::vector<std::string> PictureSlots();
bool IsPictureSlot(std::string_view name);
// The picture in the slot named name, or nullptr for an unknown name.
std::optional<Picture>* PictureSlot(ProjectPictures& pictures, std::string_view name);
const std::optional<Picture>* PictureSlot(const ProjectPictures& pictures, std::string_view name);
// "bitmap 24 x 24, 1.7 K"; "none" for an empty slot.
std::string PictureSummary(const std::optional<Picture>& picture);

// Loads the picture file at path into the slot named name (an empty path
// puts the tool's own picture back), with the checks of the studio's pickers: the logo a GIF, JPEG, bitmap or icon; the
// background and the buttons bitmaps; the icon through CheckEbookIcon
// ("Error Loading Ico", "Icon must be 32x32 pixels and 256 colors"). Raises
// Error naming the slot when the name is unknown or the file is refused.
void SetPicture(Project& project, std::string_view name, const std::string& path);

}  // namespace bookloom
