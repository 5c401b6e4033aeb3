#pragma once
// Installed skins and the theme state a loaded skin fills.
//
// Every skin is a folder F under "Themes" in the tool folder holding F.ini
// (the theme description), "CaptionBar.Bmp", "Borders.Bmp", "CapButton.Bmp"
// and "preview.jpg". File and folder names are matched without regard to
// letter case.
#include <string>
#include <string_view>
#include <vector>

#include "core/appearance/bitmap.h"
#include "core/appearance/skin_geometry.h"

namespace bookloom {

inline constexpr std::string_view kThemesFolder = "Themes";
inline constexpr std::string_view kCaptionBarFile = "CaptionBar.Bmp";
inline constexpr std::string_view kBordersFile = "Borders.Bmp";
inline constexpr std::string_view kCapButtonFile = "CapButton.Bmp";
inline constexpr std::string_view kSkinPreviewFile = "preview.jpg";

// What a loaded skin sets. Loading overwrites it; nothing clears it.
struct ThemeState {
  ThemeMetrics metrics;
  RgbaImage CaptionBar;
  RgbaImage Borders;
  RgbaImage CapButton;
  bool RoundedFrame = false;

  // The sizes of the three bitmaps, for PaintSkin.
  SkinBitmapSizes BitmapSizes() const;
};

struct ThemeListEntry {
  std::string name;    // ThemeName of the skin's ini
  std::string folder;  // the skin's folder, ending with the separator
};

// The installed skins under tool_folder's "Themes" folder, in the order the
// file system lists them: entries whose name contains a "." are skipped, as
// are entries without an ini or whose ThemeName is empty. A missing or
// unreadable themes folder gives an empty list.
std::vector<ThemeListEntry> ListThemes(const std::string& tool_folder);

// Reads the theme ini at ini_path (found without regard to the case of its
// file name) into metrics and returns true; returns false, leaving metrics
// as they were, when the file does not exist or cannot be read.
bool LoadThemeMetrics(const std::string& ini_path, ThemeMetrics& metrics);
bool LoadThemeMetrics(const std::string& ini_path, ThemeState& state);

// Loads each of the three bitmaps that exists in folder into state; one
// that is missing or damaged leaves its bitmap as it was. When CaptionBar
// was loaded, RoundedFrame tells whether its top-left pixel is exactly
// magenta (kRoundedFrameMarker).
void LoadThemeBitmaps(const std::string& folder, ThemeState& state);

// The own name of a skin folder given as a path with or without its trailing
// separator ("/t/Themes/Blue/" -> "Blue"). On Linux a ":" or "\" is part of
// the name ("/t/Themes/Sea:Night/" -> "Sea:Night").
std::string ThemeFolderName(std::string_view folder);

// The ini path of a skin folder: the folder followed by its own name and
// ".ini" ("/t/Themes/Blue/" -> "/t/Themes/Blue/Blue.ini").
std::string ThemeIniPath(std::string_view folder);

}  // namespace bookloom
