#include "raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bookloom::art {

namespace {

constexpr int kSubScanlines = 16;

double Length(Vec2 v) { return std::hypot(v.x, v.y); }

Vec2 Normalized(Vec2 v) {
  const double len = Length(v);
  return len > 0 ? v * (1.0 / len) : Vec2{};
}

double SignedArea(const std::vector<Vec2>& pts) {
  double area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i];
    const Vec2 b = pts[(i + 1) % pts.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

// Adds a polygon to out with a positive signed area, so that every piece of
// a stroke winds the same way.
void AddOriented(Path& out, std::vector<Vec2> pts) {
  if (pts.size() < 3) return;
  if (SignedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
  out.Polygon(pts);
}

int ArcSegments(double sweep_degrees, double radius) {
  const double n = std::ceil(std::abs(sweep_degrees) / 360.0 * std::max(radius, 1.0) * 12.6);
  return std::clamp(static_cast<int>(n), 6, 720);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::uint8_t To8(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

// ---------------------------------------------------------------- geometry

Affine Affine::Rotate(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

double Affine::UniformScale() const { return std::sqrt(std::abs(a * d - b * c)); }

// ---------------------------------------------------------------- colours

Color Rgb(std::uint32_t rgb, float alpha) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

Color Mix(Color from, Color to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

Color Lighten(Color c, float amount) {
  Color white{1, 1, 1, c.a};
  return Mix(c, white, amount);
}

Color Darken(Color c, float amount) {
  Color black{0, 0, 0, c.a};
  return Mix(c, black, amount);
}

Paint Paint::Linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Kind::kLinear;
  p.p0 = from;
  p.p1 = to;
  p.stops = std::move(stops);
  return p;
}

Paint Paint::Radial(Vec2 centre, double radius, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Kind::kRadial;
  p.p0 = centre;
  p.radius = radius;
  p.stops = std::move(stops);
  return p;
}

Paint Paint::Vertical(double top, double bottom, Color c0, Color c1) {
  return Linear({0, top}, {0, bottom}, {{0, c0}, {1, c1}});
}

// ---------------------------------------------------------------- paths

Path::Contour& Path::Current() {
  if (contours_.empty() || contours_.back().closed) contours_.push_back({});
  return contours_.back();
}

Path& Path::MoveTo(double x, double y) {
  contours_.push_back({{{x, y}}, false});
  return *this;
}

Path& Path::LineTo(double x, double y) {
  Current().points.push_back({x, y});
  return *this;
}

Path& Path::QuadTo(double cx, double cy, double x, double y) {
  Contour& c = Current();
  const Vec2 p0 = c.points.empty() ? Vec2{cx, cy} : c.points.back();
  const double len = Length(Vec2{cx, cy} - p0) + Length(Vec2{x, y} - Vec2{cx, cy});
  const int n = std::clamp(static_cast<int>(std::ceil(len * 2)), 6, 200);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double u = 1 - t;
    c.points.push_back({u * u * p0.x + 2 * u * t * cx + t * t * x, u * u * p0.y + 2 * u * t * cy + t * t * y});
  }
  return *this;
}

Path& Path::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  Contour& c = Current();
  const Vec2 p0 = c.points.empty() ? Vec2{c1x, c1y} : c.points.back();
  const double len =
      Length(Vec2{c1x, c1y} - p0) + Length(Vec2{c2x, c2y} - Vec2{c1x, c1y}) + Length(Vec2{x, y} - Vec2{c2x, c2y});
  const int n = std::clamp(static_cast<int>(std::ceil(len * 2)), 8, 240);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    c.points.push_back({w0 * p0.x + w1 * c1x + w2 * c2x + w3 * x, w0 * p0.y + w1 * c1y + w2 * c2y + w3 * y});
  }
  return *this;
}

Path& Path::Arc(double cx, double cy, double rx, double ry, double a0, double a1, bool connect) {
  if (!connect) contours_.push_back({});
  Contour& c = Current();
  const int n = ArcSegments(a1 - a0, std::max(rx, ry));
  for (int i = 0; i <= n; ++i) {
    const double a = (a0 + (a1 - a0) * i / n) * std::numbers::pi / 180.0;
    c.points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return *this;
}

Path& Path::Close() {
  if (!contours_.empty()) contours_.back().closed = true;
  return *this;
}

Path& Path::Rect(double x, double y, double w, double h) {
  return Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

Path& Path::RoundRect(double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  if (r <= 0) return Rect(x, y, w, h);
  Contour c;
  auto corner = [&](double cx, double cy, double from) {
    const int n = ArcSegments(90, r);
    for (int i = 0; i <= n; ++i) {
      const double a = (from + 90.0 * i / n) * std::numbers::pi / 180.0;
      c.points.push_back({cx + r * std::cos(a), cy - r * std::sin(a)});
    }
  };
  corner(x + w - r, y + r, 0);
  corner(x + r, y + r, 90);
  corner(x + r, y + h - r, 180);
  corner(x + w - r, y + h - r, 270);
  c.closed = true;
  contours_.push_back(std::move(c));
  return *this;
}

Path& Path::Ellipse(double cx, double cy, double rx, double ry) {
  Arc(cx, cy, rx, ry, 0, 360);
  contours_.back().points.pop_back();
  return Close();
}

Path& Path::Polygon(const std::vector<Vec2>& points) {
  contours_.push_back({points, true});
  return *this;
}

Path& Path::Append(const Path& other) {
  contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
  return *this;
}

Path Path::Transformed(const Affine& t) const {
  Path out = *this;
  for (Contour& c : out.contours_) {
    for (Vec2& p : c.points) p = t.Apply(p);
  }
  return out;
}

// ---------------------------------------------------------------- strokes

Path Stroke(const Path& path, const StrokeStyle& style) {
  Path out;
  const double hw = style.width / 2;
  auto disc = [&](Vec2 c) {
    Path circle;
    circle.Circle(c.x, c.y, hw);
    AddOriented(out, circle.Contours().front().points);
  };
  for (const Path::Contour& contour : path.Contours()) {
    std::vector<Vec2> pts;
    for (const Vec2& p : contour.points) {
      if (pts.empty() || Length(p - pts.back()) > 1e-9) pts.push_back(p);
    }
    const bool closed = contour.closed && pts.size() > 2;
    if (closed && Length(pts.front() - pts.back()) <= 1e-9) pts.pop_back();
    if (pts.size() == 1) {
      if (style.cap == LineCap::kRound) disc(pts[0]);
      if (style.cap == LineCap::kSquare) out.Rect(pts[0].x - hw, pts[0].y - hw, 2 * hw, 2 * hw);
      continue;
    }
    const std::size_t n = pts.size();
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      Vec2 a = pts[i];
      Vec2 b = pts[(i + 1) % n];
      const Vec2 d = Normalized(b - a);
      if (!closed && style.cap == LineCap::kSquare) {
        if (i == 0) a = a - d * hw;
        if (i == segments - 1) b = b + d * hw;
      }
      const Vec2 nrm{-d.y * hw, d.x * hw};
      AddOriented(out, {a + nrm, b + nrm, b - nrm, a - nrm});
    }
    if (!closed && style.cap == LineCap::kRound) {
      disc(pts.front());
      disc(pts.back());
    }
    // joins
    for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      const Vec2 v = pts[i];
      const Vec2 prev = pts[(i + n - 1) % n];
      const Vec2 next = pts[(i + 1) % n];
      const Vec2 d0 = Normalized(v - prev);
      const Vec2 d1 = Normalized(next - v);
      const Vec2 n0{-d0.y, d0.x};
      const Vec2 n1{-d1.y, d1.x};
      if (style.join == LineJoin::kRound) {
        disc(v);
        continue;
      }
      const double turn = d1.x * n0.x + d1.y * n0.y;
      if (std::abs(turn) < 1e-9) continue;  // straight on
      const double s = turn > 0 ? -1.0 : 1.0;
      const Vec2 o0 = v + n0 * (s * hw);
      const Vec2 o1 = v + n1 * (s * hw);
      const Vec2 m = Normalized(n0 + n1);
      const double cos_half = m.x * n0.x + m.y * n0.y;
      if (style.join == LineJoin::kMiter && cos_half > 1e-6 && 1.0 / cos_half <= style.miter_limit) {
        AddOriented(out, {v, o0, v + m * (s * hw / cos_half), o1});
      } else {
        AddOriented(out, {v, o0, o1});
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- masks

Mask::Mask(int width, int height, float value)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      values_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), value) {}

Mask Mask::Shifted(int dx, int dy) const {
  Mask out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    const int sy = y - dy;
    if (sy < 0 || sy >= height_) continue;
    for (int x = 0; x < width_; ++x) {
      const int sx = x - dx;
      if (sx >= 0 && sx < width_) out.At(x, y) = At(sx, sy);
    }
  }
  return out;
}

Mask Mask::Blurred(double radius) const {
  const int k = static_cast<int>(std::lround((std::sqrt(4 * radius * radius + 1) - 1) / 2));
  if (k <= 0) return *this;
  Mask a = *this;
  Mask b(width_, height_);
  const float norm = 1.0f / static_cast<float>(2 * k + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        float sum = 0;
        for (int i = -k; i <= k; ++i) {
          const int sx = x + i;
          if (sx >= 0 && sx < width_) sum += a.At(sx, y);
        }
        b.At(x, y) = sum * norm;
      }
    }
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        float sum = 0;
        for (int i = -k; i <= k; ++i) {
          const int sy = y + i;
          if (sy >= 0 && sy < height_) sum += b.At(x, sy);
        }
        a.At(x, y) = sum * norm;
      }
    }
  }
  return a;
}

void Mask::Multiply(const Mask& other) {
  for (std::size_t i = 0; i < values_.size() && i < other.values_.size(); ++i) values_[i] *= other.values_[i];
}

void Mask::Invert() {
  for (float& v : values_) v = 1.0f - v;
}

// ---------------------------------------------------------------- canvas

Canvas::Canvas(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
  Clear(fill);
}

void Canvas::Clear(Color c) {
  const Premul p{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
  std::fill(pixels_.begin(), pixels_.end(), p);
}

Mask Canvas::Coverage(const Path& path, FillRule rule) const {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double ymin = 1e300, ymax = -1e300;
  for (const Path::Contour& c : path.Contours()) {
    const std::size_t n = c.points.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 a = transform_.Apply(c.points[i]);
      const Vec2 b = transform_.Apply(c.points[(i + 1) % n]);
      if (a.y == b.y) continue;
      if (a.y < b.y) {
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      } else {
        edges.push_back({b.x, b.y, a.x, a.y, -1});
      }
      ymin = std::min({ymin, a.y, b.y});
      ymax = std::max({ymax, a.y, b.y});
    }
  }
  Mask mask(width_, height_);
  if (edges.empty()) return mask;
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
  const int row0 = std::max(0, static_cast<int>(std::floor(ymin)));
  const int row1 = std::min(height_ - 1, static_cast<int>(std::ceil(ymax)));
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  std::vector<float> acc(static_cast<std::size_t>(width_) + 1);
  const float weight = 1.0f / kSubScanlines;
  auto add_span = [&](double xa, double xb) {
    xa = std::clamp(xa, 0.0, static_cast<double>(width_));
    xb = std::clamp(xb, 0.0, static_cast<double>(width_));
    if (xb <= xa) return;
    const int ia = static_cast<int>(xa);
    const int ib = static_cast<int>(xb);
    if (ia == ib) {
      acc[ia] += static_cast<float>(xb - xa) * weight;
      return;
    }
    acc[ia] += static_cast<float>(ia + 1 - xa) * weight;
    for (int i = ia + 1; i < ib; ++i) acc[i] += weight;
    if (ib < width_) acc[ib] += static_cast<float>(xb - ib) * weight;
  };
  for (int row = row0; row <= row1; ++row) {
    active.clear();
    for (const Edge& e : edges) {
      if (e.y0 >= row + 1) break;
      if (e.y1 > row) active.push_back(&e);
    }
    if (active.empty()) continue;
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int s = 0; s < kSubScanlines; ++s) {
      const double sy = row + (s + 0.5) / kSubScanlines;
      crossings.clear();
      for (const Edge* e : active) {
        if (sy < e->y0 || sy >= e->y1) continue;
        const double x = e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
        crossings.push_back({x, e->dir});
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      double start = 0;
      for (const auto& [x, dir] : crossings) {
        const bool was_inside = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
        winding += dir;
        const bool inside = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
        if (!was_inside && inside) start = x;
        if (was_inside && !inside) add_span(start, x);
      }
    }
    for (int x = 0; x < width_; ++x) mask.At(x, row) = std::min(acc[x], 1.0f);
  }
  return mask;
}

Paint Canvas::ToDevice(const Paint& paint) const {
  Paint p = paint;
  p.p0 = transform_.Apply(paint.p0);
  p.p1 = transform_.Apply(paint.p1);
  p.radius = paint.radius * transform_.UniformScale();
  return p;
}

Color Canvas::PaintAt(const Paint& p, double x, double y) const {
  if (p.kind == Paint::Kind::kSolid || p.stops.empty()) return p.stops.empty() ? p.color : p.stops.front().color;
  double t = 0;
  if (p.kind == Paint::Kind::kLinear) {
    const Vec2 d = p.p1 - p.p0;
    const double len2 = d.x * d.x + d.y * d.y;
    t = len2 > 0 ? ((x - p.p0.x) * d.x + (y - p.p0.y) * d.y) / len2 : 0;
  } else {
    t = p.radius > 0 ? std::hypot(x - p.p0.x, y - p.p0.y) / p.radius : 0;
  }
  const float ft = Clamp01(static_cast<float>(t));
  if (ft <= p.stops.front().t) return p.stops.front().color;
  for (std::size_t i = 1; i < p.stops.size(); ++i) {
    if (ft <= p.stops[i].t) {
      const GradientStop& s0 = p.stops[i - 1];
      const GradientStop& s1 = p.stops[i];
      const float span = s1.t - s0.t;
      const float u = span > 0 ? (ft - s0.t) / span : 1.0f;
      // interpolate premultiplied so that fades to transparent keep their hue
      const Color a = s0.color;
      const Color b = s1.color;
      const float alpha = a.a + (b.a - a.a) * u;
      if (alpha <= 0) return {0, 0, 0, 0};
      auto channel = [&](float ca, float cb) { return (ca * a.a + (cb * b.a - ca * a.a) * u) / alpha; };
      return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), alpha};
    }
  }
  return p.stops.back().color;
}

void Canvas::FillMask(const Mask& mask, const Paint& paint, float opacity) {
  const Paint device = ToDevice(paint);
  for (int y = 0; y < height_ && y < mask.Height(); ++y) {
    for (int x = 0; x < width_ && x < mask.Width(); ++x) {
      float cov = mask.At(x, y) * opacity;
      if (clip_) cov *= clip_->At(x, y);
      if (cov <= 0) continue;
      const Color c = PaintAt(device, x + 0.5, y + 0.5);
      const float a = c.a * cov;
      Premul& d = pixels_[Index(x, y)];
      d.r = c.r * a + d.r * (1 - a);
      d.g = c.g * a + d.g * (1 - a);
      d.b = c.b * a + d.b * (1 - a);
      d.a = a + d.a * (1 - a);
    }
  }
}

void Canvas::Fill(const Path& path, const Paint& paint, FillRule rule, float opacity) {
  FillMask(Coverage(path, rule), paint, opacity);
}

void Canvas::StrokePath(const Path& path, const Paint& paint, const StrokeStyle& style, float opacity) {
  Fill(Stroke(path, style), paint, FillRule::kNonZero, opacity);
}

void Canvas::DropShadow(const Path& path, double dx, double dy, double blur, Color color) {
  Mask m = Coverage(path).Shifted(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
  const Affine saved = transform_;
  transform_ = {};
  FillMask(m.Blurred(blur), color);
  transform_ = saved;
}

void Canvas::Draw(const Canvas& src, int x0, int y0, float opacity) {
  for (int y = 0; y < src.height_; ++y) {
    const int dy = y + y0;
    if (dy < 0 || dy >= height_) continue;
    for (int x = 0; x < src.width_; ++x) {
      const int dx = x + x0;
      if (dx < 0 || dx >= width_) continue;
      const Premul s = src.pixels_[src.Index(x, y)];
      Premul& d = pixels_[Index(dx, dy)];
      const float a = s.a * opacity;
      d.r = s.r * opacity + d.r * (1 - a);
      d.g = s.g * opacity + d.g * (1 - a);
      d.b = s.b * opacity + d.b * (1 - a);
      d.a = a + d.a * (1 - a);
    }
  }
}

void Canvas::Blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y) {
    const int ty = dy + y;
    const int fy = sy + y;
    if (ty < 0 || ty >= height_ || fy < 0 || fy >= src.height_) continue;
    for (int x = 0; x < w; ++x) {
      const int tx = dx + x;
      const int fx = sx + x;
      if (tx < 0 || tx >= width_ || fx < 0 || fx >= src.width_) continue;
      pixels_[Index(tx, ty)] = src.pixels_[src.Index(fx, fy)];
    }
  }
}

Canvas Canvas::Resized(int w, int h) const {
  Canvas out(w, h);
  const double sx = static_cast<double>(width_) / w;
  const double sy = static_cast<double>(height_) / h;
  for (int y = 0; y < h; ++y) {
    const double fy0 = y * sy, fy1 = (y + 1) * sy;
    for (int x = 0; x < w; ++x) {
      const double fx0 = x * sx, fx1 = (x + 1) * sx;
      Premul acc{0, 0, 0, 0};
      double total = 0;
      for (int iy = static_cast<int>(fy0); iy < std::min(height_, static_cast<int>(std::ceil(fy1))); ++iy) {
        const double wy = std::min<double>(iy + 1, fy1) - std::max<double>(iy, fy0);
        if (wy <= 0) continue;
        for (int ix = static_cast<int>(fx0); ix < std::min(width_, static_cast<int>(std::ceil(fx1))); ++ix) {
          const double wx = std::min<double>(ix + 1, fx1) - std::max<double>(ix, fx0);
          if (wx <= 0) continue;
          const float wgt = static_cast<float>(wx * wy);
          const Premul p = pixels_[Index(ix, iy)];
          acc.r += p.r * wgt;
          acc.g += p.g * wgt;
          acc.b += p.b * wgt;
          acc.a += p.a * wgt;
          total += wx * wy;
        }
      }
      if (total > 0) {
        const float inv = static_cast<float>(1.0 / total);
        out.pixels_[out.Index(x, y)] = {acc.r * inv, acc.g * inv, acc.b * inv, acc.a * inv};
      }
    }
  }
  return out;
}

Canvas Canvas::Cropped(int x, int y, int w, int h) const {
  Canvas out(w, h);
  out.Blit(*this, x, y, w, h, 0, 0);
  return out;
}

Color Canvas::Get(int x, int y) const {
  const Premul p = pixels_[Index(x, y)];
  if (p.a <= 0) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

void Canvas::Set(int x, int y, Color c) { pixels_[Index(x, y)] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

Pixel8 Canvas::Get8(int x, int y) const {
  const Color c = Get(x, y);
  return {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
}

void Canvas::Set8(int x, int y, Pixel8 p) {
  Set(x, y, {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f});
}

}  // namespace bookloom::art
