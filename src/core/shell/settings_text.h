#pragma once
// The settings member "ebookcfg.dat" of a project file: an ini-style text of
// three sections, "[ebook]", "[ToolbarLabel]" and "[Files]", every line ended
// by CR LF. Writing always puts out every key in a fixed order; reading takes
// a fixed default for each key that is missing, empty or unreadable.
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/stream.h"
#include "core/shell/project.h"
#include "core/shell/project_settings.h"

namespace bookloom {

inline constexpr std::string_view kEbookSection = "[ebook]";
inline constexpr std::string_view kToolbarLabelSection = "[ToolbarLabel]";
inline constexpr std::string_view kFilesSection = "[Files]";

// Read defaults of the flag strings: every position of "Coolbar" and "other"
// is set, "Labels" sets the toolbar, its labels and the logo.
inline constexpr std::string_view kCoolbarReadDefault = "1234567891123456";
inline constexpr std::string_view kOtherReadDefault = "12345678";
inline constexpr std::string_view kLabelsReadDefault = "011100";

// The key that marks a settings text whose values are read exactly as they
// stand, and the format this version writes. Texts of the first format (no
// such key) cut a value before "//" and trim its blanks, so a title like
// "My Handbook // v2" did not come back; a text that carries the key keeps
// "//", blanks and empty values, and the files of the first format still
// read as they did.
inline constexpr std::string_view kFormatKey = "ProjectFormat";
inline constexpr int kExactValuesFormat = 2;

// What reading a settings text leaves over.
struct SettingsReadReport {
  // The lines no setting was read from, by section (see SettingsSection).
  std::vector<SettingsSection> unread;
  // Values that could not be taken as they stand: numbers out of their
  // range (clamped) or not numbers (the read default taken), and what was
  // used instead ("logoheight=500 is out of range 20 to 70; 70 is used").
  std::vector<std::string> warnings;
};

// Appends the settings text of settings to stream (normally an empty memory
// stream). Flags are written "1"/"0", numbers in decimal, texts unchanged.
// The lines of unread follow the keys of their section; sections of their
// own follow "[Files]", and lines before the first section come first.
void WriteProjectSettings(const TProjectSettings& settings, Stream& stream,
                          const std::vector<SettingsSection>& unread = {});

// Reads a settings text from the start of stream into settings. Every setting
// the text carries is set (from the text or from its read default); the
// settings the file does not carry keep their values, as do the further
// keys when they are missing. What was not read goes to report when given.
void ReadProjectSettings(Stream& stream, TProjectSettings& settings, SettingsReadReport* report = nullptr);

}  // namespace bookloom
