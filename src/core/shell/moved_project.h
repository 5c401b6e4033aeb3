#pragma once
// Projects moved or copied together with their folders. A saved project
// names the folder its file lay in; when it is opened elsewhere and a folder
// it names is missing but stands at the same place relative to the project
// file, the project follows it there.
#include <optional>
#include <string>
#include <string_view>

#include "core/shell/project.h"

namespace bookloom {

// The key of [Files] that names the folder the project file was saved in.
inline constexpr std::string_view kProjectFolderKey = "ProjectFolder";

// The [Files] line that SaveProject writes for a project file at path.
std::string ProjectFolderLine(const std::string& path);

// Takes the ProjectFolder line out of project.unread. When the source or
// about folder is missing and the same folder, taken relative to the folder
// the project was saved in, stands beside the project file at path, every
// path setting (folders, pages, pictures, the output file) that is missing
// at its saved place and exists at its place relative to the project file
// (for the output file: its folder) moves there. Returns the note for the
// author when something moved.
std::optional<std::string> FollowMovedProject(Project& project, const std::string& path);

}  // namespace bookloom
