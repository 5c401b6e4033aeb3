#include "core/platform/ini_text.h"

#include "core/platform/text.h"

namespace bookloom {

const std::vector<std::string>& IniText::NoLines() {
  static const std::vector<std::string> kNone;
  return kNone;
}

bool IniText::Header(std::string_view line, std::string_view& name) const {
  using H = IniRules::Headers;
  if (rules_.headers != H::kWholeLine) line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  if (rules_.headers == H::kFirstBracket) {
    const auto close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(line.substr(1, close - 1));
    return true;
  }
  if (line.back() != ']') return false;
  name = line.substr(1, line.size() - 2);
  if (rules_.headers == H::kTrimmedName) name = Trim(name);
  return true;
}

bool IniText::KeyLine(std::string_view line, std::string_view& key, std::string_view& value) const {
  if (rules_.semicolon_comments) {
    const std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed.front() == ';') return false;
  }
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) {
    if (!rules_.key_only_lines) return false;
    key = rules_.trimmed_keys ? Trim(line) : line;
    value = {};
    return !key.empty();
  }
  key = rules_.trimmed_keys ? Trim(line.substr(0, eq)) : line.substr(0, eq);
  value = line.substr(eq + 1);
  return true;
}

bool IniText::KeyIs(std::string_view line, std::string_view key, std::string_view& value) const {
  if (!rules_.trimmed_keys && !rules_.key_only_lines && !rules_.semicolon_comments) {
    // The text before the first "=" can equal key (in any letter case) only
    // when it is at most sixteen times as long, so "=" is looked for no
    // further: a long line costs no more than a short one.
    const auto eq = line.substr(0, 16 * key.size() + 1).find('=');
    if (eq == std::string_view::npos || !SameText(line.substr(0, eq), key)) return false;
    value = line.substr(eq + 1);
    return true;
  }
  std::string_view k;
  return KeyLine(line, k, value) && SameText(k, key);
}

std::optional<IniText::Entry> IniText::Find(std::string_view section, std::string_view key) const {
  std::string_view name, value;
  if (!rules_.bounded) {
    std::size_t i = 0;
    while (i < lines_.size() && !(Header(lines_[i], name) && SameText(name, section))) ++i;
    for (++i; i < lines_.size(); ++i)
      if (KeyIs(lines_[i], key, value)) return Entry{i, key, value};
    return std::nullopt;
  }
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (Header(lines_[i], name)) {
      inside = SameText(name, section);
      continue;
    }
    if (inside && KeyIs(lines_[i], key, value)) return Entry{i, key, value};
  }
  return std::nullopt;
}

std::string IniText::ValueText(std::string_view raw) const {
  if (rules_.slash_comments) raw = raw.substr(0, raw.find("//"));
  if (rules_.trimmed_values) raw = Trim(raw);
  if (rules_.unquoted_values && raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
      raw.back() == raw.front())
    raw = raw.substr(1, raw.size() - 2);
  if (rules_.max_value != 0 && raw.size() > rules_.max_value) raw = raw.substr(0, rules_.max_value);
  return std::string(raw);
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  const auto entry = Find(section, key);
  if (!entry) return std::nullopt;
  return ValueText(entry->value);
}

std::vector<IniText::Entry> IniText::Section(std::string_view section) const {
  std::vector<Entry> out;
  std::string_view name, key, value;
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if ((rules_.bounded || !inside) && Header(lines_[i], name)) {
      inside = SameText(name, section);
      continue;
    }
    if (inside && KeyLine(lines_[i], key, value)) out.push_back({i, key, value});
  }
  return out;
}

std::vector<std::string> IniText::SectionNames() const {
  std::vector<std::string> out;
  std::string_view name;
  for (const std::string& line : lines_)
    if (Header(line, name)) out.emplace_back(name);
  return out;
}

std::optional<std::int32_t> ParseIniInteger(std::string text) {
  if (text.size() > 255) text.resize(255);
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return ParseInteger(text);
}

std::optional<std::string_view> SectionName(std::string_view header) {
  if (header.size() < 2 || header.front() != '[' || header.back() != ']') return std::nullopt;
  return header.substr(1, header.size() - 2);
}

std::string ReadIniString(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                          std::string_view fallback) {
  const auto name = SectionName(section);
  if (!name) return std::string(fallback);
  std::string value = IniText(lines, kSettingsRules).Value(*name, key).value_or("");
  return value.empty() ? std::string(fallback) : value;
}

std::int32_t ReadIniInteger(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                            std::int32_t fallback) {
  return ParseIniInteger(ReadIniString(lines, section, key, "")).value_or(fallback);
}

}  // namespace bookloom
