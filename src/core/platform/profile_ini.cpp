#include "core/platform/profile_ini.h"

#include <mutex>

#include "core/platform/error.h"
#include "core/platform/ini_text.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

// The name of a section header line, or false when the line is none.
bool SectionOf(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return false;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) {
    key = trimmed;
    value = {};
    return true;
  }
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  std::string out(value);
  if (out.size() > ProfileIni::kMaxValue) out.resize(ProfileIni::kMaxValue);
  return out;
}

}  // namespace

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
  bool inside = false;
  for (const std::string& line : *Lines()) {
    std::string_view name;
    if (SectionOf(line, name)) {
      inside = SameText(name, section);
      continue;
    }
    std::string_view k, v;
    if (inside && KeyOf(line, k, v) && SameText(k, key)) return Unquote(v);
  }
  return std::string(fallback);
}

bool ProfileIni::HasKey(std::string_view section, std::string_view key) const {
  const std::string marker = "\x01";
  return ReadString(section, key, marker) != marker;
}

std::int32_t ProfileIni::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  // The value as the profile functions give it ("//" is no comment here),
  // read by the ini readers' integer rule.
  return ParseIniInteger(ReadString(section, key, "")).value_or(fallback);
}

std::vector<std::string> ProfileIni::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> out;
  std::vector<std::string> seen;
  bool inside = false;
  for (const std::string& line : *Lines()) {
    std::string_view name;
    if (SectionOf(line, name)) {
      inside = SameText(name, section);
      continue;
    }
    std::string_view k, v;
    if (!inside || !KeyOf(line, k, v)) continue;
    const std::string upper = UpperName(k);
    bool duplicate = false;
    for (const auto& s : seen) duplicate = duplicate || s == upper;
    if (duplicate) continue;  // a repeated key reads as its first value
    seen.push_back(upper);
    out.push_back(std::string(k) + "=" + Unquote(v));
  }
  return out;
}

std::vector<std::string> ProfileIni::SectionNames() const {
  std::vector<std::string> out;
  for (const std::string& line : *Lines()) {
    std::string_view name;
    if (SectionOf(line, name)) out.emplace_back(name);
  }
  return out;
}

void ProfileIni::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::vector<std::string> lines = *Lines();
  const std::string entry = std::string(Trim(key)) + "=" + std::string(value);
  bool inside = false;
  std::size_t section_end = std::string::npos;  // index after the section's last key line
  bool done = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    std::string_view name;
    if (SectionOf(lines[i], name)) {
      if (inside) break;
      inside = SameText(name, section);
      if (inside) section_end = i + 1;
      continue;
    }
    if (!inside) continue;
    std::string_view k, v;
    if (KeyOf(lines[i], k, v)) {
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
