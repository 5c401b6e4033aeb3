#pragma once
// A small anti-aliased vector rasteriser for the shipped artwork.
//
// Shapes are built as paths in user coordinates, mapped by the canvas's
// affine transform and filled by exact horizontal coverage on sixteen
// sub-scanlines per pixel row. Colours are composited "over" in premultiplied
// floating point; paints are solid colours and linear or radial gradients.
// Strokes are turned into polygons (one quad per segment plus joins and caps)
// that all wind the same way, so a non-zero fill yields their union.
#include <cstdint>
#include <optional>
#include <vector>

namespace bookloom::art {

struct Vec2 {
  double x = 0;
  double y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }

// x' = a*x + c*y + e, y' = b*x + d*y + f
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine Scale(double s) { return Scale(s, s); }
  static Affine Rotate(double radians);
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // this after other: (this * other)(p) = this(other(p))
  Affine operator*(const Affine& other) const;
  double UniformScale() const;
};

// A straight (not premultiplied) colour, components 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 0;
};
// 0xRRGGBB with an optional alpha.
Color Rgb(std::uint32_t rgb, float alpha = 1.0f);
Color Mix(Color from, Color to, float t);
Color WithAlpha(Color c, float alpha);
Color Lighten(Color c, float amount);  // towards white
Color Darken(Color c, float amount);   // towards black

struct GradientStop {
  float t;
  Color color;
};

// A paint in user coordinates; mapped by the canvas transform when used.
struct Paint {
  enum class Kind { kSolid, kLinear, kRadial };
  Kind kind = Kind::kSolid;
  Color color;
  Vec2 p0, p1;          // linear: from p0 (t = 0) to p1 (t = 1); radial: p0 centre
  double radius = 1;    // radial
  std::vector<GradientStop> stops;

  Paint() = default;
  Paint(Color c) : color(c) {}  // NOLINT: a colour is a paint
  static Paint Linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops);
  static Paint Radial(Vec2 centre, double radius, std::vector<GradientStop> stops);
  // Vertical gradient from top to bottom between two colours.
  static Paint Vertical(double top, double bottom, Color c0, Color c1);
};

enum class FillRule { kNonZero, kEvenOdd };
enum class LineJoin { kRound, kMiter, kBevel };
enum class LineCap { kRound, kButt, kSquare };

struct StrokeStyle {
  double width = 1;
  LineJoin join = LineJoin::kRound;
  LineCap cap = LineCap::kRound;
  double miter_limit = 4;
};

class Path {
 public:
  Path& MoveTo(double x, double y);
  Path& LineTo(double x, double y);
  Path& QuadTo(double cx, double cy, double x, double y);
  Path& CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  // Arc of an ellipse, angles in degrees, measured counter-clockwise on
  // screen (y grows downwards, so a = 90 is the top of the ellipse). Starts
  // a new contour unless connect is true.
  Path& Arc(double cx, double cy, double rx, double ry, double a0, double a1, bool connect = false);
  Path& Close();

  Path& Rect(double x, double y, double w, double h);
  Path& RoundRect(double x, double y, double w, double h, double r);
  Path& Ellipse(double cx, double cy, double rx, double ry);
  Path& Circle(double cx, double cy, double r) { return Ellipse(cx, cy, r, r); }
  Path& Polygon(const std::vector<Vec2>& points);
  Path& Append(const Path& other);
  // Every point mapped by t (for building shapes in their own frame).
  Path Transformed(const Affine& t) const;

  struct Contour {
    std::vector<Vec2> points;
    bool closed = false;
  };
  const std::vector<Contour>& Contours() const { return contours_; }
  bool Empty() const { return contours_.empty(); }

 private:
  Contour& Current();
  std::vector<Contour> contours_;
};

// The outline of the stroked path as closed polygons of equal winding.
Path Stroke(const Path& path, const StrokeStyle& style);

// Coverage 0..1 per pixel.
class Mask {
 public:
  Mask() = default;
  Mask(int width, int height, float value = 0);
  int Width() const { return width_; }
  int Height() const { return height_; }
  float At(int x, int y) const { return values_[Index(x, y)]; }
  float& At(int x, int y) { return values_[Index(x, y)]; }
  // A copy moved by (dx, dy) whole pixels.
  Mask Shifted(int dx, int dy) const;
  // Three box passes per axis: close to a Gaussian of the given radius.
  Mask Blurred(double radius) const;
  void Multiply(const Mask& other);
  void Invert();

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int width_ = 0;
  int height_ = 0;
  std::vector<float> values_;
};

struct Pixel8 {
  std::uint8_t r, g, b, a;
};

class Canvas {
 public:
  Canvas(int width, int height, Color fill = {});
  int Width() const { return width_; }
  int Height() const { return height_; }

  void SetTransform(const Affine& t) { transform_ = t; }
  const Affine& Transform() const { return transform_; }
  // Restricts every later drawing to the mask (multiplied in); nullopt lifts it.
  void SetClip(std::optional<Mask> clip) { clip_ = std::move(clip); }

  Mask Coverage(const Path& path, FillRule rule = FillRule::kNonZero) const;
  void Fill(const Path& path, const Paint& paint, FillRule rule = FillRule::kNonZero, float opacity = 1);
  void StrokePath(const Path& path, const Paint& paint, const StrokeStyle& style, float opacity = 1);
  void FillMask(const Mask& mask, const Paint& paint, float opacity = 1);
  // A soft shadow of the filled path, moved by (dx, dy) device pixels.
  void DropShadow(const Path& path, double dx, double dy, double blur, Color color);
  void Clear(Color c);

  // Composites src over this canvas with its top-left at (x, y).
  void Draw(const Canvas& src, int x, int y, float opacity = 1);
  // Copies a rectangle of src 1:1, replacing the pixels (a bit-block copy).
  void Blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy);
  // src scaled to w x h with box filtering (downscale) or bilinear sampling.
  Canvas Resized(int w, int h) const;
  Canvas Cropped(int x, int y, int w, int h) const;

  Pixel8 Get8(int x, int y) const;
  void Set8(int x, int y, Pixel8 p);
  // Straight colour of one pixel.
  Color Get(int x, int y) const;
  void Set(int x, int y, Color c);

 private:
  struct Premul {
    float r, g, b, a;
  };
  Color PaintAt(const Paint& device_paint, double x, double y) const;
  Paint ToDevice(const Paint& paint) const;
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<Premul> pixels_;
  Affine transform_;
  std::optional<Mask> clip_;
};

}  // namespace bookloom::art
