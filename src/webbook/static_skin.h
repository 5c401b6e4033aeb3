#pragma once
// The skin of a web book: the theme's metrics as data/skin.json, from which
// the page works out its layout (ui/skin_layout.js) as the reader does.
#include <string>

#include "core/appearance/skin_geometry.h"

namespace bookloom {

// {"metrics": {CaptionHeight: ..., ...}, "frame": {"cx": ..., "cy": ...}}
std::string SkinMetricsFile(const ThemeMetrics& metrics);

}  // namespace bookloom
