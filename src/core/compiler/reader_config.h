#pragma once
// The two text records the reader runtime is configured by: "ebookcfg.ini"
// (how the eBook looks and behaves) and "language.ini" (the reader's own
// texts, copied from the interface language file in use).
#include <string>
#include <string_view>

#include "core/compiler/ebook_layout.h"
#include "core/platform/stream.h"
#include "core/shell/project.h"

namespace bookloom {

// True when the reader is to draw a skin: "Enable Skin" is checked and a
// skin is selected.
bool ReaderSkinEnabled(const TProjectSettings& settings);

// Empties stream and writes "ebookcfg.ini" for project: the [ebook] lines and
// the sixteen [ToolbarLabel] lines, CR LF after each. Paths are written
// relative to the source folder (Homepage, default) and the about folder
// (AboutURL); logo_file_name is the member the logo is packed under.
void WriteReaderConfig(const Project& project, std::string_view logo_file_name, Stream& stream);
// The same from the settings alone.
void WriteReaderConfig(const TProjectSettings& settings, std::string_view logo_file_name, Stream& stream);

// Empties stream and writes "language.ini": the line "[language]" followed
// by the key=value lines of the section "language" of language_file. With no
// language file (empty path) or a missing one, only the header line.
void WriteReaderLanguage(const std::string& language_file, Stream& stream);

}  // namespace bookloom
