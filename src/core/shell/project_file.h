#pragma once
// The project file (".ebj"): an archive of four members, in this order:
// "tree.dat" (the contents tree), "ebookcfg.dat" (the settings text),
// "Filelist.dat" and "Aboutlist.dat" (the two file lists); then the
// project's pictures, each a member "pictures\SLOT.EXT" of its own in its
// own format, which readers of the four members pass over; then the members
// of other versions the project was opened with.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookloom_version.h"
#include "core/shell/project.h"

namespace bookloom {

inline constexpr std::string_view kApplicationCaption = "Bookloom Studio v" BOOKLOOM_SHORT_VERSION;
inline constexpr std::string_view kProjectExtension = ".ebj";

inline constexpr std::string_view kTreeMember = "tree.dat";
inline constexpr std::string_view kProjectSettingsMember = "ebookcfg.dat";
inline constexpr std::string_view kFileListMember = "Filelist.dat";
inline constexpr std::string_view kAboutListMember = "Aboutlist.dat";
inline constexpr std::string_view kPictureMemberPrefix = "pictures\\";

// The member name of the picture in slot (see PictureSlots) of kind.
std::string PictureMemberName(std::string_view slot, PictureKind kind);

// An archive that holds none of the four members.
inline constexpr std::string_view kNotAProject = "%s is not a Bookloom project";

// Writes project to path, replacing any file there. The archive is built in
// memory at the highest compression and written in one piece through a
// temporary file beside path, so a failed save ("Cannot create file %s",
// "Stream write error") leaves the previous file as it was. On success
// project.ProjectFileName becomes path; on failure it stays as it was. A
// path that is one of the book's files (BookFiles) is refused with "Cannot
// create file %s" before anything is written. Saving collapses the contents tree (see SaveTree).
void SaveProject(Project& project, const std::string& path);

// A copy of project (the contents tree rebuilt from its snapshot) that a
// worker may save or compile while the original goes on changing.
std::shared_ptr<Project> CopyProject(const Project& project);

// Replaces project by the project file at path. The file is read into a new
// project, made by ResetProject from the saved defaults of tool_folder out of
// the settings and pictures that project holds, and project is replaced only
// when the whole open succeeded; after any failure it is as it was. Failures:
// the file cannot be read ("Cannot open file %s"), it is not an archive or is
// damaged ("Unable To Read Stream"), it holds none of the four members
// (kNotAProject), a member does not inflate ("File is corrupt") or fails its
// CRC ("File (%d) failed CRC check"), or "tree.dat" is damaged (the tree's
// error). Members are looked up by name without regard to letter case; a
// missing member reads as empty, a missing picture leaves the reset's.
// Values of the settings that cannot be taken as they stand (out of range,
// not a number, a skin past the tool's skins, a picture that does not load)
// are reported to warnings, each as "PATH: text", and replaced as the
// settings pages would; settings text, sections and members this version
// does not read are kept in project.unread.
void OpenProject(Project& project, const std::string& path, std::string_view tool_folder,
                 std::vector<std::string>* warnings = nullptr);
// OpenProject with the tool folder of the running tool.
void OpenProject(Project& project, const std::string& path);

// The main window caption: "Bookloom Studio v1.5", followed by " - " and the
// file-name part of project_file_name when that is not empty.
std::string UpdateCaption(std::string_view project_file_name);

}  // namespace bookloom
