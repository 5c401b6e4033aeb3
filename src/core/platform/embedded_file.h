#pragma once
// Files built into a binary: cmake/BookloomEmbed.cmake places their bytes
// with the assembler at build time and writes a table of them, one row per
// file, ended by a row of nulls.
#include <span>
#include <string_view>

namespace bookloom {

struct EmbeddedFile {
  const char* key;  // the name the build gave it: "reader.js", "Buttons/Back.bmp"
  const unsigned char* begin;
  const unsigned char* end;

  std::span<const unsigned char> Bytes() const { return {begin, end}; }
};

// The row of table with key, or nullptr.
const EmbeddedFile* FindEmbedded(const EmbeddedFile* table, std::string_view key);

}  // namespace bookloom
