#include "common.h"

#include <algorithm>

namespace bookloom::art {

Mask UnionCoverage(const Canvas& canvas, const std::vector<Path>& parts) {
  Mask out(canvas.Width(), canvas.Height());
  for (const Path& part : parts) {
    const Mask m = canvas.Coverage(part);
    for (int y = 0; y < out.Height(); ++y) {
      for (int x = 0; x < out.Width(); ++x) out.At(x, y) = std::max(out.At(x, y), m.At(x, y));
    }
  }
  return out;
}

void Outlined(Canvas& canvas, const std::vector<Path>& parts, const Paint& fill, Color outline, double width) {
  std::vector<Path> grown = parts;
  StrokeStyle edge;
  edge.width = 2 * width;
  edge.join = LineJoin::kMiter;
  edge.miter_limit = 2.5;
  for (const Path& part : parts) {
    Path closed;
    for (const Path::Contour& c : part.Contours()) closed.Polygon(c.points);
    grown.push_back(Stroke(closed, edge));
  }
  canvas.FillMask(UnionCoverage(canvas, grown), outline);
  canvas.FillMask(UnionCoverage(canvas, parts), fill);
}

Paint Shaded(Color base, double top, double bottom, float light, float dark) {
  return Paint::Vertical(top, bottom, Lighten(base, light), Darken(base, dark));
}

Path Poly(std::initializer_list<Vec2> points) {
  Path p;
  p.Polygon(points);
  return p;
}

Path Line(std::initializer_list<Vec2> points, double width, LineCap cap, LineJoin join) {
  Path p;
  bool first = true;
  for (const Vec2& v : points) {
    if (first) {
      p.MoveTo(v.x, v.y);
      first = false;
    } else {
      p.LineTo(v.x, v.y);
    }
  }
  StrokeStyle style;
  style.width = width;
  style.cap = cap;
  style.join = join;
  return Stroke(p, style);
}

}  // namespace bookloom::art
