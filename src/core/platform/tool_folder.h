#pragma once
#include <string>

namespace bookloom {

// The tool folder, with a trailing separator: the folder named by the
// environment variable BOOKLOOM_TOOL_FOLDER when it is set, else the folder
// of the running executable. It holds "Default.ini", the default pictures,
// "Buttons", "Themes" and "language".
std::string ToolFolder();

// The user's own configuration folder of the tool, with a trailing
// separator: "bookloom-studio" in $XDG_CONFIG_HOME (else ~/.config) on
// Linux, "Lumora77\Bookloom Studio" in %APPDATA% on Windows. It may not
// exist yet; empty when no such place is known.
std::string UserConfigFolder();

// The full path of the running executable.
std::string ExecutablePath();

// The value of the environment variable name, as UTF-8 (read through the
// wide API on Windows, so that a folder beyond the ANSI code page comes
// through); empty when it is not set.
std::string EnvironmentValue(const char* name);

}  // namespace bookloom
