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

// The pictures of a project. They are not kept in the project file: they come
// from the saved defaults of the tool folder and otherwise keep their value
// until the author changes them. An empty slot stands for the tool's built-in
// picture of that place.
struct ProjectPictures {
  std::optional<Picture> logo;                // bitmap, JPEG, GIF or icon
  std::optional<Picture> toolbar_background;  // bitmap
  std::optional<Picture> icon;                // 32 x 32, 256 colours
  std::array<std::optional<Picture>, kToolbarButtonCount> glyphs;  // bitmaps, in Coolbar order
};

struct Project {
  TProjectSettings settings;  // FilePath and AboutPath are the folder paths
  ContentsTree contents;
  FileList source_files;  // rows of the source folder
  FileList about_files;   // rows of the about folder
  ProjectPictures pictures;
  // Full path of the project file; empty while the project is untitled.
  std::string ProjectFileName;
};

}  // namespace bookloom
