#include "core/shell/tool_choices.h"

#include "core/appearance/theme.h"
#include "core/language/language_file.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"

namespace bookloom {

ToolChoices ListToolChoices(const std::string& tool_folder) {
  ToolChoices choices;
  for (const ThemeListEntry& theme : ListThemes(tool_folder))
    choices.skins.push_back({ThemeFolderName(theme.folder), RecordToUtf8(theme.name), theme.folder});
  for (const LanguageEntry& language : ListLanguages(LanguageFolder(tool_folder))) {
    const std::string file = FileNamePart(language.path);
    const std::size_t dot = file.rfind('.');
    choices.languages.push_back({dot == std::string::npos ? file : file.substr(0, dot), language.caption_utf8,
                                 language.path});
  }
  return choices;
}

std::optional<std::size_t> FindToolChoice(const std::vector<ToolChoice>& choices, std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const ToolChoice& c = choices[i];
    if (SameText(name, c.name) || SameText(name, FileNamePart(c.path)) || SameText(name, c.caption)) return i;
  }
  return std::nullopt;
}

std::string ToolChoiceNames(const std::vector<ToolChoice>& choices) {
  std::string names;
  for (const ToolChoice& c : choices) names += (names.empty() ? "" : ", ") + c.name;
  return names;
}

std::string FindLanguageFile(const std::string& tool_folder, std::string_view name) {
  const std::vector<ToolChoice> languages = ListToolChoices(tool_folder).languages;
  if (const auto found = FindToolChoice(languages, name)) return languages[*found].path;
  const std::string known = ToolChoiceNames(languages);
  throw Error("no language '" + std::string(name) + "' in the tool's language folder" +
              (known.empty() ? std::string() : " (there are: " + known + ")"));
}

}  // namespace bookloom
