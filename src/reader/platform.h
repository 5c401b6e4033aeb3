#pragma once
// What the reader does differently on each system, one file per system:
// platform_posix.cpp (Linux) and platform_win32.cpp (Windows). The browser
// window has its own pair (browser.cpp, browser_win32.cpp), and so has main.
#include <string>

#include "core/platform/stream.h"

namespace bookloom::reader {

// The file the running reader was started from: the eBook itself.
std::string OwnExecutable();

// path as the user knows it, for messages.
std::string DisplayPath(const std::string& path);

// Writes bytes to relative ("a/b.htm") below folder without following links
// that could lead out of it: every folder on the way is created or must be a
// real folder. Raises "Cannot create file %s" and the like.
void WriteInside(const std::string& folder, const std::string& relative, const Bytes& bytes);

// Lets the calling thread give way to others (the search indexer).
void LowerThreadPriority();

// True when a Chromium-family browser must run without its sandbox (it
// refuses the sandbox to root on Linux).
bool BrowserNeedsNoSandbox();

// The folder where programs keep a user's data: $XDG_DATA_HOME (by default
// ~/.local/share) on Linux, %APPDATA% on Windows; empty when unknown.
std::string UserDataFolder();

// The system's folder for temporary files, without a trailing separator.
std::string TemporaryFolder();

}  // namespace bookloom::reader
