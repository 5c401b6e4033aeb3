#pragma once
// The tool's own reader of ini-style text held in memory as a list of lines
// (project settings, reader configuration). Unlike ProfileIni, a key is
// searched from its section header to the end of the text, and "//" starts a
// comment inside a value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

// The integer rule of both ini readers: at most 255 characters; three or
// more beginning with "0x" or "0X" are hexadecimal; otherwise the platform's
// decimal-or-"$"-hexadecimal conversion. Nothing for an empty or invalid text.
std::optional<std::int32_t> ParseIniInteger(std::string text);

// The index of the line that key is read from: the first line from the
// header line section (the whole line, brackets included: "[ebook]") to the
// end of the text whose text before its first "=" is key, letter case
// ignored. Nothing when the section or the key is missing.
std::optional<std::size_t> FindIniLine(const std::vector<std::string>& lines, std::string_view section,
                                       std::string_view key);

// The text after the first "=" of line, unchanged.
std::string_view IniLineValue(std::string_view line);

// The value of key: cut before a "//", blanks and control characters
// trimmed; fallback when the key is missing or the value empty.
std::string ReadIniString(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                          std::string_view fallback);
std::int32_t ReadIniInteger(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                            std::int32_t fallback);

}  // namespace bookloom
