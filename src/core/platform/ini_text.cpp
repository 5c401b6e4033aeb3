#include "core/platform/ini_text.h"

#include "core/platform/text.h"

namespace bookloom {

std::optional<std::size_t> FindIniLine(const std::vector<std::string>& lines, std::string_view section,
                                       std::string_view key) {
  std::size_t i = 0;
  while (i < lines.size() && !SameText(lines[i], section)) ++i;
  if (i == lines.size()) return std::nullopt;
  // The text before a line's first "=" can equal key (in any letter case)
  // only when it is at most sixteen times as long, so "=" is looked for no
  // further: a long line costs no more than a short one.
  const std::size_t key_reach = 16 * key.size() + 1;
  for (; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const auto eq = line.substr(0, key_reach).find('=');
    if (eq != std::string_view::npos && SameText(line.substr(0, eq), key)) return i;
  }
  return std::nullopt;
}

std::string_view IniLineValue(std::string_view line) {
  const auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

std::string ReadIniString(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                          std::string_view fallback) {
  const auto index = FindIniLine(lines, section, key);
  if (!index) return std::string(fallback);
  std::string_view value = IniLineValue(lines[*index]);
  if (const auto comment = value.find("//"); comment != std::string_view::npos) value = value.substr(0, comment);
  value = Trim(value);
  return value.empty() ? std::string(fallback) : std::string(value);
}

std::optional<std::int32_t> ParseIniInteger(std::string text) {
  if (text.size() > 255) text.resize(255);
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return ParseInteger(text);
}

std::int32_t ReadIniInteger(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                            std::int32_t fallback) {
  return ParseIniInteger(ReadIniString(lines, section, key, "")).value_or(fallback);
}

}  // namespace bookloom
