#pragma once
// A monoline geometric typeface drawn as strokes: capitals, lowercase,
// digits and a little punctuation. Glyphs are designed on a grid with the
// baseline at y = 0, capitals 10 units high, x-height 7, descenders to +3.
#include <string_view>

#include "raster.h"

namespace bookloom::art {

struct TextStyle {
  double cap_height = 10;  // pixels (user units) from baseline to capital top
  double weight = 0.15;    // stroke width as a fraction of the capital height
  double tracking = 0.0;   // extra space between letters, fraction of cap height
};

// The centre lines of the glyphs of text, scaled and placed with the
// baseline starting at (x, y).
Path TextCentreLines(std::string_view text, double x, double y, const TextStyle& style);
// The filled outline of the text.
Path TextOutline(std::string_view text, double x, double y, const TextStyle& style);
// Width of text from the start of its first glyph's ink to the end of the
// last one's, strokes included.
double TextWidth(std::string_view text, const TextStyle& style);
// Where the next glyph after text would start: its width plus one letter gap.
double TextAdvance(std::string_view text, const TextStyle& style);

}  // namespace bookloom::art
