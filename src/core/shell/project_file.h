#pragma once
// The project file (".ebj"): an archive of four members, in this order:
// "tree.dat" (the contents tree), "ebookcfg.dat" (the settings text),
// "Filelist.dat" and "Aboutlist.dat" (the two file lists).
#include <string>
#include <string_view>

#include "core/shell/project.h"

namespace bookloom {

inline constexpr std::string_view kApplicationCaption = "Bookloom Studio v1.5";
inline constexpr std::string_view kProjectExtension = ".ebj";

inline constexpr std::string_view kTreeMember = "tree.dat";
inline constexpr std::string_view kSettingsMember = "ebookcfg.dat";
inline constexpr std::string_view kFileListMember = "Filelist.dat";
inline constexpr std::string_view kAboutListMember = "Aboutlist.dat";

// Writes project to path, replacing any file there. The archive is built in
// memory at the highest compression and written in one piece through a
// temporary file beside path, so a failed save ("Cannot create file %s",
// "Stream write error") leaves the previous file as it was. On success
// project.ProjectFileName becomes path; on failure it stays as it was.
// Saving collapses the contents tree (see SaveTree).
void SaveProject(Project& project, const std::string& path);

// Replaces project by the project file at path: first ResetProject from the
// saved defaults of tool_folder, then the whole file is read ("Cannot open
// file %s") and opened as an archive ("Unable To Read Stream"). Members are
// looked up by name without regard to letter case; a missing or unreadable
// member reads as empty, without an error. A damaged "tree.dat" stops the
// open with the tree's error: the nodes read so far stay, settings and lists
// keep the values of the reset. project.ProjectFileName becomes path only
// when the whole open succeeded.
void OpenProject(Project& project, const std::string& path, std::string_view tool_folder);
// OpenProject with the tool folder of the running tool.
void OpenProject(Project& project, const std::string& path);

// The main window caption: "Bookloom Studio v1.5", followed by " - " and the
// file-name part of project_file_name when that is not empty.
std::string UpdateCaption(std::string_view project_file_name);

}  // namespace bookloom
