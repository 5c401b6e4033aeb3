#include "core/language/language_file.h"

#include "core/platform/codepage.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

constexpr std::string_view kInfoSection = "Info";
constexpr std::string_view kReaderSection = "language";

bool HasIniExtension(std::string_view name) {
  // "*.ini" as the platform matches it: letter case does not matter, and a
  // name that is only ".ini" is matched as well.
  return name.size() >= 4 && SameAscii(name.substr(name.size() - 4), ".ini");
}

}  // namespace

LanguageInfo ReadLanguageInfo(const std::string& path, LanguageInfo info) {
  if (!FileExists(path)) return info;
  const ProfileIni ini(path);
  info.language = ini.ReadString(kInfoSection, "Language", "");
  info.codepage = ini.ReadInteger(kInfoSection, "Codepage", kDefaultLanguageCodepage);
  return info;
}

std::string LanguageFolder(const std::string& tool_folder) {
  const auto found = FindInFolder(tool_folder, "language");
  return WithTrailingSeparator(found ? *found : JoinPath(tool_folder, "language"));
}

std::vector<LanguageEntry> ListLanguages(const std::string& folder) {
  std::vector<LanguageEntry> entries;
  const std::string prefix = WithTrailingSeparator(folder);
  for (const std::string& name : ListFolder(folder)) {
    if (!HasIniExtension(name)) continue;
    const std::string path = prefix + name;
    if (!FileExists(path)) continue;
    const LanguageInfo info = ReadLanguageInfo(path);
    if (info.language.empty()) continue;
    entries.push_back({info.language, LanguageTextToUtf8(info.language, info.codepage), info.codepage, path});
  }
  return entries;
}

std::optional<std::size_t> ChooseStartupLanguage(const std::vector<LanguageEntry>& entries, int codepage) {
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].codepage == codepage) chosen = i;
  return chosen;
}

std::optional<std::size_t> ChooseFirstStartLanguage(const std::vector<LanguageEntry>& entries, int codepage,
                                                    std::string_view language_code) {
  const std::vector<std::string> names = LanguageNames(language_code);
  auto begins_with = [](std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
  };
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].codepage != codepage) continue;
    const std::string file = FileNamePart(entries[i].path);
    for (const std::string& name : names) {
      if (begins_with(entries[i].caption_utf8, name) || begins_with(file, name)) chosen = i;
    }
  }
  return chosen;
}

int StartupCodepage(std::optional<int> remembered) {
  if (remembered && *remembered != -1) return *remembered;
  return SystemAnsiCodePage();
}

std::string LookupText(const ProfileIni& file, std::string_view section, std::string_view key) {
  std::string value = file.ReadString(section, key, key);
  if (value.empty()) return std::string(key);
  return value;
}

std::vector<std::string> ReadReaderTexts(const std::string& path) {
  if (path.empty() || !FileExists(path)) return {};
  return ProfileIni(path).ReadSectionValues(kReaderSection);
}

std::string LanguageTextToUtf8(std::string_view bytes, int codepage) {
  // Plain ASCII reads the same in every code page the files use.
  bool ascii = true;
  for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(bytes);
  std::string text = DecodeToUtf8(bytes, codepage);
  // A code page without a converter still names a language; its texts are
  // then shown as the default code page reads them.
  if (text.empty()) text = DecodeToUtf8(bytes, kDefaultLanguageCodepage);
  return text;
}

}  // namespace bookloom
