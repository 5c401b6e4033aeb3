#pragma once
// The book's skin as the reader draws it: the theme values of
// "themes\theme.ini" and where each piece of the three bitmaps goes on a
// window of a given size (the shared skin geometry), as JSON for the UI.
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/appearance/skin_geometry.h"

namespace bookloom::reader {

class MemberStore;

// The theme values of ini text (missing keys and values that are no number
// take their defaults).
ThemeMetrics ParseThemeMetrics(std::string_view ini);

// The skin of the settings archive, or nothing when the book has none (the
// theme file is missing).
std::optional<ThemeMetrics> LoadSkin(MemberStore& settings);

// "#RRGGBB" for a 0x00BBGGRR colour.
std::string CssColour(std::int32_t colour);

// The theme's values and colours for the UI.
nlohmann::json SkinJson(const ThemeMetrics& metrics);

// The pieces for a window (PaintSkin), its buttons, its content panel in
// window coordinates and its shape.
nlohmann::json SkinLayoutJson(ThemeMetrics metrics, const SkinWindow& window, const SkinBitmapSizes& sizes,
                              bool rounded_frame);

}  // namespace bookloom::reader
