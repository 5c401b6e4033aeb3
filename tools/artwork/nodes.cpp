// The eight contents node images on a 16 x 16 grid: two books closed and
// open, three kinds of page and a star.
#include <cmath>
#include <numbers>

#include "common.h"

namespace bookloom::art {

namespace {

struct BookColours {
  Color cover;
  Color line;
};

const BookColours kBlueBook{Rgb(0x3477CC), Rgb(0x1A3F75)};
const BookColours kRedBook{Rgb(0xC9473A), Rgb(0x6E1F17)};
const Color kPaperLine = Rgb(0x6F7D8D);
const Color kTextGrey = Rgb(0x9AA6B4);

void ClosedBook(Canvas& canvas, const BookColours& book) {
  // page block seen below and right of the cover
  const Path pages = Poly({{4, 3}, {14, 3}, {14, 15}, {4, 15}});
  Outlined(canvas, {pages}, Paint::Vertical(3, 15, Rgb(0xFFFFFF), Rgb(0xE2E7ED)), kPaperLine);
  canvas.Fill(Poly({{12.5, 4}, {13, 4}, {13, 14}, {12.5, 14}}), Rgb(0xC3CCD6));
  Path cover;
  cover.RoundRect(2, 1, 11, 13, 0.8);
  Outlined(canvas, {cover}, Shaded(book.cover, 1, 14, 0.3f, 0.12f), book.line);
  // spine band and a title label
  canvas.Fill(Poly({{3, 2}, {4.5, 2}, {4.5, 13}, {3, 13}}), WithAlpha(Darken(book.cover, 0.35f), 0.6f));
  canvas.Fill(Poly({{6, 4}, {11, 4}, {11, 6.5}, {6, 6.5}}), Rgb(0xFFFFFF, 0.85f));
}

void OpenBook(Canvas& canvas, const BookColours& book) {
  // cover behind the pages
  const Path cover = Poly({{0, 4}, {8, 6}, {16, 4}, {16, 14}, {8, 15.5}, {0, 14}});
  canvas.Fill(cover, Shaded(book.cover, 4, 15.5, 0.2f, 0.1f));
  Path cover_edge;
  cover_edge.MoveTo(0.5, 4.5).LineTo(0.5, 13.6).LineTo(8, 15).LineTo(15.5, 13.6).LineTo(15.5, 4.5);
  StrokeStyle thin;
  thin.width = 1;
  canvas.StrokePath(cover_edge, book.line, thin);
  // two pages rising from the spine
  Path left;
  left.MoveTo(8, 5).CubicTo(6, 3, 3.5, 2.5, 1.5, 3).LineTo(1.5, 12.5).CubicTo(3.5, 12, 6, 12.3, 8, 14).Close();
  Path right = left.Transformed(Affine{-1, 0, 0, 1, 16, 0});
  const Paint page = Paint::Linear({1.5, 0}, {8, 0}, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0xDCE2EA)}});
  const Paint page_r = Paint::Linear({14.5, 0}, {8, 0}, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0xDCE2EA)}});
  canvas.Fill(left, page);
  canvas.Fill(right, page_r);
  thin.width = 0.8;
  canvas.StrokePath(left, kPaperLine, thin);
  canvas.StrokePath(right, kPaperLine, thin);
  // lines of text following the page curve
  StrokeStyle text;
  text.width = 0.8;
  text.cap = LineCap::kButt;
  for (int i = 0; i < 3; ++i) {
    const double dy = 2.6 + 2.5 * i;
    Path l;
    l.MoveTo(3, 3.4 + dy).CubicTo(4.5, 3.1 + dy, 5.7, 3.5 + dy, 6.8, 4.4 + dy);
    canvas.StrokePath(l, kTextGrey, text);
    canvas.StrokePath(l.Transformed(Affine{-1, 0, 0, 1, 16, 0}), kTextGrey, text);
  }
}

void GreenArrow(Canvas& canvas) {
  const Path arrow = Poly({{8, 10}, {11, 10}, {11, 7.5}, {15.5, 11.5}, {11, 15.5}, {11, 13}, {8, 13}});
  Outlined(canvas, {arrow}, Shaded(Rgb(0x3FB34A), 7.5, 15.5), Rgb(0x1F6A27));
}

void Page(Canvas& canvas) {
  const Path sheet = Poly({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
  Outlined(canvas, {sheet}, Paint::Vertical(1, 15, Rgb(0xFFFFFF), Rgb(0xE6EBF1)), kPaperLine);
  const Path fold = Poly({{10, 1}, {10, 4}, {13, 4}});
  canvas.Fill(fold, Paint::Linear({10, 4}, {11.5, 2.5}, {{0, Rgb(0xF4F6F9)}, {1, Rgb(0xC2CBD6)}}));
  Path crease;
  crease.MoveTo(10, 1).LineTo(10, 4).LineTo(13, 4);
  StrokeStyle thin;
  thin.width = 0.8;
  canvas.StrokePath(crease, kPaperLine, thin);
}

void TextLine(Canvas& canvas, double x0, double x1, double y, Color c) {
  canvas.Fill(Poly({{x0, y}, {x1, y}, {x1, y + 1}, {x0, y + 1}}), c);
}

void StarShape(Canvas& canvas) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 10; ++i) {
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double r = i % 2 == 0 ? 7.3 : 3.0;
    pts.push_back({8 + r * std::cos(a), 8.6 + r * std::sin(a)});
  }
  Path star;
  star.Polygon(pts);
  Outlined(canvas, {star}, Paint::Radial({7, 6}, 8, {{0, Rgb(0xFFF3A6)}, {0.55f, Rgb(0xFFC928)}, {1, Rgb(0xF08C12)}}),
           Rgb(0xA4550A), 0.9);
}

}  // namespace

void DrawNodeImage(Canvas& canvas, int index) {
  const Color red = Rgb(0xD8302A);
  switch (index) {
    case 0: ClosedBook(canvas, kBlueBook); break;
    case 1: OpenBook(canvas, kBlueBook); break;
    case 2: ClosedBook(canvas, kRedBook); break;
    case 3:
      OpenBook(canvas, kRedBook);
      GreenArrow(canvas);
      break;
    case 4:
      Page(canvas);
      for (int i = 0; i < 4; ++i) TextLine(canvas, 5, i == 3 ? 9 : 11, 6 + 2 * i, kTextGrey);
      break;
    case 5: {
      Page(canvas);
      for (int i = 0; i < 2; ++i) TextLine(canvas, 5, 11, 6 + 2 * i, kTextGrey);
      const Path tick = Line({{5, 10.8}, {7.6, 13.3}, {12.4, 7.2}}, 2.0, LineCap::kRound, LineJoin::kMiter);
      canvas.Fill(tick, red);
      break;
    }
    case 6:
      Page(canvas);
      for (int i = 0; i < 4; ++i) {
        Path bullet;
        bullet.Circle(5.6, 6.5 + 2.4 * i, 0.95);
        canvas.Fill(bullet, red);
        TextLine(canvas, 7.5, i == 1 ? 10 : 11, 6 + 2.4 * i, kTextGrey);
      }
      break;
    case 7: StarShape(canvas); break;
    default: break;
  }
}

}  // namespace bookloom::art
