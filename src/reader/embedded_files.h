#pragma once
// Files built into the reader binary (its user interface, the contents node
// pictures), placed by the assembler at build time.
#include <string_view>

#include "core/platform/embedded_file.h"

namespace bookloom::reader {

using bookloom::EmbeddedFile;

// Rows of the user interface files ("reader.js", "nodes/node0.bmp"), ended by
// a row of nulls.
extern const EmbeddedFile kEmbeddedUi[];

// The embedded file with key, or nullptr.
inline const EmbeddedFile* FindEmbedded(std::string_view key) { return bookloom::FindEmbedded(kEmbeddedUi, key); }

}  // namespace bookloom::reader
