#pragma once
// The one open project: its settings, contents tree, file lists and pictures,
// and the project file it was last saved to or opened from.
#include <array>
#include <optional>
#include <string>

#include "core/appearance/picture.h"
#include "core/contents/contents_tree.h"
#include "core/shell/project_settings.h"
#include "core/sources/file_list.h"

namespace bookloom {

// The pictures of a project. They are not kept in the project file: a project
// starts with the tool's own pictures, the saved defaults of the tool folder
// replace them, and otherwise they keep their value until the author changes
// them. An empty slot holds no picture.
struct ProjectPictures {
  std::optional<Picture> logo;                // bitmap, JPEG, GIF or icon
  std::optional<Picture> toolbar_background;  // bitmap
  std::optional<Picture> icon;                // 32 x 32, 256 colours
  std::array<std::optional<Picture>, kToolbarButtonCount> glyphs;  // bitmaps, in Coolbar order
};

// The tool's own pictures, compiled in: the toolbar glyphs, logo, toolbar
// background and eBook icon a project starts with.
const ProjectPictures& BuiltinPictures();

struct Project {
  TProjectSettings settings;  // FilePath and AboutPath are the folder paths
  ContentsTree contents;
  FileList source_files;  // rows of the source folder
  FileList about_files;   // rows of the about folder
  ProjectPictures pictures = BuiltinPictures();
  // Full path of the project file; empty while the project is untitled.
  std::string ProjectFileName;
};

}  // namespace bookloom
