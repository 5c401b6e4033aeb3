#pragma once
// Language files: ini files in the tool's "language" folder that translate
// the interface and carry the reader's texts. The English interface texts
// are built in and double as the keys, so a missing or empty entry keeps the
// English text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/profile_ini.h"

namespace bookloom {

inline constexpr int kDefaultLanguageCodepage = 1252;

// The [Info] section of a language file. language holds the file's own bytes
// (in its code page); Codepage identifies the language and also names the
// encoding of the file's texts.
struct LanguageInfo {
  std::string language;
  int codepage = kDefaultLanguageCodepage;
};

// Reads Language and Codepage (1252 when missing) from [Info]. When the file
// does not exist, info comes back unchanged.
LanguageInfo ReadLanguageInfo(const std::string& path, LanguageInfo info = {});

// One entry of the language menu.
struct LanguageEntry {
  std::string caption;       // the Language value, as the file's bytes
  std::string caption_utf8;  // the same, decoded with the file's code page
  int codepage = kDefaultLanguageCodepage;  // the item's tag
  std::string path;          // full path of the file
};

// The folder "language" of the tool folder (trailing separator included);
// the entry is found without regard to letter case.
std::string LanguageFolder(const std::string& tool_folder);

// The files matching "*.ini" in folder, in the order folders are listed
// (ListFolder: by name without regard to letter case); files whose Language
// is empty or missing are left out. A missing folder gives an empty list.
std::vector<LanguageEntry> ListLanguages(const std::string& folder);

// The start-up choice: every entry whose tag equals codepage is clicked in
// menu order, so the last of them ends up applied. Nothing when none matches.
std::optional<std::size_t> ChooseStartupLanguage(const std::vector<LanguageEntry>& entries, int codepage);

// The choice at the very first start, when no language is remembered: as
// ChooseStartupLanguage, but only among the entries whose Language value or
// file name begins with a name of the locale's language (language_code, as
// LocaleLanguage gives it) in English or in that language, so a code page
// shared by many languages does not give every user of it one of them.
std::optional<std::size_t> ChooseFirstStartLanguage(const std::vector<LanguageEntry>& entries, int codepage,
                                                    std::string_view language_code);

// The code page the interface starts with: the remembered one, else the
// system's ANSI code page.
int StartupCodepage(std::optional<int> remembered);

// The value of key in section of the language file, as the file's bytes;
// the key itself when the entry is missing or empty.
std::string LookupText(const ProfileIni& file, std::string_view section, std::string_view key);

// The lines "key=value" of the section "language" (the reader's texts), in
// file order and as the file's bytes. Empty when path is empty or missing.
std::vector<std::string> ReadReaderTexts(const std::string& path);

// Converts bytes of a language file to UTF-8 for display, by its code page.
std::string LanguageTextToUtf8(std::string_view bytes, int codepage);

}  // namespace bookloom
