// The product mark and the pictures built on it: logo, toolbar background,
// icon, splash and about picture.
#include <array>
#include <cmath>

#include "common.h"
#include "font.h"

namespace bookloom::art {

namespace {

const Color kNavy = Rgb(0x1E3A60);
const Color kNavyDeep = Rgb(0x10223A);
const Color kTeal = Rgb(0x1FA6A0);
const Color kTealLight = Rgb(0x62D3C9);
const Color kCoral = Rgb(0xF06A4E);
const Color kGold = Rgb(0xF3B634);
const std::array<Color, 4> kThreads{kTeal, kCoral, kGold, Rgb(0x3E7FD8)};

// The left page of the open book; the right page is its mirror image.
Path LeftPage() {
  Path p;
  p.MoveTo(50, 16).CubicTo(40, 8, 20, 6, 6, 10).LineTo(6, 64).CubicTo(20, 60, 40, 62, 50, 70).Close();
  return p;
}

const Affine kMirror{-1, 0, 0, 1, 100, 0};

// The page edge offset towards the outside and downwards, for the cover and
// the stacked pages under the top page.
Affine Spread(double widen, double drop) { return Affine{widen, 0, 0, 1, 50 * (1 - widen), drop}; }

// A weft thread across the left page, following its curvature, at row i.
Path Weft(int row) {
  const double dy = 13 + row * 11.0;
  Path p;
  p.MoveTo(49, 16 + dy).CubicTo(40, 8.5 + dy, 21, 6.5 + dy, 10, 10 + dy * 0.96);
  return p;
}

// y of the weft curve of row at x (the curve is close to a function of x).
double WeftY(int row, double x) {
  const Path w = Weft(row);
  const auto& pts = w.Contours().front().points;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    if ((pts[i - 1].x - x) * (pts[i].x - x) <= 0) {
      const double t = (x - pts[i - 1].x) / (pts[i].x - pts[i - 1].x);
      return pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t;
    }
  }
  return pts.back().y;
}

void SmallPage(Canvas& canvas, const Affine& side) {
  const Path cover = LeftPage().Transformed(side * Spread(1.12, 7));
  const Path page = LeftPage().Transformed(side);
  StrokeStyle edge;
  edge.width = 7;
  edge.join = LineJoin::kRound;
  canvas.Fill(cover, Paint::Vertical(8, 78, Lighten(kNavy, 0.1f), kNavyDeep));
  canvas.Fill(Stroke(page, edge), kNavyDeep);
  const Vec2 outer = side.Apply({6, 40});
  const Vec2 spine = side.Apply({50, 40});
  canvas.Fill(page, Paint::Linear(outer, spine, {{0, Rgb(0xFFFFFF)}, {0.75f, Rgb(0xF3F6F9)}, {1, Rgb(0xC9D3DE)}}));
  StrokeStyle thread;
  thread.width = 7.5;
  thread.cap = LineCap::kButt;
  for (int row = 0; row < 3; ++row) {
    Path weft;
    const double dy = 14 + row * 15.0;
    weft.MoveTo(47, 16 + dy).CubicTo(40, 9.5 + dy, 22, 7.5 + dy, 12, 10.5 + dy * 0.96);
    canvas.StrokePath(weft.Transformed(side), kThreads[static_cast<std::size_t>(row)], thread);
  }
}

void Page(Canvas& canvas, const Affine& side) {
  const Path cover = LeftPage().Transformed(side * Spread(1.1, 6));
  canvas.Fill(cover, Paint::Vertical(8, 78, Lighten(kNavy, 0.15f), kNavyDeep));
  for (int layer = 2; layer >= 1; --layer) {
    const Path stack = LeftPage().Transformed(side * Spread(1 + 0.025 * layer, 2.2 * layer));
    canvas.Fill(stack, Rgb(layer == 2 ? 0xC9D3DE : 0xE3E9F0));
  }
  const Path page = LeftPage().Transformed(side);
  const Vec2 outer = side.Apply({6, 40});
  const Vec2 spine = side.Apply({50, 40});
  canvas.Fill(page, Paint::Linear(outer, spine, {{0, Rgb(0xFFFFFF)}, {0.7f, Rgb(0xF6F8FA)}, {1, Rgb(0xD5DDE6)}}));

  // warp: thin vertical lines; weft: coloured threads that pass over and
  // under them in turn
  const std::array<double, 5> warp_x{14, 21.5, 29, 36.5, 44};
  StrokeStyle warp;
  warp.width = 1.6;
  warp.cap = LineCap::kButt;
  for (double x : warp_x) {
    Path w;
    w.MoveTo(x, WeftY(0, x) - 6).LineTo(x, WeftY(3, x) + 6);
    canvas.StrokePath(w.Transformed(side), Rgb(0xB9C6D3), warp);
  }
  StrokeStyle thread;
  thread.width = 4.2;
  thread.cap = LineCap::kRound;
  for (int row = 0; row < 4; ++row) {
    canvas.StrokePath(Weft(row).Transformed(side), kThreads[static_cast<std::size_t>(row)], thread);
    // the warp crosses over the thread at every other crossing
    for (std::size_t i = 0; i < warp_x.size(); ++i) {
      if ((i + static_cast<std::size_t>(row)) % 2 != 0) continue;
      const double x = warp_x[i];
      const double y = WeftY(row, x);
      Path over;
      over.MoveTo(x, y - 2.9).LineTo(x, y + 2.9);
      StrokeStyle strand;
      strand.width = 2.6;
      strand.cap = LineCap::kButt;
      canvas.StrokePath(over.Transformed(side), Rgb(0x9AA9B9), strand);
      strand.width = 1.6;
      canvas.StrokePath(over.Transformed(side), Rgb(0xE4EAF0), strand);
    }
  }
  // a soft shade along the spine
  Mask shade = canvas.Coverage(page);
  canvas.FillMask(shade, Paint::Linear(spine, side.Apply({40, 40}), {{0, Rgb(0x1E3A60, 0.22f)},
                                                                      {1, Rgb(0x1E3A60, 0.0f)}}));
}

void Text(Canvas& canvas, std::string_view text, double x, double y, double cap, double weight, const Paint& paint,
          double tracking = 0) {
  TextStyle style;
  style.cap_height = cap;
  style.weight = weight;
  style.tracking = tracking;
  canvas.Fill(TextOutline(text, x, y, style), paint);
}

double Width(std::string_view text, double cap, double weight, double tracking = 0) {
  TextStyle style;
  style.cap_height = cap;
  style.weight = weight;
  style.tracking = tracking;
  return TextWidth(text, style);
}

double Advance(std::string_view text, double cap, double weight, double tracking = 0) {
  TextStyle style;
  style.cap_height = cap;
  style.weight = weight;
  style.tracking = tracking;
  return TextAdvance(text, style);
}

// Threads flowing across a picture: smooth curves in the mark's colours.
void FlowingThreads(Canvas& canvas, double y0, double amplitude, float alpha) {
  for (int i = 0; i < 3; ++i) {
    Path p;
    const double y = y0 + i * 7;
    p.MoveTo(-10, y + 20).CubicTo(110, y - amplitude, 250, y + amplitude + i * 6, 420, y - 14 + i * 4);
    StrokeStyle s;
    s.width = 2.2 - i * 0.4;
    canvas.StrokePath(p, WithAlpha(kThreads[static_cast<std::size_t>(i)], alpha), s);
  }
}

// A faint woven texture of crossing lines.
void WovenTexture(Canvas& canvas, Color c, float alpha, double pitch) {
  for (double y = pitch / 2; y < canvas.Height(); y += pitch) {
    canvas.Fill(Poly({{0, y}, {static_cast<double>(canvas.Width()), y},
                      {static_cast<double>(canvas.Width()), y + 1}, {0, y + 1}}),
                WithAlpha(c, alpha));
  }
  for (double x = pitch / 2; x < canvas.Width(); x += pitch) {
    canvas.Fill(Poly({{x, 0}, {x + 1, 0}, {x + 1, static_cast<double>(canvas.Height())},
                      {x, static_cast<double>(canvas.Height())}}),
                WithAlpha(c, alpha * 0.7f));
  }
}

void DrawMarkAt(Canvas& canvas, double x, double y, double scale, MarkDetail detail = MarkDetail::kFull) {
  const Affine saved = canvas.Transform();
  canvas.SetTransform(saved * Affine::Translate(x, y) * Affine::Scale(scale));
  DrawBookMark(canvas, detail);
  canvas.SetTransform(saved);
}

void Pill(Canvas& canvas, double x, double y, double w, double h, const Paint& paint) {
  Path p;
  p.RoundRect(x, y, w, h, h / 2);
  canvas.Fill(p, paint);
}

}  // namespace

void DrawBookMark(Canvas& canvas, MarkDetail detail) {
  if (detail == MarkDetail::kSmall) {
    SmallPage(canvas, Affine{});
    SmallPage(canvas, kMirror);
    Path spine;
    spine.MoveTo(50, 14).LineTo(50, 72);
    StrokeStyle s;
    s.width = 4;
    canvas.StrokePath(spine, kNavyDeep, s);
    return;
  }
  Page(canvas, Affine{});
  Page(canvas, kMirror);
  // the spine
  Path spine;
  spine.MoveTo(50, 15).LineTo(50, 71);
  StrokeStyle s;
  s.width = 1.6;
  canvas.StrokePath(spine, Rgb(0x8A9AAD), s);
}

Canvas MakeLogo() {
  Canvas c(100, 30, Rgb(0xFFFFFF));
  c.Fill(Poly({{0, 0}, {100, 0}, {100, 30}, {0, 30}}), Paint::Vertical(0, 30, Rgb(0xFBFCFD), Rgb(0xE9EDF2)));
  DrawMarkAt(c, 0.5, 4, 0.29, MarkDetail::kSmall);
  const double cap = 8.6, weight = 0.17, tracking = -0.08;
  const double x = 31.5, base = 19;
  Text(c, "Book", x, base, cap, weight, Paint::Vertical(base - cap, base, Lighten(kNavy, 0.1f), kNavy), tracking);
  Text(c, "loom", x + Advance("Book", cap, weight, tracking), base, cap, weight,
       Paint::Vertical(base - cap, base, Lighten(kTeal, 0.1f), Darken(kTeal, 0.15f)), tracking);
  // a thin thread under the word
  Path thread;
  const double end = x + Advance("Book", cap, weight, tracking) + Width("loom", cap, weight, tracking);
  thread.MoveTo(x + 0.5, base + 4.5).CubicTo(x + 20, base + 2.8, end - 25, base + 6.2, end - 0.5, base + 3.8);
  StrokeStyle s;
  s.width = 1.1;
  c.StrokePath(thread, WithAlpha(kCoral, 0.9f), s);
  return c;
}

Canvas MakeToolbarBackground() {
  Canvas c(400, 48);
  c.Fill(Poly({{0, 0}, {400, 0}, {400, 48}, {0, 48}}),
         Paint::Linear({0, 0}, {0, 48}, {{0, Rgb(0xFCFDFE)}, {0.45f, Rgb(0xF1F4F8)}, {1, Rgb(0xDDE3EA)}}));
  c.Fill(Poly({{0, 0}, {400, 0}, {400, 1}, {0, 1}}), Rgb(0xFFFFFF));
  c.Fill(Poly({{0, 47}, {400, 47}, {400, 48}, {0, 48}}), Rgb(0xBFC8D3));
  return c;
}

Canvas MakeIconArt() { return MakeAppIcon(32); }

Canvas MakeAppIcon(int size) {
  Canvas c(size, size);
  const double unit = size / 32.0;
  DrawMarkAt(c, -1.5 * unit, 3 * unit, 0.35 * unit, size <= 32 ? MarkDetail::kSmall : MarkDetail::kFull);
  return c;
}

Canvas MakeSplash() {
  Canvas c(400, 245);
  c.Fill(Poly({{0, 0}, {400, 0}, {400, 245}, {0, 245}}),
         Paint::Linear({0, 0}, {400, 245}, {{0, Rgb(0x0F2139)}, {0.55f, Rgb(0x173556)}, {1, Rgb(0x1D5570)}}));
  WovenTexture(c, Rgb(0xFFFFFF), 0.035f, 6);
  c.Fill(Poly({{0, 0}, {400, 0}, {400, 245}, {0, 245}}),
         Paint::Radial({95, 108}, 150, {{0, Rgb(0x3A90B8, 0.45f)}, {1, Rgb(0x3A90B8, 0.0f)}}));
  FlowingThreads(c, 176, 40, 0.55f);

  // the mark with a soft shadow
  Path shadow = LeftPage().Transformed(Spread(1.1, 6));
  shadow.Append(LeftPage().Transformed(kMirror * Spread(1.1, 6)));
  const Affine mark = Affine::Translate(30, 54) * Affine::Scale(1.25);
  c.DropShadow(shadow.Transformed(mark), 0, 6, 6, Rgb(0x050C18, 0.55f));
  DrawMarkAt(c, 30, 54, 1.25);

  const double x = 178;
  Text(c, "Bookloom", x, 112, 25, 0.13, Paint::Vertical(87, 112, Rgb(0xFFFFFF), Rgb(0xD9E6F2)));
  Text(c, "Studio", x, 152, 25, 0.13, Paint::Vertical(127, 152, kTealLight, Rgb(0x3FB7AD)));
  const double pill_x = x + Width("Studio", 25, 0.13) + 12;
  Pill(c, pill_x, 130, 46, 22, Paint::Vertical(130, 152, Rgb(0xFFD46A), Rgb(0xF0A626)));
  const double num_w = Width("1.5", 12, 0.17);
  Text(c, "1.5", pill_x + (46 - num_w) / 2, 147, 12, 0.17, kNavyDeep);

  c.Fill(Poly({{30, 205}, {370, 205}, {370, 206}, {30, 206}}), Rgb(0xFFFFFF, 0.18f));
  Text(c, "HTML pages woven into one eBook", 30, 224, 7.5, 0.15, Rgb(0xB4CADB));
  const double w = Width("Lumora77", 7.5, 0.15);
  Text(c, "Lumora77", 370 - w, 224, 7.5, 0.15, Rgb(0x7F9DB5));
  return c;
}

Canvas MakeAbout() {
  Canvas c(400, 245);
  c.Fill(Poly({{0, 0}, {400, 0}, {400, 245}, {0, 245}}),
         Paint::Linear({0, 0}, {0, 245}, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0xE8EEF4)}}));
  WovenTexture(c, kNavy, 0.018f, 6);
  // a navy band at the foot with the threads running through it
  c.Fill(Poly({{0, 190}, {400, 190}, {400, 245}, {0, 245}}),
         Paint::Vertical(190, 245, Rgb(0x1B3557), Rgb(0x10223A)));
  FlowingThreads(c, 186, 22, 0.9f);

  Path shadow = LeftPage().Transformed(Spread(1.1, 6));
  shadow.Append(LeftPage().Transformed(kMirror * Spread(1.1, 6)));
  const Affine mark = Affine::Translate(150, 18) * Affine::Scale(1.0);
  c.DropShadow(shadow.Transformed(mark), 0, 4, 5, Rgb(0x10223A, 0.3f));
  DrawMarkAt(c, 150, 18, 1.0);

  const double cap = 19, weight = 0.14;
  const double total = Advance("Bookloom ", cap, weight) + Width("Studio", cap, weight);
  const double x = (400 - total) / 2;
  Text(c, "Bookloom", x, 128, cap, weight, kNavy);
  Text(c, "Studio", x + Advance("Bookloom ", cap, weight), 128, cap, weight, Darken(kTeal, 0.1f));
  const double vw = Width("Version 1.5", 9, 0.15);
  Text(c, "Version 1.5", (400 - vw) / 2, 150, 9, 0.15, Rgb(0x5B6E84));
  const double tw = Width("A folder of pages, one eBook", 7, 0.15);
  Text(c, "A folder of pages, one eBook", (400 - tw) / 2, 172, 7, 0.15, Rgb(0x7C8CA0));
  const double mw = Width("Lumora77", 7, 0.15);
  Text(c, "Lumora77", (400 - mw) / 2, 231, 7, 0.15, Rgb(0x8FA9C0));
  return c;
}

}  // namespace bookloom::art
