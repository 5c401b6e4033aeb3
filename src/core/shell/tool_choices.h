#pragma once
// The skins and reader languages of the tool folder, found by name: the
// command line and the project's text settings name them so, the project
// file keeps a skin by its place in the skin list and a language by its
// file name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

struct ToolChoice {
  std::string name;     // a skin's folder name, a language's file name without ".ini"
  std::string caption;  // ThemeName of a skin, the Language value of a language file (UTF-8)
  std::string path;     // the skin's folder or the language file
};

struct ToolChoices {
  std::vector<ToolChoice> skins;      // in the order of the skin list
  std::vector<ToolChoice> languages;  // in the order of the language menu
};

// The skins and languages installed in tool_folder.
ToolChoices ListToolChoices(const std::string& tool_folder);

// The index of the choice called name: its name, its file name or its
// caption, letter case ignored.
std::optional<std::size_t> FindToolChoice(const std::vector<ToolChoice>& choices, std::string_view name);

// The names of choices joined by ", " ("Ocean, Desert").
std::string ToolChoiceNames(const std::vector<ToolChoice>& choices);

// The language file of the language called name (see FindToolChoice);
// raises Error "no language 'NAME' in the tool's language folder (there
// are: ...)" when there is none.
std::string FindLanguageFile(const std::string& tool_folder, std::string_view name);

}  // namespace bookloom
