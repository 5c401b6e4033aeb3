#pragma once
// The one reader of ini text (section lines in square brackets, key=value
// lines), over a list of lines held in memory. The formats that use it differ
// in a few rules, so the rules are a parameter and each format names its set:
//  - kProfileRules: files read one key at a time like the Windows profile
//    functions (ProfileIni: "Default.ini", language files, skins);
//  - kSettingsRules: the tool's own reader of the project's settings text
//    and the reader's numbers (ReadIniString, ReadIniInteger);
//  - kExactSettingsRules: the settings text of the format that keeps values
//    as they stand (a text carrying ProjectFormat=2);
//  - kReaderRules: the reader runtime's "ebookcfg.ini" texts and
//    "language.ini".
// Section and key names are compared without regard to letter case (see
// SameText); of two lines with the same key the first counts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

struct IniRules {
  // What makes a line a section header "[name]".
  enum class Headers {
    kWholeLine,     // the line is the bracketed name and nothing else
    kTrimmedLine,   // the same, with blanks around the line
    kTrimmedName,   // the same, with blanks inside the brackets too
    kFirstBracket,  // "[" after blanks, the name (trimmed) up to the first "]", anything after it
  };
  Headers headers = Headers::kWholeLine;
  // A section's keys end at the next header line (every section of the name
  // is searched); otherwise they run from the section's first header to the
  // end of the text, later sections included.
  bool bounded = true;
  bool trimmed_keys = true;        // blanks around a key are not part of it
  bool key_only_lines = false;     // a line without "=" is its key with an empty value
  bool semicolon_comments = false; // a line beginning with ";" (after blanks) holds no key
  bool slash_comments = false;     // "//" ends a value
  bool trimmed_values = true;      // blanks and control characters around a value go
  bool unquoted_values = false;    // a value in matching quotes ("..." or '...') loses them
  std::size_t max_value = 0;       // longer values are cut; 0: no limit
};

inline constexpr IniRules kProfileRules{.headers = IniRules::Headers::kFirstBracket,
                                        .key_only_lines = true,
                                        .semicolon_comments = true,
                                        .unquoted_values = true,
                                        .max_value = 2047};
inline constexpr IniRules kSettingsRules{
    .headers = IniRules::Headers::kWholeLine, .bounded = false, .trimmed_keys = false, .slash_comments = true};
inline constexpr IniRules kExactSettingsRules{
    .headers = IniRules::Headers::kWholeLine, .bounded = false, .trimmed_keys = false, .trimmed_values = false};
inline constexpr IniRules kReaderRules{.headers = IniRules::Headers::kTrimmedLine};

// A view of lines (which must outlive it) read by one set of rules. Section
// names are given without their brackets.
class IniText {
 public:
  struct Entry {
    std::size_t line = 0;    // index of the line
    std::string_view key;    // as the rules take it
    std::string_view value;  // everything after the first "=", unchanged
  };

  IniText(const std::vector<std::string>& lines, const IniRules& rules) : lines_(lines), rules_(rules) {}
  // For reading single lines (Header, KeyLine, ValueText) alone.
  explicit IniText(const IniRules& rules) : IniText(NoLines(), rules) {}

  // The line key is read from; nothing when the section or the key is missing.
  std::optional<Entry> Find(std::string_view section, std::string_view key) const;
  // The value of key by the rules; nothing when it is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Every key line of the section, in text order (repeated keys included).
  std::vector<Entry> Section(std::string_view section) const;
  // The name of every header line, in text order.
  std::vector<std::string> SectionNames() const;

  // Whether line is a header, and its name.
  bool Header(std::string_view line, std::string_view& name) const;
  // Whether line holds a key (headers aside), and its key and raw value.
  bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) const;
  // A raw value as the rules give it.
  std::string ValueText(std::string_view raw) const;

 private:
  bool KeyIs(std::string_view line, std::string_view key, std::string_view& value) const;
  static const std::vector<std::string>& NoLines();

  const std::vector<std::string>& lines_;
  IniRules rules_;
};

// The integer rule of the ini formats: at most 255 characters; three or more
// beginning with "0x" or "0X" are hexadecimal; otherwise the platform's
// decimal-or-"$"-hexadecimal conversion. Nothing for an empty or invalid text.
std::optional<std::int32_t> ParseIniInteger(std::string text);

// The tool's reader of its settings text (kSettingsRules). section is the
// whole header line, brackets included ("[ebook]"). The value is cut before
// "//" and trimmed; fallback when the key is missing or the value empty.
std::string ReadIniString(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                          std::string_view fallback);
std::int32_t ReadIniInteger(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                            std::int32_t fallback);

// The name inside a header line given with its brackets ("[ebook]" ->
// "ebook"); nothing for a text without them, which no line opens.
std::optional<std::string_view> SectionName(std::string_view header);

}  // namespace bookloom
