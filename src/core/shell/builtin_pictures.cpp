#include <string_view>

#include "core/appearance/toolbar_commands.h"
#include "core/shell/builtin_picture_files.h"
#include "core/shell/project.h"

namespace bookloom {

namespace {

// The compiled-in file called name, as a picture of kind; nothing when the
// build found no such file.
std::optional<Picture> BuiltinPicture(std::string_view name, PictureKind kind) {
  const EmbeddedFile* file = FindEmbedded(kBuiltinPictureFiles, name);
  if (file == nullptr) return std::nullopt;
  return Picture::FromBytes(kind, Bytes(file->begin, file->end));
}

ProjectPictures LoadBuiltinPictures() {
  ProjectPictures pictures;
  pictures.logo = BuiltinPicture("logo.bmp", PictureKind::kBitmap);
  pictures.toolbar_background = BuiltinPicture("Toolbar.bmp", PictureKind::kBitmap);
  pictures.icon = BuiltinPicture("Default.ico", PictureKind::kIcon);
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    const std::string name = "Buttons/" + std::string(kToolbarCommands[i].buttons_file);
    pictures.glyphs[i] = BuiltinPicture(name, PictureKind::kBitmap);
  }
  return pictures;
}

}  // namespace

const ProjectPictures& BuiltinPictures() {
  static const ProjectPictures pictures = LoadBuiltinPictures();
  return pictures;
}

}  // namespace bookloom
