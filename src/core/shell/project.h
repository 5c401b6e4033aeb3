#pragma once
// The one open project: its settings, contents tree, file lists and pictures,
// and the project file it was last saved to or opened from.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/appearance/picture.h"
#include "core/contents/contents_tree.h"
#include "core/platform/stream.h"
#include "core/shell/project_settings.h"
#include "core/sources/file_list.h"

namespace bookloom {

// The pictures of a project. A project starts with the tool's own pictures,
// the saved defaults of the tool folder replace them, and the project file
// keeps each as a member of its own. An empty slot holds no picture.
struct ProjectPictures {
  std::optional<Picture> logo;                // bitmap, JPEG, GIF or icon
  std::optional<Picture> toolbar_background;  // bitmap
  std::optional<Picture> icon;                // 32 x 32, 256 colours
  std::array<std::optional<Picture>, kToolbarButtonCount> glyphs;  // bitmaps, in Coolbar order
};

// The tool's own pictures, compiled in: the toolbar glyphs, logo, toolbar
// background and eBook icon a project starts with.
const ProjectPictures& BuiltinPictures();

// The lines of one section of a settings text; an empty header stands for
// the lines before the first section.
struct SettingsSection {
  std::string header;  // the whole header line, "[ebook]"
  std::vector<std::string> lines;
  bool operator==(const SettingsSection&) const = default;
};

// A member of a project file, by name.
struct ProjectMember {
  std::string name;
  Bytes data;
  bool operator==(const ProjectMember&) const = default;
};

// What a project file holds that this version does not read (keys and
// sections of a newer version, members of other tools), kept so that saving
// the project writes it back unchanged.
struct UnreadProjectParts {
  std::vector<SettingsSection> settings;  // lines of "ebookcfg.dat" by section
  std::vector<ProjectMember> members;     // in the order of the file
  bool operator==(const UnreadProjectParts&) const = default;
};

struct Project {
  TProjectSettings settings;  // FilePath and AboutPath are the folder paths
  ContentsTree contents;
  FileList source_files;  // rows of the source folder
  FileList about_files;   // rows of the about folder
  ProjectPictures pictures = BuiltinPictures();
  UnreadProjectParts unread;
  // Full path of the project file; empty while the project is untitled.
  std::string ProjectFileName;
};

}  // namespace bookloom
