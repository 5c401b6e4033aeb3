#include "core/platform/embedded_file.h"

namespace bookloom {

const EmbeddedFile* FindEmbedded(const EmbeddedFile* table, std::string_view key) {
  for (const EmbeddedFile* file = table; file->key != nullptr; ++file)
    if (key == file->key) return file;
  return nullptr;
}

}  // namespace bookloom
