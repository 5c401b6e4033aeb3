#pragma once
// Files built into the reader binary (its user interface, the contents node
// pictures), placed by the assembler at build time.
#include <span>
#include <string_view>

namespace bookloom::reader {

struct EmbeddedFile {
  const char* key;  // "ui/reader.js", "nodes/0.png"
  const unsigned char* begin;
  const unsigned char* end;

  std::span<const unsigned char> Bytes() const { return {begin, end}; }
};

// Rows of the user interface files, ended by a row of nulls.
extern const EmbeddedFile kEmbeddedUi[];

// The embedded file with key, or nullptr.
const EmbeddedFile* FindEmbedded(std::string_view key);

}  // namespace bookloom::reader
