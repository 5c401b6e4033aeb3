#pragma once
// New projects and the saved defaults of the tool folder. The defaults are
// "Default.ini" (section "Default") and picture files beside it: the toolbar
// glyphs in "Buttons", "logo" with the extension of its format, "Back.bmp"
// (toolbar background) and "Default.ico". Nothing is cached: every reset reads
// them afresh, every "Set As Default" writes at once. Files of the tool folder
// are found without regard to letter case.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/shell/project.h"

namespace bookloom {

inline constexpr std::string_view kDefaultsFileName = "Default.ini";
inline constexpr std::string_view kDefaultsSection = "Default";
inline constexpr std::string_view kButtonsFolderName = "Buttons";
inline constexpr std::string_view kBackgroundFileName = "Back.bmp";
inline constexpr std::string_view kIconFileName = "Default.ico";
inline constexpr std::string_view kLogoFileStem = "logo";

// Keys of "Default.ini" besides the sixteen toolbar labels.
inline constexpr std::string_view kLogoFileKey = "Logofile";
inline constexpr std::string_view kLogoUrlKey = "LogoUrl";
inline constexpr std::string_view kLogoHeightKey = "LogoHeight";
inline constexpr std::string_view kLogoWidthKey = "LogoWidth";
inline constexpr std::string_view kStatusText1Key = "text1";
inline constexpr std::string_view kStatusText2Key = "text2";

// The path of "Default.ini" in tool_folder (an existing file of that name in
// any letter case, else the name as written here).
std::string DefaultsFilePath(std::string_view tool_folder);

// Makes project a new, untitled project, in this order: empties the source
// folder, list and totals, and the contents tree; clears the splash; loads the
// toolbar glyphs found in "Buttons"; takes the toolbar labels, the logo (made
// visible), its link and size, and the status bar texts from "Default.ini";
// hides toolbar background and status bar and loads "Back.bmp"; sets the
// reader options and window size to their starting values; loads
// "Default.ico"; sets title, home and default page, the about side and the
// output file to their starting values; empties ProjectFileName. Missing
// defaults take their starting values and missing pictures leave the
// project's picture as it is. A damaged default picture stops the reset with
// the picture's error: the steps before it have taken effect, later ones not.
// The skin, the toolbar button switches, "Enabled Toolbar", "Show button
// labels", the contents width, the about dialog kind and image and the
// compression stay as they are.
void ResetProject(Project& project, std::string_view tool_folder);
// ResetProject with the tool folder of the running tool.
void ResetProject(Project& project);

// Where "Set As Default" writes (with a trailing separator): the tool folder
// while files can be created in it (and its "Default.ini" can be written),
// else the user's configuration folder (UserConfigFolder). In that case the
// reset reads every default from the user's folder first and from the tool
// folder when the user's folder does not have it (key by key for
// "Default.ini", file by file for the pictures).
std::string DefaultsWriteFolder(std::string_view tool_folder);

// The toolbar labels the saved defaults hold, each only when its key is there.
std::array<std::optional<std::string>, kToolbarButtonCount> SavedToolbarLabels(std::string_view tool_folder);

// Every writer below returns the folder it wrote to (DefaultsWriteFolder).
// In the writers below a picture slot that holds no picture (or an empty one)
// saves no file.
//
// Toolbar "Set As Default": creates "Buttons" (one level) when missing and
// saves the sixteen glyphs there as bitmaps, then writes the sixteen labels.
// When the folder cannot be created no picture is saved, and the labels are
// still written. A picture that cannot be written ("Cannot create file %s")
// stops the command before the remaining pictures and the labels.
std::string SaveToolbarDefaults(const Project& project, std::string_view tool_folder);

// Logo "Set As Default": saves the logo in its own format as "logo" with the
// extension of its kind, then writes Logofile (that path; empty without a
// logo picture), LogoUrl, LogoHeight and LogoWidth. A failed picture write
// writes no key.
std::string SaveLogoDefaults(const Project& project, std::string_view tool_folder);

// Background "Set As Default": saves the toolbar background as "Back.bmp".
std::string SaveBackgroundDefault(const Project& project, std::string_view tool_folder);

// Status bar "Set As Default": writes text1 (Product) and text2 (Copyright).
std::string SaveStatusBarDefaults(const Project& project, std::string_view tool_folder);

// Icon "Set As Default": saves the icon as "Default.ico".
std::string SaveIconDefault(const Project& project, std::string_view tool_folder);

}  // namespace bookloom
