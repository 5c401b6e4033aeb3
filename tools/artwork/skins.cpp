// The shipped skins: each folder holds its theme ini, the caption bar
// (active and inactive halves), the border cells, the caption button glyphs
// and a preview of a reader window wearing the skin.
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common.h"
#include "font.h"
#include "core/appearance/skin_geometry.h"
#include "core/appearance/theme.h"
#include "image_io.h"

namespace bookloom::art {

namespace {

struct Metrics {
  int caption_height;
  int caption_mid;
  int caption_left;
  int caption_right;
  int button_top;
  int button_width;
  int button_height;
  int min_left;
  int max_left;
  int close_left;
  int border_width;
  int border_height;
  int cap_text_pos;
};

// Colours as 0xRRGGBB; the ini stores them as 0x00BBGGRR.
struct Palette {
  std::uint32_t cap_text;
  std::uint32_t text;
  std::uint32_t back;
  std::uint32_t tools;
  std::uint32_t high;
  std::uint32_t high_border;
  std::uint32_t high_text;
};

enum ButtonGlyph { kClose = 0, kRestore = 1, kMaximise = 2, kMinimise = 3 };

struct Skin {
  std::string folder;
  std::string name;
  Metrics m;
  Palette colours;
  // Draws one half of the caption bar (CaptionLeft + CaptionMid + CaptionRight
  // wide) into a canvas of exactly that size.
  std::function<void(Canvas&, bool active)> caption;
  // Draws the five border cells into a canvas 5 * BorderWidth x BorderHeight.
  std::function<void(Canvas&)> borders;
  // Draws one button glyph into a cell, given the active caption half the
  // glyph will sit on.
  std::function<void(Canvas&, ButtonGlyph, const Canvas& caption)> button;
};

int HalfWidth(const Metrics& m) { return m.caption_left + m.caption_mid + m.caption_right; }

std::uint32_t ColorRef(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

Path Box(double x, double y, double w, double h) { return Poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); }

void FillBox(Canvas& c, double x, double y, double w, double h, const Paint& paint) { c.Fill(Box(x, y, w, h), paint); }


// Copies the strip of the caption the buttons sit on into a cell, so that a
// glyph's background matches the bar.
void CaptionBackground(Canvas& cell, const Canvas& caption, int column, int top) {
  for (int y = 0; y < cell.Height(); ++y) {
    for (int x = 0; x < cell.Width(); ++x) cell.Set(x, y, caption.Get(column, std::min(top + y, caption.Height() - 1)));
  }
}

// The four caption symbols, centred at (cx, cy) with the given size, drawn
// with lines of the given width.
void ButtonSymbol(Canvas& c, ButtonGlyph glyph, double cx, double cy, double size, Color color, double line) {
  const double h = size / 2;
  StrokeStyle s;
  s.width = line;
  s.cap = LineCap::kSquare;
  s.join = LineJoin::kMiter;
  switch (glyph) {
    case kClose: {
      StrokeStyle x = s;
      x.cap = LineCap::kRound;
      Path p;
      p.MoveTo(cx - h, cy - h).LineTo(cx + h, cy + h);
      p.MoveTo(cx + h, cy - h).LineTo(cx - h, cy + h);
      c.StrokePath(p, color, x);
      break;
    }
    case kMaximise: {
      s.width = std::max(1.0, std::round(line * 0.7));
      Path p;
      p.Polygon({{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}});
      c.StrokePath(p, color, s);
      FillBox(c, cx - h - s.width / 2, cy - h - s.width / 2, size + s.width, 2, color);
      break;
    }
    case kRestore: {
      s.width = std::max(1.0, std::round(line * 0.7));
      const double q = size * 0.72 / 2;
      const double off = size * 0.28 / 2;
      const double fx = cx - off, fy = cy + off;  // front window
      const double bx = cx + off, by = cy - off;  // window behind
      Path front;
      front.Polygon({{fx - q, fy - q}, {fx + q, fy - q}, {fx + q, fy + q}, {fx - q, fy + q}});
      Mask hide = c.Coverage(Box(fx - q - line, fy - q - line, 2 * (q + line), 2 * (q + line)));
      hide.Invert();
      c.SetClip(hide);
      Path back;
      back.Polygon({{bx - q, by - q}, {bx + q, by - q}, {bx + q, by + q}, {bx - q, by + q}});
      c.StrokePath(back, color, s);
      FillBox(c, bx - q, by - q - s.width / 2, 2 * q + s.width / 2, 2, color);
      c.SetClip(std::nullopt);
      c.StrokePath(front, color, s);
      FillBox(c, fx - q - s.width / 2, fy - q - s.width / 2, 2 * q + s.width, 2, color);
      break;
    }
    case kMinimise:
      FillBox(c, cx - h, cy + h - line * 1.4, size, line * 1.6, color);
      break;
  }
}

// ---------------------------------------------------------------- Ocean

// Border cells drawn as rings of colour (outermost first, one per pixel of
// the border's width and height) that run down the side edges, along the
// bottom and turn the two bottom corners.
std::function<void(Canvas&)> RingedBorders(const Metrics& m, std::vector<Color> column) {
  if (column.size() < static_cast<std::size_t>(std::max(m.border_width, m.border_height)))
    throw std::logic_error("a ringed border needs one colour per pixel of its width and height");
  return [m, column](Canvas& c) {
    const int bw = m.border_width;
    for (int x = 0; x < bw; ++x) {
      FillBox(c, x, 0, 1, m.border_height, column[x]);                      // left edge
      FillBox(c, 3 * bw + (bw - 1 - x), 0, 1, m.border_height, column[x]);  // right edge
    }
    for (int y = 0; y < m.border_height; ++y) FillBox(c, 2 * bw, m.border_height - 1 - y, bw, 1, column[y]);
    for (int corner = 0; corner < 2; ++corner) {
      const int ox = corner == 0 ? bw : 4 * bw;
      for (int y = 0; y < m.border_height; ++y) {
        for (int x = 0; x < bw; ++x) {
          const int from_side = corner == 0 ? x : bw - 1 - x;
          c.Set(ox + x, y, column[std::min(from_side, m.border_height - 1 - y)]);
        }
      }
    }
  };
}

Skin Ocean() {
  Skin s;
  s.folder = "Ocean";
  s.name = "Ocean";
  s.m = {28, 16, 24, 84, 5, 21, 18, 71, 48, 25, 4, 4, 7};
  s.colours = {0xFFFFFF, 0x1B2B40, 0xE9F1FA, 0xD5E4F5, 0xC6DEF7, 0x3B7FD0, 0x0D2A52};
  const Metrics m = s.m;
  s.caption = [](Canvas& c, bool active) {
    const double w = c.Width(), h = c.Height();
    const Color edge = active ? Rgb(0x0C2A52) : Rgb(0x5B6C82);
    c.Clear(edge);
    // the bar inside its one-pixel edge, rounded at both top corners
    Path inner;
    inner.RoundRect(1, 1, w - 2, h + 10, 5);
    Mask body = c.Coverage(inner);
    Path bottom_cut = Box(0, h - 1, w, 1);
    Mask cut = c.Coverage(bottom_cut);
    cut.Invert();
    body.Multiply(cut);
    const double mid = std::round(h * 0.48);
    if (active) {
      c.FillMask(body, Paint::Linear({0, 1}, {0, h - 1}, {{0, Rgb(0x7CC0FA)}, {0.46f, Rgb(0x3586DC)},
                                                          {0.47f, Rgb(0x1C63C0)}, {1, Rgb(0x2C7CD4)}}));
    } else {
      c.FillMask(body, Paint::Linear({0, 1}, {0, h - 1}, {{0, Rgb(0xDCE5EF)}, {0.46f, Rgb(0xB5C4D5)},
                                                          {0.47f, Rgb(0xA2B3C7)}, {1, Rgb(0xB0BFD0)}}));
    }
    // a glint along the top edge and a soft gloss over the upper half
    Path glint;
    glint.Arc(6, 6, 4.6, 4.6, 180, 90).LineTo(w - 6, 1.4);
    glint.Arc(w - 6, 6, 4.6, 4.6, 90, 0, true);
    StrokeStyle thin;
    thin.width = 1.0;
    thin.cap = LineCap::kButt;
    c.StrokePath(glint, Rgb(0xFFFFFF, active ? 0.55f : 0.6f), thin);
    Mask gloss = body;
    gloss.Multiply(c.Coverage(Box(0, 0, w, mid)));
    c.FillMask(gloss, Paint::Vertical(1, mid, Rgb(0xFFFFFF, 0.18f), Rgb(0xFFFFFF, 0.04f)));
    // the line under the bar
    FillBox(c, 0, h - 1, w, 1, edge);
    // the corners the window region cuts away carry the key colour; a
    // window as wide as the half puts its corners where the pieces' are
    const SkinRegion region = SkinWindowRegion(true, c.Width(), c.Height());
    for (int y = 0; y < c.Height(); ++y) {
      for (int x = 0; x < c.Width(); ++x) {
        if (!region.Contains(x, y)) c.Set(x, y, Rgb(0xFF00FF));
      }
    }
  };
  // outer edge, light, mid, inner
  s.borders = RingedBorders(m, {Rgb(0x0C2A52), Rgb(0x5A9EE6), Rgb(0x2C74CD), Rgb(0x174A8C)});
  s.button = [m](Canvas& cell, ButtonGlyph glyph, const Canvas& caption) {
    CaptionBackground(cell, caption, m.caption_left + m.caption_mid / 2, m.button_top);
    const double w = cell.Width(), h = cell.Height();
    Path gel;
    gel.RoundRect(0.5, 0.5, w - 1, h - 1, 4);
    const bool close = glyph == kClose;
    const Color base = close ? Rgb(0xD9432F) : Rgb(0x2E77D0);
    const Color rim = close ? Rgb(0x6A1208) : Rgb(0x0C2A52);
    StrokeStyle rim_style;
    rim_style.width = 1;
    cell.Fill(gel, Paint::Linear({0, 0}, {0, h}, {{0, Lighten(base, 0.45f)}, {0.5f, Lighten(base, 0.05f)},
                                                 {0.51f, Darken(base, 0.12f)}, {1, Lighten(base, 0.2f)}}));
    Path shine;
    shine.RoundRect(2, 1.5, w - 4, h * 0.42, 3);
    cell.Fill(shine, Paint::Vertical(1.5, h * 0.45, Rgb(0xFFFFFF, 0.55f), Rgb(0xFFFFFF, 0.1f)));
    cell.StrokePath(gel, rim, rim_style);
    const double cx = std::floor(w / 2) + 0.5, cy = std::floor(h / 2) + 0.5;
    // a faint shadow under the symbol, then the symbol
    ButtonSymbol(cell, glyph, cx, cy + 1, 8, Rgb(0x000000, 0.35f), 1.8);
    ButtonSymbol(cell, glyph, cx, cy, 8, Rgb(0xFFFFFF), 1.8);
  };
  return s;
}

// ---------------------------------------------------------------- Graphite

Skin Graphite() {
  Skin s;
  s.folder = "Graphite";
  s.name = "Graphite";
  s.m = {30, 8, 8, 96, 2, 30, 28, 91, 61, 31, 4, 4, 9};
  s.colours = {0xE9ECF0, 0xD9DDE2, 0x2F333A, 0x272B31, 0x35555E, 0x38B4C8, 0xFFFFFF};
  const Metrics m = s.m;
  s.caption = [](Canvas& c, bool active) {
    const double w = c.Width(), h = c.Height();
    // both looks share the dark bar, so the button tiles sit on either;
    // the accent line tells them apart
    c.Clear(Rgb(0x24272D));
    // an accent line on top, a hairline at the foot
    FillBox(c, 0, 0, w, 2, active ? Rgb(0x33B6CA) : Rgb(0x50565F));
    FillBox(c, 0, h - 1, w, 1, Rgb(0x17191D));
    FillBox(c, 0, 0, 1, h, Rgb(0x17191D));
    FillBox(c, w - 1, 0, 1, h, Rgb(0x17191D));
  };
  s.borders = RingedBorders(m, {Rgb(0x17191D), Rgb(0x2E3238), Rgb(0x2A2E34), Rgb(0x1D2025)});
  s.button = [](Canvas& cell, ButtonGlyph glyph, const Canvas&) {
    const double w = cell.Width(), h = cell.Height();
    const bool close = glyph == kClose;
    cell.Clear(close ? Rgb(0xC8412F) : Rgb(0x24272D));
    if (close) FillBox(cell, 0, 0, w, h, Paint::Vertical(0, h, Rgb(0xD24A37), Rgb(0xB73A29)));
    // tiles end on the caption's bottom hairline
    FillBox(cell, 0, h - 1, w, 1, Rgb(0x17191D));
    const double cx = std::floor(w / 2) + 0.5, cy = std::floor((h - 1) / 2) + 0.5;
    ButtonSymbol(cell, glyph, cx, cy, 9, close ? Rgb(0xFFFFFF) : Rgb(0xD6DBE1), 1.2);
  };
  return s;
}

// ---------------------------------------------------------------- Parchment

Skin Parchment() {
  Skin s;
  s.folder = "Parchment";
  s.name = "Parchment";
  s.m = {28, 20, 40, 90, 5, 20, 18, 68, 48, 26, 4, 4, 7};
  s.colours = {0x4A2E16, 0x3B2A1A, 0xF5EDDD, 0xEADFC7, 0xE6D2A8, 0x8C5E2A, 0x2E1C0C};
  const Metrics m = s.m;
  s.caption = [](Canvas& c, bool active) {
    const double w = c.Width(), h = c.Height();
    const Color edge = Rgb(0x5A3B1C);
    c.Clear(edge);
    if (active) {
      FillBox(c, 1, 1, w - 2, h - 2, Paint::Linear({0, 1}, {0, h - 1}, {{0, Rgb(0xF7EBCF)}, {0.5f, Rgb(0xE9D3A6)},
                                                                       {1, Rgb(0xD4B47C)}}));
    } else {
      FillBox(c, 1, 1, w - 2, h - 2, Paint::Vertical(1, h - 1, Rgb(0xF3EEE4), Rgb(0xDDD3C2)));
    }
    // bevel: light upper edge, a double rule at the foot
    FillBox(c, 1, 1, w - 2, 1, Rgb(0xFFFFFF, 0.65f));
    FillBox(c, 1, 1, 1, h - 2, Rgb(0xFFFFFF, 0.45f));
    FillBox(c, w - 2, 1, 1, h - 2, Rgb(0x5A3B1C, 0.35f));
    FillBox(c, 1, h - 4, w - 2, 1, Rgb(0x8C5E2A, active ? 0.55f : 0.3f));
    FillBox(c, 1, h - 2, w - 2, 1, Rgb(0x8C5E2A, active ? 0.8f : 0.45f));
    // a faint paper grain
    for (int y = 2; y < c.Height() - 4; y += 3) {
      for (int x = 2 + (y * 7) % 5; x < c.Width() - 2; x += 9) {
        FillBox(c, x, y, 1, 1, Rgb(0x8C5E2A, 0.07f));
      }
    }
    // an ornament in the left piece: a diamond between two flourishes
    const Color ink = active ? Rgb(0x8C5E2A) : Rgb(0xA79A88);
    const double cy = std::floor((h - 3) / 2) + 0.5;
    c.Fill(Poly({{20, cy - 5}, {25, cy}, {20, cy + 5}, {15, cy}}), ink);
    c.Fill(Poly({{20, cy - 2.5}, {22.5, cy}, {20, cy + 2.5}, {17.5, cy}}), active ? Rgb(0xF1DDB4) : Rgb(0xEDE6DA));
    StrokeStyle curl;
    curl.width = 1.2;
    Path left_curl;
    left_curl.MoveTo(13, cy).CubicTo(10, cy - 4, 6, cy - 3, 6, cy).CubicTo(6, cy + 2, 8.5, cy + 2.5, 9.5, cy + 0.8);
    c.StrokePath(left_curl, ink, curl);
    c.StrokePath(left_curl.Transformed(Affine{-1, 0, 0, 1, 40, 0}), ink, curl);
  };
  s.borders = RingedBorders(m, {Rgb(0x5A3B1C), Rgb(0xE6CF9F), Rgb(0xC4A36B), Rgb(0x7A5630)});
  s.button = [](Canvas& cell, ButtonGlyph glyph, const Canvas&) {
    const double w = cell.Width(), h = cell.Height();
    // a raised button in the classic manner
    cell.Clear(Rgb(0x5A3B1C));
    FillBox(cell, 1, 1, w - 2, h - 2, Paint::Vertical(1, h - 1, Rgb(0xFAF1DE), Rgb(0xE2CB9C)));
    FillBox(cell, 1, 1, w - 2, 1, Rgb(0xFFFFFF));
    FillBox(cell, 1, 1, 1, h - 2, Rgb(0xFFFFFF));
    FillBox(cell, 1, h - 2, w - 2, 1, Rgb(0xB08A55));
    FillBox(cell, w - 2, 1, 1, h - 2, Rgb(0xB08A55));
    const double cx = std::floor(w / 2) + 0.5, cy = std::floor(h / 2) + 0.5;
    ButtonSymbol(cell, glyph, cx, cy, 8, glyph == kClose ? Rgb(0x9A2A18) : Rgb(0x4A2E16), 1.6);
  };
  return s;
}

// ---------------------------------------------------------------- Meadow

// A skin with borders wider than the sizing frame and a caption taller than
// the system's, so that its layout follows its own metrics.
Skin Meadow() {
  Skin s;
  s.folder = "Meadow";
  s.name = "Meadow";
  s.m = {36, 12, 52, 112, 8, 24, 20, 84, 57, 30, 6, 6, 11};
  s.colours = {0xFFFFFF, 0x1F3328, 0xF1F6EE, 0xDDEAD6, 0xD2E8C4, 0x3E8E5C, 0x10301C};
  const Metrics m = s.m;
  s.caption = [](Canvas& c, bool active) {
    const double w = c.Width(), h = c.Height();
    const Color edge = active ? Rgb(0x143A26) : Rgb(0x53675B);
    c.Clear(edge);
    if (active) {
      FillBox(c, 1, 1, w - 2, h - 2, Paint::Linear({0, 1}, {0, h - 1}, {{0, Rgb(0x6CBF86)}, {0.5f, Rgb(0x3F9A62)},
                                                                       {0.52f, Rgb(0x2F8552)}, {1, Rgb(0x3A8F5C)}}));
    } else {
      FillBox(c, 1, 1, w - 2, h - 2, Paint::Linear({0, 1}, {0, h - 1}, {{0, Rgb(0xD6E2DA)}, {0.5f, Rgb(0xB9CBBF)},
                                                                       {0.52f, Rgb(0xAABFB1)}, {1, Rgb(0xB3C6B9)}}));
    }
    // a light upper edge and a rule at the foot where the client area begins
    FillBox(c, 1, 1, w - 2, 1, Rgb(0xFFFFFF, 0.45f));
    FillBox(c, 1, h - 2, w - 2, 1, Rgb(0x000000, 0.12f));
    // a sprig of three leaves in the left piece
    const Color leaf = active ? Rgb(0xE9F7DC) : Rgb(0xF4F7F2);
    const Color stem = active ? Rgb(0xCDEBC0, 0.9f) : Rgb(0xE2EAE4);
    const double cx = 24, cy = std::floor(h / 2);
    StrokeStyle line;
    line.width = 1.4;
    line.cap = LineCap::kRound;
    Path stalk;
    stalk.MoveTo(cx - 9, cy + 9).CubicTo(cx - 4, cy + 4, cx + 1, cy - 1, cx + 9, cy - 8);
    c.StrokePath(stalk, stem, line);
    auto leaf_at = [&](double x, double y, double angle) {
      Path l;
      l.MoveTo(0, 0).CubicTo(3, -4, 8, -4, 11, 0).CubicTo(8, 4, 3, 4, 0, 0);
      c.Fill(l.Transformed(Affine::Translate(x, y) * Affine::Rotate(angle)), leaf);
    };
    leaf_at(cx - 4, cy + 4, -1.9);
    leaf_at(cx - 1, cy + 1, -0.2);
    leaf_at(cx + 4, cy - 4, -1.2);
  };
  // outer edge, a light ring, three greens and a dark inner edge
  s.borders = RingedBorders(m, {Rgb(0x143A26), Rgb(0x7BC695), Rgb(0x4DA26E), Rgb(0x3A8F5C), Rgb(0x2F7A4C),
                                Rgb(0x1E5536)});
  s.button = [m](Canvas& cell, ButtonGlyph glyph, const Canvas& caption) {
    CaptionBackground(cell, caption, m.caption_left + m.caption_mid / 2, m.button_top);
    const double w = cell.Width(), h = cell.Height();
    const bool close = glyph == kClose;
    Path pill;
    pill.RoundRect(0.5, 0.5, w - 1, h - 1, h / 2 - 1);
    cell.Fill(pill, close ? Paint::Vertical(0, h, Rgb(0xE4735A), Rgb(0xC44A33))
                          : Paint::Vertical(0, h, Rgb(0xFFFFFF, 0.38f), Rgb(0xFFFFFF, 0.16f)));
    StrokeStyle rim;
    rim.width = 1;
    cell.StrokePath(pill, close ? Rgb(0x7A2414) : Rgb(0x143A26, 0.55f), rim);
    const double cx = std::floor(w / 2) + 0.5, cy = std::floor(h / 2) + 0.5;
    ButtonSymbol(cell, glyph, cx, cy, 8, Rgb(0xFFFFFF), 1.6);
  };
  return s;
}

// ---------------------------------------------------------------- files

struct SkinBitmaps {
  Canvas caption;
  Canvas borders;
  Canvas buttons;
};

SkinBitmaps Render(const Skin& s) {
  const Metrics& m = s.m;
  const int half = HalfWidth(m);
  SkinBitmaps b{Canvas(2 * half, m.caption_height), Canvas(5 * m.border_width, m.border_height),
                Canvas(4 * m.button_width, m.button_height)};
  Canvas active(half, m.caption_height);
  Canvas inactive(half, m.caption_height);
  s.caption(active, true);
  s.caption(inactive, false);
  b.caption.Blit(active, 0, 0, half, m.caption_height, 0, 0);
  b.caption.Blit(inactive, 0, 0, half, m.caption_height, half, 0);
  b.borders.Clear(Rgb(0x000000));
  s.borders(b.borders);
  for (int g = 0; g < 4; ++g) {
    Canvas cell(m.button_width, m.button_height, Rgb(0x000000));
    s.button(cell, static_cast<ButtonGlyph>(g), active);
    b.buttons.Blit(cell, 0, 0, m.button_width, m.button_height, g * m.button_width, 0);
  }
  return b;
}

std::string IniText(const Skin& s) {
  const Metrics& m = s.m;
  const Palette& p = s.colours;
  std::string text;
  auto line = [&](const std::string& l) { text += l + "\r\n"; };
  auto key = [&](const char* name, long long value) { line(std::string(name) + "=" + std::to_string(value)); };
  line("[Theme]");
  line("ThemeName=" + s.name);
  line("");
  line("[ThemeMetrics]");
  key("CaptionHeight", m.caption_height);
  key("CaptionMid", m.caption_mid);
  key("CaptionLeft", m.caption_left);
  key("CaptionRight", m.caption_right);
  key("CaptionButtonTop", m.button_top);
  key("CaptionButtonWidth", m.button_width);
  key("CaptionButtonHeight", m.button_height);
  key("MinButtonLeft", m.min_left);
  key("MaxButtonLeftt", m.max_left);
  key("CloseButtonLeft", m.close_left);
  key("BorderWidth", m.border_width);
  key("BorderHeight", m.border_height);
  key("CapTextPos", m.cap_text_pos);
  line("");
  line("[ThemeColor]");
  key("CapTextColor", ColorRef(p.cap_text));
  key("TextColor", ColorRef(p.text));
  key("BackColor", ColorRef(p.back));
  key("ToolsColor", ColorRef(p.tools));
  key("HighColor", ColorRef(p.high));
  key("HighBorderColor", ColorRef(p.high_border));
  key("HighTextColor", ColorRef(p.high_text));
  return text;
}

// ---------------------------------------------------------------- preview

Color FromColorRef(std::int32_t ref) {
  const auto v = static_cast<std::uint32_t>(ref);
  return Rgb(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

// Paints a loaded skin onto a window canvas as the skinned window does: the
// copies PaintSkin lists, the frame gaps in BackColor, the caption text, and
// the buttons last.
void PaintWindowFrame(Canvas& win, ThemeState& theme, std::string_view title) {
  SkinWindow window;
  window.width = win.Width();
  window.height = win.Height();
  window.sizeable = true;
  const SkinPaint paint = PaintSkin(theme.metrics, window, theme.BitmapSizes());
  const Canvas caption = FromImage(theme.CaptionBar);
  const Canvas borders = FromImage(theme.Borders);
  const Canvas buttons = FromImage(theme.CapButton);
  auto copy = [&](const SkinCopy& c) {
    const Canvas& src = c.bitmap == SkinBitmap::kCaptionBar ? caption : c.bitmap == SkinBitmap::kBorders ? borders
                                                                                                          : buttons;
    win.Blit(src, c.source_x, c.source_y, c.dest.width, c.dest.height, c.dest.left, c.dest.top);
  };
  for (const SkinCopy& c : paint.copies) {
    if (c.bitmap != SkinBitmap::kCapButton) copy(c);
  }
  for (const SkinRect& gap : paint.gaps) {
    FillBox(win, gap.left, gap.top, gap.width, gap.height, FromColorRef(theme.metrics.BackColor));
  }
  TextStyle style;
  style.cap_height = 7.5;
  style.weight = 0.2;
  const int tw = static_cast<int>(std::ceil(TextWidth(title, style)));
  win.Fill(TextOutline(title, CaptionTextLeft(window.width, tw), theme.metrics.CapTextPos + 10, style),
           FromColorRef(theme.metrics.CapTextColor));
  for (const SkinCopy& c : paint.copies) {
    if (c.bitmap == SkinBitmap::kCapButton) copy(c);
  }
}

// A reader's client area in miniature: tool bar, contents pane and page.
void PaintReader(Canvas& win, const Skin& s, int x0, int y0, int x1, int y1) {
  const Palette& p = s.colours;
  const Color tools = Rgb(p.tools);
  const int bar = 28;
  FillBox(win, x0, y0, x1 - x0, bar, Paint::Vertical(y0, y0 + bar, Lighten(tools, 0.25f), tools));
  FillBox(win, x0, y0 + bar - 1, x1 - x0, 1, Darken(tools, 0.2f));
  const int commands[] = {0, 1, 6, 5, 4, 8, 9, 13};
  const Affine saved = win.Transform();
  int bx = x0 + 5;
  for (int cmd : commands) {
    win.SetTransform(Affine::Translate(bx, y0 + 6) * Affine::Scale(16.0 / 24.0));
    DrawToolbarGlyph(win, cmd);
    bx += 21;
  }
  win.SetTransform(saved);
  const int logo_w = 48, logo_h = 15;
  if (x1 - bx > logo_w + 8) {
    const Canvas logo = MakeLogo().Resized(logo_w, logo_h);
    win.Draw(logo, x1 - logo_w - 5, y0 + (bar - logo_h) / 2);
  }

  // contents pane
  const int top = y0 + bar;
  const int pane_w = 84;
  const Color back = Rgb(p.back);
  FillBox(win, x0, top, pane_w, y1 - top, back);
  FillBox(win, x0 + pane_w, top, 3, y1 - top, Darken(back, 0.08f));
  FillBox(win, x0 + pane_w, top, 1, y1 - top, Darken(back, 0.2f));
  struct Row {
    int level;
    int image;
    int text;
  };
  const Row rows[] = {{0, 1, 44}, {1, 4, 38}, {1, 5, 30}, {1, 6, 42}, {0, 0, 36}, {0, 3, 40}, {1, 7, 34}, {1, 4, 28}};
  int y = top + 5;
  int index = 0;
  for (const Row& r : rows) {
    if (y + 16 > y1 - 2) break;
    const int ix = x0 + 4 + r.level * 10;
    const bool selected = index == 2;
    if (selected) {
      FillBox(win, ix + 17, y, r.text + 6, 16, Rgb(p.high_border));
      FillBox(win, ix + 18, y + 1, r.text + 4, 14, Rgb(p.high));
    }
    win.SetTransform(Affine::Translate(ix, y));
    DrawNodeImage(win, r.image);
    win.SetTransform(saved);
    const Color text = selected ? Rgb(p.high_text) : WithAlpha(Rgb(p.text), 0.75f);
    const int tw = std::min(r.text, x0 + pane_w - (ix + 21) - 3);
    if (tw > 4) FillBox(win, ix + 21, y + 6, tw, 3, text);
    y += 18;
    ++index;
  }

  // the page
  const int px = x0 + pane_w + 3;
  FillBox(win, px, top, x1 - px, y1 - top, Rgb(0xFFFFFF));
  TextStyle heading;
  heading.cap_height = 8;
  heading.weight = 0.17;
  win.Fill(TextOutline("The Weaver's Loom", px + 9, top + 17, heading), Rgb(0x1E3A60));
  FillBox(win, px + 9, top + 22, 40, 1.5, Rgb(0xF06A4E));
  int ly = top + 30;
  const int widths[] = {100, 112, 96, 108, 70};
  const int pw = x1 - px - 18;
  for (int i = 0; i < 5 && ly < y1 - 6; ++i, ly += 7) {
    FillBox(win, px + 9, ly, std::min(widths[i], pw), 2.5, Rgb(0xA3ADB9));
  }
  // a figure block with a small woven pattern
  ly += 3;
  if (ly + 34 < y1 - 4) {
    const int fw = std::min(58, pw);
    FillBox(win, px + 9, ly, fw, 30, Rgb(0xEAF0F5));
    const Color threads[] = {Rgb(0x1FA6A0), Rgb(0xF06A4E), Rgb(0xF3B634)};
    for (int k = 0; k < 6; ++k) FillBox(win, px + 13, ly + 4 + k * 4, fw - 8, 2, threads[k % 3]);
    for (int k = 0; k < 7; ++k) FillBox(win, px + 15 + k * 7, ly + 3, 2, 24, Rgb(0xFFFFFF, 0.7f));
    for (int i = 0; i < 4; ++i) {
      FillBox(win, px + 9 + fw + 8, ly + 2 + i * 7, std::max(0, pw - fw - 8), 2.5, Rgb(0xA3ADB9));
    }
  }
}

// The preview: a reader window wearing the skin as loaded back from its
// folder, over a plain desktop.
Canvas Preview(const Skin& s, const std::string& folder) {
  ThemeState theme;
  if (!LoadThemeMetrics(ThemeIniPath(folder), theme)) throw std::runtime_error("cannot read the ini in " + folder);
  LoadThemeBitmaps(folder, theme);
  Canvas out(265, 217);
  FillBox(out, 0, 0, 265, 217, Paint::Linear({0, 0}, {265, 217}, {{0, Rgb(0xE6EDF4)}, {1, Rgb(0xB9C8D8)}}));
  const int wx = 9, wy = 7, ww = 247, wh = 199;
  Canvas win(ww, wh, FromColorRef(theme.metrics.BackColor));
  PaintWindowFrame(win, theme, "Handbook");
  // the content panel, clipped to the client area inside the sizing frame
  SkinRect panel = BackPanelRect(theme.metrics, ww, wh).Offset(kSmCxFrame, kSmCyFrame);
  const int x0 = std::max(panel.left, kSmCxFrame), y0 = std::max(panel.top, kSmCyFrame);
  const int x1 = std::min(panel.Right(), ww - kSmCxFrame), y1 = std::min(panel.Bottom(), wh - kSmCyFrame);
  PaintReader(win, s, x0, y0, x1, y1);
  const SkinRegion region = SkinWindowRegion(theme.RoundedFrame, ww, wh);
  for (int y = 0; y < wh; ++y) {
    for (int x = 0; x < ww; ++x) {
      if (!region.Contains(x, y)) win.Set(x, y, {0, 0, 0, 0});
    }
  }
  out.DropShadow(Box(wx, wy + 2, ww, wh), 2, 4, 4, Rgb(0x1A2636, 0.45f));
  out.Draw(win, wx, wy);
  return out;
}

}  // namespace

std::vector<SkinOutput> WriteSkins(const std::string& themes_dir) {
  std::vector<SkinOutput> outputs;
  for (const Skin& s : {Ocean(), Graphite(), Parchment(), Meadow()}) {
    const SkinBitmaps b = Render(s);
    const std::string dir = themes_dir + "/" + s.folder + "/";
    const std::string ini = IniText(s);
    WriteFile(dir + s.folder + ".ini", Bytes(ini.begin(), ini.end()));
    WriteBmp(dir + "CaptionBar.Bmp", b.caption, BmpFormat::kBgr24);
    WriteBmp(dir + "Borders.Bmp", b.borders, BmpFormat::kBgr24);
    WriteBmp(dir + "CapButton.Bmp", b.buttons, BmpFormat::kBgr24);
    Canvas preview = Preview(s, dir);
    WriteJpeg(dir + "preview.jpg", preview, 92);
    outputs.push_back({s.folder, std::move(preview), b.caption, b.borders, b.buttons});
  }
  return outputs;
}

}  // namespace bookloom::art
