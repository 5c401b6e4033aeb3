#include "font.h"

#include <functional>
#include <map>

namespace bookloom::art {

namespace {

// Glyphs are described by a builder on the unit grid.
struct Glyph {
  double width;  // ink width on the grid
  std::function<void(Path&)> draw;
};

// Shorthands for glyph outlines.
void Line(Path& p, std::initializer_list<Vec2> pts) {
  bool first = true;
  for (const Vec2& v : pts) {
    if (first) {
      p.MoveTo(v.x, v.y);
      first = false;
    } else {
      p.LineTo(v.x, v.y);
    }
  }
}
void Dot(Path& p, double x, double y) { p.MoveTo(x, y); }
void Ring(Path& p, double cx, double cy, double rx, double ry) { p.Ellipse(cx, cy, rx, ry); }

const std::map<char, Glyph>& Glyphs() {
  static const std::map<char, Glyph> glyphs = {
      // lowercase
      {'a', {7, [](Path& p) { Ring(p, 3.5, -3.5, 3.5, 3.5); Line(p, {{7, -7}, {7, 0}}); }}},
      {'b', {7, [](Path& p) { Line(p, {{0, -10}, {0, 0}}); Ring(p, 3.5, -3.5, 3.5, 3.5); }}},
      {'c', {6.4, [](Path& p) { p.Arc(3.5, -3.5, 3.5, 3.5, 45, 315); }}},
      {'d', {7, [](Path& p) { Ring(p, 3.5, -3.5, 3.5, 3.5); Line(p, {{7, -10}, {7, 0}}); }}},
      {'e', {7, [](Path& p) {
         Line(p, {{0.1, -3.5}, {7, -3.5}});
         p.Arc(3.5, -3.5, 3.5, 3.5, 0, 310, true);
       }}},
      {'f', {4.6, [](Path& p) {
         p.MoveTo(1.6, 0).LineTo(1.6, -7.8);
         p.Arc(3.8, -7.8, 2.2, 2.2, 180, 60, true);
         Line(p, {{0, -7}, {4.2, -7}});
       }}},
      {'g', {7, [](Path& p) {
         Ring(p, 3.5, -3.5, 3.5, 3.5);
         p.MoveTo(7, -7).LineTo(7, 0.5);
         p.Arc(3.5, 0.5, 3.5, 2.5, 0, -150, true);
       }}},
      {'h', {6.6, [](Path& p) {
         Line(p, {{0, -10}, {0, 0}});
         p.MoveTo(0, -3.7);
         p.Arc(3.3, -3.7, 3.3, 3.3, 180, 0, true);
         p.LineTo(6.6, 0);
       }}},
      {'i', {0, [](Path& p) { Line(p, {{0, -7}, {0, 0}}); Dot(p, 0, -9.6); }}},
      {'j', {2.6, [](Path& p) {
         p.MoveTo(2.6, -7).LineTo(2.6, 1);
         p.Arc(0.6, 1, 2, 2, 0, -140, true);
         Dot(p, 2.6, -9.6);
       }}},
      {'k', {5.8, [](Path& p) {
         Line(p, {{0, -10}, {0, 0}});
         Line(p, {{5.6, -7}, {0, -2.6}});
         Line(p, {{2.1, -4.2}, {5.8, 0}});
       }}},
      {'l', {0, [](Path& p) { Line(p, {{0, -10}, {0, 0}}); }}},
      {'m', {10.4, [](Path& p) {
         Line(p, {{0, -7}, {0, 0}});
         p.MoveTo(0, -4.6);
         p.Arc(2.6, -4.6, 2.6, 2.4, 180, 0, true);
         p.LineTo(5.2, 0);
         p.MoveTo(5.2, -4.6);
         p.Arc(7.8, -4.6, 2.6, 2.4, 180, 0, true);
         p.LineTo(10.4, 0);
       }}},
      {'n', {6.6, [](Path& p) {
         Line(p, {{0, -7}, {0, 0}});
         p.MoveTo(0, -3.7);
         p.Arc(3.3, -3.7, 3.3, 3.3, 180, 0, true);
         p.LineTo(6.6, 0);
       }}},
      {'o', {7, [](Path& p) { Ring(p, 3.5, -3.5, 3.5, 3.5); }}},
      {'p', {7, [](Path& p) { Line(p, {{0, -7}, {0, 3}}); Ring(p, 3.5, -3.5, 3.5, 3.5); }}},
      {'q', {7, [](Path& p) { Ring(p, 3.5, -3.5, 3.5, 3.5); Line(p, {{7, -7}, {7, 3}}); }}},
      {'r', {4.2, [](Path& p) {
         Line(p, {{0, -7}, {0, 0}});
         p.MoveTo(0, -3.6);
         p.Arc(3.4, -3.6, 3.4, 3.4, 180, 75, true);
       }}},
      {'s', {5.4, [](Path& p) {
         p.MoveTo(5.1, -6.1);
         p.CubicTo(4.2, -7.2, 0.3, -7.5, 0.3, -5.3);
         p.CubicTo(0.3, -3.3, 5.3, -4.0, 5.3, -1.8);
         p.CubicTo(5.3, 0.4, 1.0, 0.3, 0.1, -1.0);
       }}},
      {'t', {4.4, [](Path& p) {
         p.MoveTo(1.6, -9.4).LineTo(1.6, -1.8);
         p.Arc(3.6, -1.8, 2.0, 1.8, 180, 300, true);
         Line(p, {{0, -7}, {4.4, -7}});
       }}},
      {'u', {6.6, [](Path& p) {
         p.MoveTo(0, -7).LineTo(0, -3.3);
         p.Arc(3.3, -3.3, 3.3, 3.3, 180, 360, true);
         Line(p, {{6.6, -7}, {6.6, 0}});
       }}},
      {'v', {6.4, [](Path& p) { Line(p, {{0, -7}, {3.2, 0}, {6.4, -7}}); }}},
      {'w', {10, [](Path& p) { Line(p, {{0, -7}, {2.5, 0}, {5, -6.2}, {7.5, 0}, {10, -7}}); }}},
      {'x', {6, [](Path& p) { Line(p, {{0, -7}, {6, 0}}); Line(p, {{6, -7}, {0, 0}}); }}},
      {'y', {6.4, [](Path& p) { Line(p, {{0, -7}, {3.3, -0.3}}); Line(p, {{6.4, -7}, {2.0, 3}}); }}},
      {'z', {6, [](Path& p) { Line(p, {{0, -7}, {6, -7}, {0, 0}, {6, 0}}); }}},
      // capitals
      {'A', {8, [](Path& p) {
         Line(p, {{0, 0}, {4, -10}, {8, 0}});
         Line(p, {{1.4, -3.4}, {6.6, -3.4}});
       }}},
      {'B', {6.8, [](Path& p) {
         p.MoveTo(0, -5).LineTo(0, -10).LineTo(3.6, -10);
         p.Arc(3.6, -7.5, 2.5, 2.5, 90, -90, true);
         p.LineTo(0, -5).LineTo(4.0, -5);
         p.Arc(4.0, -2.5, 2.8, 2.5, 90, -90, true);
         p.LineTo(0, 0).LineTo(0, -5);
       }}},
      {'C', {9, [](Path& p) { p.Arc(5, -5, 5, 5, 45, 315); }}},
      {'D', {8, [](Path& p) {
         p.MoveTo(0, 0).LineTo(0, -10).LineTo(3, -10);
         p.Arc(3, -5, 5, 5, 90, -90, true);
         p.LineTo(0, 0);
       }}},
      {'E', {6, [](Path& p) { Line(p, {{6, -10}, {0, -10}, {0, 0}, {6, 0}}); Line(p, {{0, -5}, {5, -5}}); }}},
      {'F', {6, [](Path& p) { Line(p, {{6, -10}, {0, -10}, {0, 0}}); Line(p, {{0, -5}, {5, -5}}); }}},
      {'G', {10, [](Path& p) {
         p.Arc(5, -5, 5, 5, 45, 360);
         p.LineTo(5.6, -5);
       }}},
      {'H', {7.4, [](Path& p) {
         Line(p, {{0, -10}, {0, 0}});
         Line(p, {{7.4, -10}, {7.4, 0}});
         Line(p, {{0, -5}, {7.4, -5}});
       }}},
      {'I', {0, [](Path& p) { Line(p, {{0, -10}, {0, 0}}); }}},
      {'J', {5, [](Path& p) { p.MoveTo(5, -10).LineTo(5, -3); p.Arc(2.5, -3, 2.5, 3, 0, -180, true); }}},
      {'K', {6.8, [](Path& p) {
         Line(p, {{0, -10}, {0, 0}});
         Line(p, {{6.6, -10}, {0, -3.6}});
         Line(p, {{2.4, -5.9}, {6.8, 0}});
       }}},
      {'L', {5.6, [](Path& p) { Line(p, {{0, -10}, {0, 0}, {5.6, 0}}); }}},
      {'M', {9.4, [](Path& p) { Line(p, {{0, 0}, {0, -10}, {4.7, -2.6}, {9.4, -10}, {9.4, 0}}); }}},
      {'N', {7.6, [](Path& p) { Line(p, {{0, 0}, {0, -10}, {7.6, 0}, {7.6, -10}}); }}},
      {'O', {10, [](Path& p) { Ring(p, 5, -5, 5, 5); }}},
      {'P', {6.6, [](Path& p) {
         p.MoveTo(0, 0).LineTo(0, -10).LineTo(3.8, -10);
         p.Arc(3.8, -7.3, 2.8, 2.7, 90, -90, true);
         p.LineTo(0, -4.6);
       }}},
      {'Q', {10, [](Path& p) { Ring(p, 5, -5, 5, 5); Line(p, {{6.6, -3.2}, {10, 0.4}}); }}},
      {'R', {7, [](Path& p) {
         p.MoveTo(0, 0).LineTo(0, -10).LineTo(3.8, -10);
         p.Arc(3.8, -7.3, 2.8, 2.7, 90, -90, true);
         p.LineTo(0, -4.6);
         Line(p, {{3.6, -4.6}, {7, 0}});
       }}},
      {'S', {6.6, [](Path& p) {
         p.MoveTo(6.2, -8.7);
         p.CubicTo(5.2, -10.3, 0.4, -10.7, 0.4, -7.5);
         p.CubicTo(0.4, -4.6, 6.6, -5.6, 6.6, -2.6);
         p.CubicTo(6.6, 0.6, 1.0, 0.5, 0.0, -1.4);
       }}},
      {'T', {7.4, [](Path& p) { Line(p, {{0, -10}, {7.4, -10}}); Line(p, {{3.7, -10}, {3.7, 0}}); }}},
      {'U', {7.4, [](Path& p) {
         p.MoveTo(0, -10).LineTo(0, -3.7);
         p.Arc(3.7, -3.7, 3.7, 3.7, 180, 360, true);
         p.LineTo(7.4, -10);
       }}},
      {'V', {8, [](Path& p) { Line(p, {{0, -10}, {4, 0}, {8, -10}}); }}},
      {'W', {11.6, [](Path& p) { Line(p, {{0, -10}, {2.9, 0}, {5.8, -8.4}, {8.7, 0}, {11.6, -10}}); }}},
      {'X', {7.4, [](Path& p) { Line(p, {{0, -10}, {7.4, 0}}); Line(p, {{7.4, -10}, {0, 0}}); }}},
      {'Y', {7.6, [](Path& p) { Line(p, {{0, -10}, {3.8, -5}, {7.6, -10}}); Line(p, {{3.8, -5}, {3.8, 0}}); }}},
      {'Z', {7, [](Path& p) { Line(p, {{0, -10}, {7, -10}, {0, 0}, {7, 0}}); }}},
      // digits
      {'0', {7, [](Path& p) { Ring(p, 3.5, -5, 3.5, 5); }}},
      {'1', {3.4, [](Path& p) { Line(p, {{0, -7.6}, {3.4, -10}, {3.4, 0}}); }}},
      {'2', {6.6, [](Path& p) {
         p.Arc(3.3, -6.8, 3.2, 3.2, 160, -35);
         p.LineTo(0, 0).LineTo(6.6, 0);
       }}},
      {'3', {6.4, [](Path& p) {
         p.Arc(3.1, -7.6, 2.6, 2.4, 155, -90);
         p.Arc(3.1, -2.8, 3.3, 2.8, 90, -155, true);
       }}},
      {'4', {7, [](Path& p) { Line(p, {{5.2, 0}, {5.2, -10}, {0, -3.2}, {7, -3.2}}); }}},
      {'5', {6.6, [](Path& p) {
         p.MoveTo(6.1, -10).LineTo(0.9, -10).LineTo(0.5, -5.6);
         p.CubicTo(3.5, -7.2, 6.6, -5.8, 6.6, -3.2);
         p.CubicTo(6.6, 0.4, 1.6, 1.0, 0.0, -1.3);
       }}},
      {'6', {6.8, [](Path& p) {
         Ring(p, 3.4, -3.3, 3.4, 3.3);
         p.MoveTo(0.05, -3.0);
         p.CubicTo(0.0, -7.8, 2.6, -10.2, 5.8, -9.9);
       }}},
      {'7', {6.8, [](Path& p) { Line(p, {{0, -10}, {6.8, -10}, {2.4, 0}}); }}},
      {'8', {6.6, [](Path& p) { Ring(p, 3.3, -7.6, 2.7, 2.4); Ring(p, 3.3, -2.7, 3.3, 2.7); }}},
      {'9', {6.8, [](Path& p) {
         Ring(p, 3.4, -6.7, 3.4, 3.3);
         p.MoveTo(6.75, -7.0);
         p.CubicTo(6.8, -2.2, 4.2, 0.2, 1.0, -0.1);
       }}},
      // punctuation
      {'.', {0, [](Path& p) { Dot(p, 0, 0); }}},
      {',', {0.8, [](Path& p) { Line(p, {{0.8, -0.2}, {0, 2}}); }}},
      {':', {0, [](Path& p) { Dot(p, 0, 0); Dot(p, 0, -6); }}},
      {'-', {4, [](Path& p) { Line(p, {{0, -4}, {4, -4}}); }}},
      {'\'', {0, [](Path& p) { Line(p, {{0, -10}, {0, -7.4}}); }}},
      {'/', {5, [](Path& p) { Line(p, {{0, 1.5}, {5, -10.5}}); }}},
      {'&', {8, [](Path& p) {
         p.MoveTo(8, 0);
         p.LineTo(1.6, -6.4);
         p.CubicTo(0.2, -7.8, 0.6, -10.2, 2.8, -10.2);
         p.CubicTo(5.2, -10.2, 5.4, -7.6, 3.6, -6.4);
         p.LineTo(1.6, -5.0);
         p.CubicTo(-0.8, -3.4, 0.2, 0.2, 3.0, 0.2);
         p.CubicTo(5.0, 0.2, 6.4, -1.2, 7.4, -4.0);
       }}},
  };
  return glyphs;
}

// Gap between glyphs on the grid, before strokes and tracking.
constexpr double kGap = 2.3;
constexpr double kSpace = 4.0;

// Calls visit for every glyph with its offset in pixels; returns the pen
// position after the last glyph or space, in grid units.
template <typename Visit>
double Layout(std::string_view text, const TextStyle& style, Visit visit) {
  const double scale = style.cap_height / 10.0;
  double pen = 0;
  bool first = true;
  for (char ch : text) {
    if (ch == ' ') {
      pen += kSpace;
      continue;
    }
    const auto it = Glyphs().find(ch);
    if (it == Glyphs().end()) continue;
    if (!first) pen += kGap + style.weight * 10.0 + style.tracking * 10.0;
    first = false;
    visit(it->second, pen * scale);
    pen += it->second.width;
  }
  return pen;
}

}  // namespace

Path TextCentreLines(std::string_view text, double x, double y, const TextStyle& style) {
  Path out;
  const double scale = style.cap_height / 10.0;
  const double half = style.weight * style.cap_height / 2;
  Layout(text, style, [&](const Glyph& g, double offset) {
    Path glyph;
    g.draw(glyph);
    out.Append(glyph.Transformed(Affine::Translate(x + half + offset, y) * Affine::Scale(scale)));
  });
  return out;
}

Path TextOutline(std::string_view text, double x, double y, const TextStyle& style) {
  StrokeStyle stroke;
  stroke.width = style.weight * style.cap_height;
  return Stroke(TextCentreLines(text, x, y, style), stroke);
}

double TextWidth(std::string_view text, const TextStyle& style) {
  const double end = Layout(text, style, [](const Glyph&, double) {});
  return end * style.cap_height / 10.0 + style.weight * style.cap_height;
}

double TextAdvance(std::string_view text, const TextStyle& style) {
  return TextWidth(text, style) + (kGap + style.tracking * 10.0) * style.cap_height / 10.0;
}

}  // namespace bookloom::art
