// The sixteen toolbar glyphs: flat shapes with a soft top-lit gradient and a
// one-pixel darker outline, on a 24 x 24 grid.
#include <cmath>
#include <numbers>

#include "common.h"
#include "font.h"

namespace bookloom::art {

namespace {

const Color kBlue = Rgb(0x3A86DB);
const Color kBlueLine = Rgb(0x1C4D8F);
const Color kGreen = Rgb(0x46AC46);
const Color kGreenLine = Rgb(0x23692A);
const Color kRed = Rgb(0xE2493C);
const Color kRedLine = Rgb(0x8C2119);
const Color kGold = Rgb(0xF2B234);
const Color kGoldLine = Rgb(0x93630B);
const Color kInk = Rgb(0x2C3A4C);
const Color kSteel = Rgb(0xA9B2BC);
const Color kSteelLine = Rgb(0x4E5862);
const Color kPaperLine = Rgb(0x6E7C8C);

Paint Paper(double top, double bottom) { return Paint::Vertical(top, bottom, Rgb(0xFFFFFF), Rgb(0xE4E9EF)); }

// A soft white sheen over the upper part of shape.
void Sheen(Canvas& canvas, const Path& shape, double top, double bottom, float alpha = 0.45f) {
  Mask m = canvas.Coverage(shape);
  Path band;
  band.Rect(-100, top, 300, bottom - top);
  m.Multiply(canvas.Coverage(band));
  canvas.FillMask(m, Paint::Vertical(top, bottom, Rgb(0xFFFFFF, alpha), Rgb(0xFFFFFF, 0.0f)));
}

// The back arrow; the other arrows are this shape turned.
Path ArrowShape() { return Poly({{2, 12}, {11, 3}, {11, 8}, {21, 8}, {21, 16}, {11, 16}, {11, 21}}); }

void DrawArrow(Canvas& canvas, const Affine& turn, Color base, Color line) {
  const Path shape = ArrowShape().Transformed(turn);
  Outlined(canvas, {shape}, Shaded(base, 3, 21), line);
  Sheen(canvas, shape, 3, 12.5);
}

void DrawStop(Canvas& canvas) {
  Path octagon;
  std::vector<Vec2> pts;
  const double r = 9.0 / std::cos(std::numbers::pi / 8);
  for (int i = 0; i < 8; ++i) {
    const double a = std::numbers::pi / 8 + i * std::numbers::pi / 4;
    pts.push_back({12 + r * std::cos(a), 12 + r * std::sin(a)});
  }
  octagon.Polygon(pts);
  Outlined(canvas, {octagon}, Shaded(kRed, 3, 21, 0.25f, 0.15f), kRedLine);
  Sheen(canvas, octagon, 3, 12, 0.35f);
  canvas.Fill(Line({{8.5, 8.5}, {15.5, 15.5}}, 2.6), Rgb(0xFFFFFF));
  canvas.Fill(Line({{15.5, 8.5}, {8.5, 15.5}}, 2.6), Rgb(0xFFFFFF));
}

void DrawRefresh(Canvas& canvas) {
  const double cx = 11.5, cy = 12.5, r = 7.0;
  Path arc;
  arc.Arc(cx, cy, r, r, 75, 375);
  StrokeStyle style;
  style.width = 3.2;
  style.cap = LineCap::kButt;
  const Path band = Stroke(arc, style);
  const double a = 15 * std::numbers::pi / 180;
  const Vec2 end{cx + r * std::cos(a), cy - r * std::sin(a)};
  const Vec2 tangent{-std::sin(a), -std::cos(a)};
  const Vec2 normal{tangent.y, -tangent.x};
  const Vec2 tip = end + tangent * 4.6;
  const Vec2 left = end + normal * 4.4 - tangent * 0.6;
  const Vec2 right = end - normal * 4.4 - tangent * 0.6;
  const Path head = Poly({left, tip, right});
  Outlined(canvas, {band, head}, Shaded(kGreen, 4, 21), kGreenLine);
  Sheen(canvas, band, 4, 10, 0.3f);
}

void DrawHome(Canvas& canvas) {
  const Path chimney = Poly({{15, 3}, {18, 3}, {18, 9}, {15, 9}});
  Outlined(canvas, {chimney}, Shaded(kRed, 3, 9), kRedLine);
  const Path body = Poly({{5, 11}, {19, 11}, {19, 21}, {5, 21}});
  Outlined(canvas, {body}, Paint::Vertical(11, 21, Rgb(0xFFF6E2), Rgb(0xE8D3A8)), Rgb(0x8A6A3A));
  const Path door = Poly({{10, 14}, {14, 14}, {14, 21}, {10, 21}});
  Outlined(canvas, {door}, Shaded(kBlue, 14, 21), kBlueLine);
  const Path roof = Poly({{1, 12.5}, {12, 2}, {23, 12.5}, {20.5, 13.5}, {12, 5.5}, {3.5, 13.5}});
  Outlined(canvas, {roof}, Shaded(kRed, 2, 13.5), kRedLine);
}

void DrawFont(Canvas& canvas) {
  TextStyle big;
  big.cap_height = 16;
  big.weight = 0.19;
  canvas.Fill(TextOutline("A", 0.8, 20.5, big), Paint::Vertical(4, 21, Rgb(0x3D4D63), Rgb(0x1E2835)));
  const Path up = Poly({{20, 3}, {23.5, 8}, {16.5, 8}});
  const Path down = Poly({{16.5, 15}, {23.5, 15}, {20, 20}});
  Outlined(canvas, {up}, Shaded(kBlue, 3, 8), kBlueLine);
  Outlined(canvas, {down}, Shaded(kBlue, 15, 20), kBlueLine);
  canvas.Fill(Poly({{19.5, 9}, {20.5, 9}, {20.5, 14}, {19.5, 14}}), Rgb(0x8FA3BA));
}

void DrawContents(Canvas& canvas) {
  Path pane;
  pane.RoundRect(3, 2, 18, 20, 1.5);
  Outlined(canvas, {pane}, Paper(2, 22), kPaperLine);
  const Color connector = Rgb(0x9AA7B6);
  canvas.Fill(Poly({{7, 8}, {8, 8}, {8, 18}, {7, 18}}), connector);
  canvas.Fill(Poly({{8, 12}, {10, 12}, {10, 13}, {8, 13}}), connector);
  canvas.Fill(Poly({{8, 17}, {10, 17}, {10, 18}, {8, 18}}), connector);
  auto node = [&](double x, double y, double side, Color base, Color line) {
    Outlined(canvas, {Poly({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}})},
             Shaded(base, y, y + side), line);
  };
  node(5.5, 4, 4, kBlue, kBlueLine);
  node(11, 11, 3, kGold, kGoldLine);
  node(11, 16, 3, kGold, kGoldLine);
  const Color text = Rgb(0x55677C);
  canvas.Fill(Poly({{12, 5}, {19, 5}, {19, 6.5}, {12, 6.5}}), text);
  canvas.Fill(Poly({{16, 11.8}, {19, 11.8}, {19, 13.2}, {16, 13.2}}), text);
  canvas.Fill(Poly({{16, 16.8}, {19, 16.8}, {19, 18.2}, {16, 18.2}}), text);
}

void DrawSearch(Canvas& canvas) {
  const Path handle = Line({{15, 15}, {20.5, 20.5}}, 3.8);
  Outlined(canvas, {handle}, Paint::Linear({15, 15}, {21, 21}, {{0, Rgb(0x6B4A2E)}, {1, Rgb(0x3E2A18)}}),
           Rgb(0x24180C));
  Path ring;
  ring.Circle(10, 10, 7.5);
  Outlined(canvas, {ring}, Shaded(kSteel, 2.5, 17.5, 0.45f, 0.2f), kSteelLine);
  Path glass;
  glass.Circle(10, 10, 5.6);
  canvas.Fill(glass, Paint::Radial({8, 8}, 7.5, {{0, Rgb(0xEAF6FF)}, {0.6f, Rgb(0xA9D3F5)}, {1, Rgb(0x6FA8DA)}}));
  Path glint;
  glint.Arc(10, 10, 3.8, 3.8, 100, 160);
  StrokeStyle glint_style;
  glint_style.width = 1.4;
  canvas.StrokePath(glint, Rgb(0xFFFFFF, 0.9f), glint_style);
}

void DrawBookmark(Canvas& canvas) {
  const Path pages = Poly({{7, 4}, {20, 4}, {20, 22}, {7, 22}});
  Outlined(canvas, {pages}, Paper(4, 22), kPaperLine);
  canvas.Fill(Poly({{18, 5}, {19, 5}, {19, 21}, {18, 21}}), Rgb(0xC9D2DC));
  Path cover;
  cover.RoundRect(4, 2, 14, 18, 1);
  Outlined(canvas, {cover}, Shaded(kBlue, 2, 20), kBlueLine);
  canvas.Fill(Poly({{5, 3}, {6.5, 3}, {6.5, 19}, {5, 19}}), Rgb(0x1C4D8F, 0.35f));
  const Path ribbon = Poly({{11, 1}, {15, 1}, {15, 14}, {13, 11.8}, {11, 14}});
  Outlined(canvas, {ribbon}, Shaded(kRed, 0, 14, 0.2f, 0.1f), kRedLine);
}

void DrawFullscreen(Canvas& canvas) {
  const Path screen = Poly({{7, 7}, {17, 7}, {17, 17}, {7, 17}});
  Outlined(canvas, {screen}, Paint::Vertical(7, 17, Rgb(0xD9ECFF), Rgb(0x9CC6EE)), kBlueLine);
  for (int corner = 0; corner < 4; ++corner) {
    const bool right = corner == 1 || corner == 2;
    const bool bottom = corner >= 2;
    const Affine flip{right ? -1.0 : 1.0, 0, 0, bottom ? -1.0 : 1.0, right ? 24.0 : 0.0, bottom ? 24.0 : 0.0};
    const Path head = Poly({{2, 2}, {9, 2}, {2, 9}}).Transformed(flip);
    const Path shaft = Line({{4.5, 4.5}, {8, 8}}, 2.4, LineCap::kButt).Transformed(flip);
    Outlined(canvas, {head, shaft}, Shaded(kBlue, bottom ? 15 : 1.5, bottom ? 22.5 : 9), kBlueLine);
  }
}

void DrawScroll(Canvas& canvas) {
  Path body;
  body.RoundRect(3, 2, 11, 20, 5.5);
  Outlined(canvas, {body}, Paint::Linear({3, 2}, {14, 22}, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0xC9D1DA)}}),
           kSteelLine);
  canvas.Fill(Poly({{8, 3}, {9, 3}, {9, 9}, {8, 9}}), Rgb(0x8893A0));
  Path wheel;
  wheel.RoundRect(7, 5, 3, 6, 1.5);
  Outlined(canvas, {wheel}, Shaded(kBlue, 5, 11), kBlueLine, 0.8);
  const Path up = Poly({{19.5, 2}, {23.5, 7.5}, {15.5, 7.5}});
  const Path down = Poly({{15.5, 16.5}, {23.5, 16.5}, {19.5, 22}});
  Outlined(canvas, {up}, Shaded(kGreen, 2, 7.5), kGreenLine);
  Outlined(canvas, {down}, Shaded(kGreen, 16.5, 22), kGreenLine);
  canvas.Fill(Poly({{19, 9}, {20, 9}, {20, 15}, {19, 15}}), Rgb(0x7FA97F));
}

void DrawPrint(Canvas& canvas) {
  const Path sheet_in = Poly({{6, 2}, {18, 2}, {18, 10}, {6, 10}});
  Outlined(canvas, {sheet_in}, Paper(2, 10), kPaperLine);
  Path body;
  body.RoundRect(2, 9, 20, 9, 1.5);
  Outlined(canvas, {body}, Shaded(kSteel, 9, 18, 0.4f, 0.15f), kSteelLine);
  canvas.Fill(Poly({{5, 14}, {19, 14}, {19, 15}, {5, 15}}), Rgb(0x3C444D));
  Path led;
  led.Circle(18.5, 11.5, 1.1);
  canvas.Fill(led, Rgb(0x4CD24C));
  const Path sheet_out = Poly({{6, 15}, {18, 15}, {18, 22}, {6, 22}});
  Outlined(canvas, {sheet_out}, Paper(15, 22), kPaperLine);
  const Color text = Rgb(0x8E9BAA);
  canvas.Fill(Poly({{8, 17}, {16, 17}, {16, 18}, {8, 18}}), text);
  canvas.Fill(Poly({{8, 19.5}, {14, 19.5}, {14, 20.5}, {8, 20.5}}), text);
}

void DrawAbout(Canvas& canvas) {
  Path disc;
  disc.Circle(12, 12, 9.5);
  Outlined(canvas, {disc},
           Paint::Radial({9, 7}, 14, {{0, Rgb(0x8BC0F5)}, {0.5f, Rgb(0x3F8AE0)}, {1, Rgb(0x1D5FB8)}}), kBlueLine);
  Path dot;
  dot.Circle(12, 7.2, 1.7);
  canvas.Fill(dot, Rgb(0xFFFFFF));
  Path stem;
  stem.RoundRect(10.5, 10, 3, 8.5, 0.9);
  canvas.Fill(stem, Rgb(0xFFFFFF));
}

void DrawExit(Canvas& canvas) {
  const Path frame = Poly({{3, 2}, {14, 2}, {14, 22}, {3, 22}});
  Outlined(canvas, {frame}, Paint::Vertical(2, 22, Rgb(0xB07A48), Rgb(0x7D5129)), Rgb(0x4A2E14));
  const Color panel = Rgb(0x6C4522, 0.55f);
  canvas.Fill(Poly({{5, 4}, {12, 4}, {12, 11}, {5, 11}}), panel);
  canvas.Fill(Poly({{5, 13}, {12, 13}, {12, 20}, {5, 20}}), panel);
  canvas.Fill(Poly({{6, 5}, {11, 5}, {11, 10}, {6, 10}}), Rgb(0xC18D58, 0.6f));
  canvas.Fill(Poly({{6, 14}, {11, 14}, {11, 19}, {6, 19}}), Rgb(0xC18D58, 0.6f));
  Path knob;
  knob.Circle(11.6, 12, 1.1);
  canvas.Fill(knob, Rgb(0xF4CF58));
  const Path arrow = Poly({{10, 9.5}, {16, 9.5}, {16, 5.5}, {22.5, 12}, {16, 18.5}, {16, 14.5}, {10, 14.5}});
  Outlined(canvas, {arrow}, Shaded(kGreen, 5.5, 18.5), kGreenLine);
  Sheen(canvas, arrow, 5.5, 12, 0.35f);
}

}  // namespace

Color ToolbarGlyphBackground() { return Rgb(0xF0F0F0); }

void DrawToolbarGlyph(Canvas& canvas, int index) {
  const Affine identity;
  switch (index) {
    case 0: DrawArrow(canvas, identity, kBlue, kBlueLine); break;
    case 1: DrawArrow(canvas, Affine{-1, 0, 0, 1, 24, 0}, kBlue, kBlueLine); break;
    case 2: DrawArrow(canvas, Affine{0, 1, -1, 0, 24, 0}, kGreen, kGreenLine); break;
    case 3: DrawArrow(canvas, Affine{0, -1, 1, 0, 0, 24}, kGreen, kGreenLine); break;
    case 4: DrawStop(canvas); break;
    case 5: DrawRefresh(canvas); break;
    case 6: DrawHome(canvas); break;
    case 7: DrawFont(canvas); break;
    case 8: DrawContents(canvas); break;
    case 9: DrawSearch(canvas); break;
    case 10: DrawBookmark(canvas); break;
    case 11: DrawFullscreen(canvas); break;
    case 12: DrawScroll(canvas); break;
    case 13: DrawPrint(canvas); break;
    case 14: DrawAbout(canvas); break;
    case 15: DrawExit(canvas); break;
    default: break;
  }
}

}  // namespace bookloom::art
