#pragma once
// The sixteen reader toolbar commands in their fixed order: the order of the
// "Coolbar" flags, of the label keys and of the packed button pictures.
#include <array>
#include <string_view>

namespace bookloom {

struct ToolbarCommand {
  std::string_view check_caption;  // caption of the "shown" check box (Chkbtn1..16)
  std::string_view label;          // initial label text (btnEdit1..16)
  std::string_view project_key;    // key in [ToolbarLabel] of project and reader configuration
  std::string_view default_key;    // key in [Default] of "Default.ini"
  std::string_view packed_name;    // member name of the picture in "ebookInfo.dat"
  std::string_view buttons_file;   // picture file in the tool's "Buttons" folder
  std::string_view command;        // the reader's command name (data-command hook)
};

inline constexpr std::array<ToolbarCommand, 16> kToolbarCommands{{
    {"Back", "Back", "back", "Back", "back.bmp", "Back.bmp", "back"},
    {"Forward", "Forward", "forward", "Forward", "forward.bmp", "Forward.bmp", "forward"},
    {"Up", "Up", "Up", "Up", "up.bmp", "up.bmp", "up"},
    {"Down", "Down", "Down", "Down", "down.bmp", "down.bmp", "down"},
    {"Stop", "Stop", "stop", "Stop", "stop.bmp", "Stop.bmp", "stop"},
    {"Refresh", "Refresh", "refresh", "Refresh", "refresh.bmp", "Refresh.bmp", "refresh"},
    {"Home", "Home", "home", "Home", "home.bmp", "Home.bmp", "home"},
    {"Font", "Font", "font", "Font", "font.bmp", "Font.bmp", "font"},
    {"Contents", "Contents", "contents", "Contents", "contents.bmp", "Contents.bmp", "contents"},
    {"Search", "Search", "search", "Search", "search.bmp", "Search.bmp", "search"},
    {"BookMark", "Bookmark", "bookmark", "Bookmark", "bookmark.bmp", "Bookmark.bmp", "bookmark"},
    {"Full", "Fullscreen", "fullscreen", "FullScreen", "fullscreen.bmp", "Fullscreen.bmp", "fullscreen"},
    {"Roll", "Scroll", "scroll", "Scroll", "scroll.bmp", "Scroll.bmp", "scroll"},
    {"Print", "Print", "print", "Print", "print.bmp", "Print.bmp", "print"},
    {"About", "About", "about", "About", "about.bmp", "About.bmp", "about"},
    {"Exit", "Exit", "exit", "Exit", "exit.bmp", "Exit.bmp", "exit"},
}};

// The keys a language file translates for the sixteen check boxes and labels.
inline constexpr std::array<std::string_view, 16> kToolbarLanguageKeys{
    "Back", "Forward", "Up", "Down", "Stop", "Refresh", "Home", "Font",
    "Contents", "Search", "BookMark", "Fullscreen", "Scroll", "Print", "About", "Exit"};

// Checking "Show button labels" sets the logo height to make room for the
// labels; unchecking it sets the height without them. Either overwrites the
// height the author typed.
inline constexpr int kLogoHeightWithButtonLabels = 43;
inline constexpr int kLogoHeightWithoutButtonLabels = 30;
constexpr int LogoHeightForButtonLabels(bool labels_shown) {
  return labels_shown ? kLogoHeightWithButtonLabels : kLogoHeightWithoutButtonLabels;
}

}  // namespace bookloom
