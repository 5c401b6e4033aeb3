#pragma once
// The settings member "ebookcfg.dat" of a project file: an ini-style text of
// three sections, "[ebook]", "[ToolbarLabel]" and "[Files]", every line ended
// by CR LF. Writing always puts out every key in a fixed order; reading takes
// a fixed default for each key that is missing, empty or unreadable.
#include <string_view>

#include "core/platform/stream.h"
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

// Appends the settings text of settings to stream (normally an empty memory
// stream). Flags are written "1"/"0", numbers in decimal, texts unchanged.
void WriteProjectSettings(const TProjectSettings& settings, Stream& stream);

// Reads a settings text from the start of stream into settings. Every setting
// the text carries is set (from the text or from its read default); the
// settings the project file does not carry keep their values.
void ReadProjectSettings(Stream& stream, TProjectSettings& settings);

}  // namespace bookloom
