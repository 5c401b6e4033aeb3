#pragma once
// Drawing helpers shared by the pictures, and the pictures' entry points.
#include <string>
#include <vector>

#include "raster.h"

namespace bookloom::art {

// Coverage of the union of several shapes (each filled non-zero).
Mask UnionCoverage(const Canvas& canvas, const std::vector<Path>& parts);
// The shapes filled with paint, surrounded by an outline of the given width
// (user units) that lies wholly outside them: shapes whose straight edges sit
// on whole pixel lines get crisp one-pixel outlines.
void Outlined(Canvas& canvas, const std::vector<Path>& parts, const Paint& fill, Color outline, double width = 1);
// A vertical gradient from a lighter to a darker shade of base over [top, bottom].
Paint Shaded(Color base, double top, double bottom, float light = 0.35f, float dark = 0.12f);
// A closed polygon.
Path Poly(std::initializer_list<Vec2> points);
// A stroked open polyline as a fillable shape.
Path Line(std::initializer_list<Vec2> points, double width, LineCap cap = LineCap::kRound,
          LineJoin join = LineJoin::kRound);

// Toolbar glyphs, in command order (Back ... Exit), drawn into a 24 x 24 unit
// frame mapped by the canvas transform.
inline constexpr int kToolbarGlyphCount = 16;
void DrawToolbarGlyph(Canvas& canvas, int index);
// The toolbar colour the glyph files are drawn over.
Color ToolbarGlyphBackground();

// Contents node images 0..7 in a 16 x 16 unit frame.
inline constexpr int kNodeImageCount = 8;
void DrawNodeImage(Canvas& canvas, int index);

// The product mark, an open book woven with threads, in a 100 x 80 unit frame.
// The small form has fewer, bolder threads and a stronger outline, for
// drawing it 40 pixels wide or less.
enum class MarkDetail { kFull, kSmall };
void DrawBookMark(Canvas& canvas, MarkDetail detail = MarkDetail::kFull);

Canvas MakeLogo();               // 100 x 30
Canvas MakeToolbarBackground();  // 400 x 48
Canvas MakeIconArt();            // 32 x 32 with alpha
Canvas MakeAppIcon(int size);    // the desktop's program icon, size x size with alpha
Canvas MakeSplash();             // 400 x 245
Canvas MakeAbout();              // 400 x 245

struct SkinOutput {
  std::string folder;
  Canvas preview;  // 265 x 217
  Canvas caption;
  Canvas borders;
  Canvas buttons;
};
// Writes the skin folders under themes_dir and returns their previews.
std::vector<SkinOutput> WriteSkins(const std::string& themes_dir);

}  // namespace bookloom::art
