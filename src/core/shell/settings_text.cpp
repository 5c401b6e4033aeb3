#include "core/shell/settings_text.h"

#include <charconv>
#include <cstdint>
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

bool IsHeader(std::string_view line) {
  std::string_view name;
  return IniText(kSettingsRules).Header(line, name);
}

bool IsKnownSection(std::string_view header) {
  for (std::string_view known : {kEbookSection, kToolbarLabelSection, kFilesSection})
    if (SameText(header, known)) return true;
  return false;
}

// The lines not marked used, by section in the order the sections first
// appear; a header that comes again adds to its first appearance. Blank
// lines are left out.
std::vector<SettingsSection> UnreadLines(const std::vector<std::string>& lines, const std::vector<bool>& used) {
  std::vector<SettingsSection> sections;
  std::size_t current = 0;
  bool have_current = false;
  const auto section_of = [&sections](std::string_view header) {
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (SameText(sections[i].header, header)) return i;
    sections.push_back({std::string(header), {}});
    return sections.size() - 1;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (IsHeader(line)) {
      current = section_of(line);
      have_current = true;
      continue;
    }
    if (used[i] || Trim(line).empty()) continue;
    if (!have_current) {
      current = section_of("");
      have_current = true;
    }
    sections[current].lines.push_back(lines[i]);
  }
  std::erase_if(sections, [](const SettingsSection& s) { return s.lines.empty() && IsKnownSection(s.header); });
  return sections;
}

}  // namespace

void WriteProjectSettings(const TProjectSettings& s, Stream& stream, const std::vector<SettingsSection>& unread) {
  std::vector<std::string> lines;
  const auto add_unread = [&](std::string_view header) {
    for (const SettingsSection& section : unread)
      if (SameText(section.header, header)) lines.insert(lines.end(), section.lines.begin(), section.lines.end());
  };
  add_unread("");
  std::string_view section;
  const auto close_section = [&] {
    if (section == kEbookSection) lines.push_back(std::string(kFormatKey) + '=' + std::to_string(kExactValuesFormat));
    if (!section.empty()) add_unread(section);
  };
  for (const SettingKey& key : SettingKeys()) {
    if (key.section != section) {
      close_section();
      lines.emplace_back(section = key.section);
    }
    lines.push_back(std::string(key.key) + '=' + key.get(s));
  }
  close_section();
  for (const SettingsSection& other : unread) {
    if (other.header.empty() || IsKnownSection(other.header)) continue;
    lines.push_back(other.header);
    lines.insert(lines.end(), other.lines.begin(), other.lines.end());
  }
  stream.WriteBytes(JoinLinesCrlf(lines));
}

void ReadProjectSettings(Stream& stream, TProjectSettings& s, SettingsReadReport* report) {
  const Bytes bytes = stream.ReadAll();
  const std::vector<std::string> lines =
      SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::vector<bool> used(lines.size(), false);
  const auto warn = [report](std::string text) {
    if (report) report->warnings.push_back(std::move(text));
  };

  // Keys are found alike in both formats; values are taken as they stand in
  // the exact one.
  const IniText settings(lines, kSettingsRules);
  const IniText exact_settings(lines, kExactSettingsRules);
  bool exact = false;
  if (const auto format = settings.Find(*SectionName(kEbookSection), kFormatKey)) {
    used[format->line] = true;
    exact = ParseIniInteger(std::string(Trim(format->value))).value_or(0) >= kExactValuesFormat;
  }

  for (const SettingKey& key : SettingKeys()) {
    const auto section = SectionName(key.section);
    const auto index = section ? settings.Find(*section, key.key) : std::nullopt;
    if (index) used[index->line] = true;
    else if (key.kept_when_missing) continue;
    // The value by the rule of the first format: cut before "//", trimmed,
    // the read default when it is missing or empty.
    const auto text = [&] { return ReadIniString(lines, key.section, key.key, key.read_default); };
    switch (key.kind) {
      // A single flag is set exactly when its value is "1".
      case SettingKind::kFlag: {
        const std::string value = ReadIniString(lines, key.section, key.key, "");
        if (!value.empty() && value != "0" && value != "1")
          warn(std::string(key.key) + "=" + value + " is not 0 or 1; 0 is used");
        key.put(s, value == "1" ? "1" : "0");
        break;
      }
      case SettingKind::kNumber:
      case SettingKind::kChoice:
      case SettingKind::kSkin: {
        const std::string given = ReadIniString(lines, key.section, key.key, "");
        const std::int32_t fallback = NumberText(key.read_default);
        std::int32_t number = fallback;
        if (const auto parsed = ParseIniInteger(given)) {
          number = *parsed;
        } else if (!given.empty()) {
          warn(std::string(key.key) + "=" + given + " is not a number; " + std::to_string(fallback) + " is used");
        }
        const int minimum = key.kind == SettingKind::kSkin ? -1 : key.minimum;
        const int maximum = key.kind == SettingKind::kSkin ? INT32_MAX : key.maximum;
        if (number < minimum || number > maximum) {
          const std::int32_t clamped = number < minimum ? minimum : maximum;
          const std::string range = key.kind == SettingKind::kSkin
                                        ? " is below -1 (no skin)"
                                        : " is out of range " + std::to_string(minimum) + " to " + std::to_string(maximum);
          warn(std::string(key.key) + "=" + given + range + "; " + std::to_string(clamped) + " is used");
          number = clamped;
        }
        key.put(s, std::to_string(number));
        break;
      }
      case SettingKind::kFlags: {
        const std::string value = text();
        std::string flags;
        for (std::size_t i = 0; i < key.flag_count; ++i) FlagChar(FlagAt(value, key.read_default, i), flags);
        key.put(s, flags);
        break;
      }
      default:
        if (exact && index) key.put(s, exact_settings.ValueText(index->value));
        else key.put(s, text());
    }
  }
  if (report) report->unread = UnreadLines(lines, used);
}

}  // namespace bookloom
