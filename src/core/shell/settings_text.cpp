#include "core/shell/settings_text.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/platform/ini_text.h"
#include "core/platform/text.h"
#include "core/shell/settings_keys.h"

namespace bookloom {

namespace {

// A number of the record encoding, as the table's read defaults spell them.
std::int32_t NumberText(std::string_view text) {
  std::int32_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

void WriteProjectSettings(const TProjectSettings& s, Stream& stream) {
  std::vector<std::string> lines;
  std::string_view section;
  for (const SettingKey& key : SettingKeys()) {
    if (key.section != section) lines.emplace_back(section = key.section);
    lines.push_back(std::string(key.key) + '=' + key.get(s));
  }
  stream.WriteBytes(JoinLinesCrlf(lines));
}

void ReadProjectSettings(Stream& stream, TProjectSettings& s) {
  const Bytes bytes = stream.ReadAll();
  const std::vector<std::string> lines =
      SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  for (const SettingKey& key : SettingKeys()) {
    const auto text = [&] { return ReadIniString(lines, key.section, key.key, key.read_default); };
    switch (key.kind) {
      // A single flag is set exactly when its value is "1".
      case SettingKind::kFlag: key.put(s, text() == "1" ? "1" : "0"); break;
      case SettingKind::kNumber:
      case SettingKind::kSkin:
        key.put(s, std::to_string(ReadIniInteger(lines, key.section, key.key, NumberText(key.read_default))));
        break;
      case SettingKind::kFlags: {
        const std::string value = text();
        std::string flags;
        for (std::size_t i = 0; i < key.flag_count; ++i) FlagChar(FlagAt(value, key.read_default, i), flags);
        key.put(s, flags);
        break;
      }
      default: key.put(s, text());
    }
  }
}

}  // namespace bookloom
