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

namespace bookloom {

enum class SettingKind {
  kText,     // one line of text
  kPage,     // a page of the book: a source file, by relative or full path
  kAboutPage,  // a page of the about folder
  kOutput,   // the eBook file to write
  kPicture,  // a picture file (GIF, JPEG or bitmap)
  kNumber,   // an integer in [minimum, maximum]
  kSkin,     // an index into the tool's skin list, -1 for none
  kFlag,     // 0 or 1
  kFlags,    // a flag string of length flag_count; single positions as KEY[N]
  kFolder,   // a folder, scanned again when set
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

// Sets the setting named name (a key, or KEY[N] for position N, counted from
// 1, of a flag string) from value in the record encoding. Raises Error with
// a message naming the key and what it takes when the key is unknown or the
// value is refused: a number out of its range, a flag that is not 0 or 1, a
// page that is not a file of the source list, a picture that cannot be read,
// a skin index past the tool's skins. theme_count is the number of skins the
// tool lists. Folders are scanned again; the contents stay as they are.
void SetSetting(Project& project, std::string_view name, std::string_view value, int theme_count);

// The pictures of a project by name: "logo", "icon", "background" and the
// sixteen toolbar buttons by their keys ("back" ... "exit"). The project
// file does not keep them; a front end sets them for a compile.
std::vector<std::string> PictureSlots();
bool IsPictureSlot(std::string_view name);

// Loads the picture file at path into the slot named name, with the checks
// of the studio's pickers: the logo a GIF, JPEG, bitmap or icon; the
// background and the buttons bitmaps; the icon through CheckEbookIcon
// ("Error Loading Ico", "Icon must be 32x32 pixels and 256 colors"). Raises
// Error naming the slot when the name is unknown or the file is refused.
void SetPicture(Project& project, std::string_view name, const std::string& path);

}  // namespace bookloom
