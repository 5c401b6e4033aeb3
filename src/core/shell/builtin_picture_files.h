#pragma once
// The picture files compiled into the tool, by their path under resources/
// ("logo.bmp", "Buttons/Back.bmp", ...). The table ends with a row of nulls.
#include "core/platform/embedded_file.h"

namespace bookloom {

extern const EmbeddedFile kBuiltinPictureFiles[];

}  // namespace bookloom
