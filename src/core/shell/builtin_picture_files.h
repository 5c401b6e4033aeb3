#pragma once
// The picture files compiled into the tool, by their path under resources/
// ("logo.bmp", "Buttons/Back.bmp", ...). The table ends with a row of nulls.
#include <cstddef>

namespace bookloom {

struct BuiltinPictureFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

extern const BuiltinPictureFile kBuiltinPictureFiles[];

}  // namespace bookloom
