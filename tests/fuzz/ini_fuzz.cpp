// Ini text: the project's settings text, the ini reader's lookups and
// numbers, and a profile file.
#include "core/platform/error.h"
#include "core/platform/ini_text.h"
#include "core/platform/profile_ini.h"
#include "core/platform/text.h"
#include "core/shell/settings_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  const std::string_view text = fuzz::AsText(data, size);
  MemoryStream stream(text);
  TProjectSettings settings;
  try {
    ReadProjectSettings(stream, settings);
  } catch (const Error&) {
  }
  const std::vector<std::string> lines = SplitLines(text);
  for (const char* section : {"[ebook]", "[Files]", "[language]"}) {
    ReadIniString(lines, section, "Title", "none");
    ReadIniInteger(lines, section, "FormWidth", 640);
  }
  for (const IniRules* rules : {&kProfileRules, &kSettingsRules, &kExactSettingsRules, &kReaderRules}) {
    const IniText ini(lines, *rules);
    for (const std::string& section : ini.SectionNames()) {
      for (const IniText::Entry& entry : ini.Section(section)) ini.Value(section, entry.key);
    }
  }
  ParseIniInteger(std::string(text.substr(0, 300)));
  const ProfileIni profile(fuzz::WriteScratchFile(text, ".ini"));
  for (const std::string& section : profile.SectionNames()) {
    profile.ReadSectionValues(section);
    profile.ReadInteger(section, "Codepage", 0);
  }
  return 0;
}
