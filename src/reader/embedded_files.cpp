#include "reader/embedded_files.h"

namespace bookloom::reader {

const EmbeddedFile* FindEmbedded(std::string_view key) {
  for (const EmbeddedFile* file = kEmbeddedUi; file->key != nullptr; ++file)
    if (key == file->key) return file;
  return nullptr;
}

}  // namespace bookloom::reader
