#pragma once
#include <string>

namespace bookloom {

// The tool folder, with a trailing separator: the folder named by the
// environment variable BOOKLOOM_TOOL_FOLDER when it is set, else the folder
// of the running executable. It holds "Default.ini", the default pictures,
// "Buttons", "Themes" and "language".
std::string ToolFolder();

// The full path of the running executable.
std::string ExecutablePath();

}  // namespace bookloom
