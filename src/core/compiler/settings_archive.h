#pragma once
// The settings archive "ebookInfo.dat" of a book, and the pictures and skin
// files it is made of.
#include <optional>
#include <string>
#include <string_view>

#include "core/appearance/picture.h"
#include "core/compiler/compile_book.h"
#include "core/platform/stream.h"
#include "core/shell/project.h"

namespace bookloom {

// The project's picture of a place, or the tool's own one when the slot is
// empty: the reader always gets a logo and sixteen button pictures. Raises
// when neither has one, naming what.
const Picture& PictureOr(const std::optional<Picture>& picture, const std::optional<Picture>& builtin,
                         std::string_view what);

// A file of a skin folder, found without regard to letter case; the path as
// written when there is none, so that reading it reports that path.
std::string SkinFile(const std::string& folder, std::string_view name);

// Builds the settings archive into settings_stream: the contents record, the
// logo under logo_name, the reader's configuration and texts, the splash and
// about pictures, the toolbar pictures and, with skin_folder, the skin's
// files, every member at the highest level. work is scratch space.
void BuildSettingsArchive(Project& project, const CompileOptions& options, const std::string& logo_name,
                          const std::optional<std::string>& skin_folder, unsigned threads, MemoryStream& work,
                          MemoryStream& settings_stream);

}  // namespace bookloom
