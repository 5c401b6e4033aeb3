#include "core/platform/profile_ini.h"

#include <mutex>

#include "core/platform/error.h"
#include "core/platform/ini_text.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"

namespace bookloom {

struct ProfileIni::Snapshot {
  std::mutex mutex;
  std::string version;  // FileVersion of the file the lines were read from
  std::shared_ptr<const std::vector<std::string>> lines;
};

ProfileIni::ProfileIni(std::string path) : path_(std::move(path)), snapshot_(std::make_shared<Snapshot>()) {}

std::shared_ptr<const std::vector<std::string>> ProfileIni::Lines() const {
  static const auto kNone = std::make_shared<const std::vector<std::string>>();
  const std::string version = FileVersion(path_);
  if (version.empty()) return kNone;
  std::lock_guard lock(snapshot_->mutex);
  if (snapshot_->lines && snapshot_->version == version) return snapshot_->lines;
  std::shared_ptr<const std::vector<std::string>> lines;
  try {
    const Bytes bytes = ReadFileBytes(path_);
    lines = std::make_shared<const std::vector<std::string>>(
        SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  } catch (const Error&) {
    return kNone;
  }
  snapshot_->version = version;
  snapshot_->lines = lines;
  return lines;
}

std::string ProfileIni::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const auto lines = Lines();
  return IniText(*lines, kProfileRules).Value(section, key).value_or(std::string(fallback));
}

bool ProfileIni::HasKey(std::string_view section, std::string_view key) const {
  const auto lines = Lines();
  return IniText(*lines, kProfileRules).Find(section, key).has_value();
}

std::int32_t ProfileIni::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  // The value as the profile functions give it ("//" is no comment here),
  // read by the ini readers' integer rule.
  return ParseIniInteger(ReadString(section, key, "")).value_or(fallback);
}

std::vector<std::string> ProfileIni::ReadSectionValues(std::string_view section) const {
  const auto lines = Lines();
  const IniText ini(*lines, kProfileRules);
  std::vector<std::string> out;
  std::vector<std::string> seen;
  for (const IniText::Entry& entry : ini.Section(section)) {
    const std::string upper = UpperName(entry.key);
    bool duplicate = false;
    for (const auto& s : seen) duplicate = duplicate || s == upper;
    if (duplicate) continue;  // a repeated key reads as its first value
    seen.push_back(upper);
    out.push_back(std::string(entry.key) + "=" + ini.ValueText(entry.value));
  }
  return out;
}

std::vector<std::string> ProfileIni::SectionNames() const {
  const auto lines = Lines();
  return IniText(*lines, kProfileRules).SectionNames();
}

void ProfileIni::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::vector<std::string> lines = *Lines();
  const IniText ini(lines, kProfileRules);
  const std::string entry = std::string(Trim(key)) + "=" + std::string(value);
  bool inside = false;
  std::size_t section_end = std::string::npos;  // index after the section's last key line
  bool done = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    std::string_view name;
    if (ini.Header(lines[i], name)) {
      if (inside) break;
      inside = SameText(name, section);
      if (inside) section_end = i + 1;
      continue;
    }
    if (!inside) continue;
    std::string_view k, v;
    if (ini.KeyLine(lines[i], k, v)) {
      if (SameText(k, key)) {
        lines[i] = entry;
        done = true;
      } else {
        section_end = i + 1;
      }
    }
  }
  if (!done) {
    if (section_end == std::string::npos) {
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section_end), entry);
    }
  }
  {
    // What this object wrote is read again, however close in time.
    std::lock_guard lock(snapshot_->mutex);
    snapshot_->lines.reset();
  }
  try {
    WriteFileBytes(path_, JoinLinesCrlf(lines));
  } catch (const Error&) {
    Raise(msg::kUnableToWriteTo, path_);
  }
}

void ProfileIni::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace bookloom
