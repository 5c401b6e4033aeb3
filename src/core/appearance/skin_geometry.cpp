#include "core/appearance/skin_geometry.h"

#include <algorithm>
#include <limits>

namespace bookloom {

namespace {

std::int32_t Read(const ThemeIntegerLookup& lookup, std::string_view section, std::string_view key,
                  std::int32_t fallback) {
  return lookup(section, key).value_or(fallback);
}

// The theme keeps these in 16 bits; a larger value keeps its low 16 bits.
std::int16_t Read16(const ThemeIntegerLookup& lookup, std::string_view key, std::int16_t fallback) {
  const auto value = static_cast<std::uint32_t>(Read(lookup, kThemeMetricsSection, key, fallback));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

// a / b rounded toward minus infinity (b > 0).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// A coordinate brought back into the range of int.
int Saturate(std::int64_t value) {
  constexpr std::int64_t kLow = std::numeric_limits<int>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, kLow, kHigh));
}

}  // namespace

ThemeMetrics ReadThemeMetrics(const ThemeIntegerLookup& lookup) {
  const ThemeMetrics d;
  ThemeMetrics m;
  const std::string_view s = kThemeMetricsSection;
  m.CaptionHeight = Read(lookup, s, "CaptionHeight", d.CaptionHeight);
  m.CaptionMid = Read(lookup, s, "CaptionMid", d.CaptionMid);
  m.CaptionLeft = Read(lookup, s, "CaptionLeft", d.CaptionLeft);
  m.CaptionRight = Read(lookup, s, "CaptionRight", d.CaptionRight);
  m.CaptionButtonTop = Read(lookup, s, "CaptionButtonTop", d.CaptionButtonTop);
  m.CaptionButtonWidth = Read(lookup, s, "CaptionButtonWidth", d.CaptionButtonWidth);
  m.CaptionButtonHeight = Read(lookup, s, "CaptionButtonHeight", d.CaptionButtonHeight);
  m.MinButtonLeft = Read(lookup, s, "MinButtonLeft", d.MinButtonLeft);
  m.MaxButtonLeft = Read(lookup, s, "MaxButtonLeftt", d.MaxButtonLeft);
  m.CloseButtonLeft = Read(lookup, s, "CloseButtonLeft", d.CloseButtonLeft);
  m.BorderWidth = Read16(lookup, "BorderWidth", d.BorderWidth);
  m.BorderHeight = Read16(lookup, "BorderHeight", d.BorderHeight);
  m.CapTextPos = Read16(lookup, "CapTextPos", d.CapTextPos);

  const std::string_view c = kThemeColorSection;
  m.CapTextColor = Read(lookup, c, "CapTextColor", d.CapTextColor);
  m.TextColor = Read(lookup, c, "TextColor", d.TextColor);
  m.BackColor = Read(lookup, c, "BackColor", d.BackColor);
  m.ToolsColor = Read(lookup, c, "ToolsColor", m.BackColor);
  m.HighColor = Read(lookup, c, "HighColor", d.HighColor);
  m.HighBorderColor = Read(lookup, c, "HighBorderColor", d.HighBorderColor);
  m.HighTextColor = Read(lookup, c, "HighTextColor", d.HighTextColor);
  return m;
}

SkinPaint PaintSkin(ThemeMetrics& m, const SkinWindow& window, const SkinBitmapSizes& sizes) {
  SkinPaint paint;
  const int width = window.width;
  const int height = window.height;

  if (sizes.caption_bar_width > 0) {
    const int half = sizes.caption_bar_width / 2;
    const int ox = window.active ? 0 : half;
    if (m.CaptionMid < 1) m.CaptionMid = 1;
    paint.copies.push_back({SkinBitmap::kCaptionBar, ox, 0, {0, 0, m.CaptionLeft, m.CaptionHeight}});
    // Middle pieces 0..n, in 64 bits: a theme may hold any 32-bit values.
    // Pieces that would land wholly left or right of the window copy
    // nothing and are left out, so that no theme can ask for billions.
    const std::int64_t left = m.CaptionLeft;
    const std::int64_t mid = m.CaptionMid;
    const std::int64_t n = (std::int64_t{width} - left - m.CaptionRight) / mid;
    const std::int64_t first = std::max<std::int64_t>(0, FloorDiv(-left, mid));
    const std::int64_t last = std::min(n, FloorDiv(std::int64_t{width} - 1 - left, mid));
    for (std::int64_t i = first; i <= last; ++i)
      paint.copies.push_back({SkinBitmap::kCaptionBar, Saturate(ox + left), 0,
                              {Saturate(left + i * mid), 0, m.CaptionMid, m.CaptionHeight}});
    paint.copies.push_back({SkinBitmap::kCaptionBar, Saturate(std::int64_t{half} - m.CaptionRight + ox), 0,
                            {Saturate(std::int64_t{width} - m.CaptionRight), 0, m.CaptionRight, m.CaptionHeight}});
  }

  if (sizes.borders_width > 0) {
    if (m.BorderHeight < 1) m.BorderHeight = 1;
    if (m.BorderWidth < 1) m.BorderWidth = 1;
    const int bw = m.BorderWidth;
    const int bh = m.BorderHeight;
    auto copy = [&](int sx, int sy, int x, int y) {
      paint.copies.push_back({SkinBitmap::kBorders, sx, sy, {x, y, bw, bh}});
    };
    for (int i = 0; i <= height / bh; ++i) copy(0, 0, 0, m.CaptionHeight + i * bh);
    for (int i = 0; i <= width / bw; ++i) copy(2 * bw, sizes.borders_height - bh, i * bw, height - bh);
    for (int i = 0; i <= height / bh; ++i) copy(3 * bw, 0, width - bw, m.CaptionHeight + i * bh);
    copy(4 * bw, 0, width - bw, height - bh);
    copy(bw, 0, 0, height - bh);

    if (kSmCxFrame > bw) {
      // The strips between the skin's side borders and the client area,
      // which begins kSmCxFrame in from either side. They run from the
      // caption bar's bottom, however tall the skin draws it, down to the
      // client area's bottom or the bottom border, whichever is higher.
      const int bottom = height - std::max(kSmCyFrame, bh);
      const SkinRect left{bw, m.CaptionHeight, kSmCxFrame - bw, std::max(0, bottom - m.CaptionHeight)};
      paint.gaps.push_back(left);
      paint.gaps.push_back({width - kSmCxFrame, left.top, left.width, left.height});
    }
    // The band between the client area's bottom and the bottom border.
    if (kSmCyFrame > bh) paint.gaps.push_back({bw, height - kSmCyFrame, width - 2 * bw, kSmCyFrame - bh});
  }

  if (sizes.cap_button_width > 0) {
    const int gw = m.CaptionButtonWidth;
    const int gh = m.CaptionButtonHeight;
    const int top = m.CaptionButtonTop;
    auto button = [&](int glyph, int from_right) {
      const SkinRect dest{width - from_right, top, gw, gh};
      paint.copies.push_back({SkinBitmap::kCapButton, glyph * gw, 0, dest});
      return dest;
    };
    paint.buttons.close = button(kCloseGlyph, m.CloseButtonLeft);
    if (window.sizeable) {
      paint.buttons.maximise = button(window.maximised ? kRestoreGlyph : kMaximiseGlyph, m.MaxButtonLeft);
      paint.buttons.minimise = button(kMinimiseGlyph, m.MinButtonLeft);
    }
  }
  return paint;
}

SkinButtonRects SkinButtonHitRects(const ThemeMetrics& m, const SkinWindow& window, bool cap_button_loaded,
                                   int screen_left, int screen_top) {
  SkinButtonRects rects;
  if (!cap_button_loaded) return rects;
  auto at = [&](int from_right) {
    return SkinRect{window.width - from_right + screen_left, m.CaptionButtonTop + screen_top, m.CaptionButtonWidth,
                    m.CaptionButtonHeight};
  };
  rects.close = at(m.CloseButtonLeft);
  if (window.sizeable) {
    rects.maximise = at(m.MaxButtonLeft);
    rects.minimise = at(m.MinButtonLeft);
  }
  return rects;
}

SkinButton HitTestSkinButtons(const SkinButtonRects& rects, bool sizeable, int x, int y) {
  if (sizeable && rects.minimise.Contains(x, y)) return SkinButton::kMinimise;
  if (sizeable && rects.maximise.Contains(x, y)) return SkinButton::kMaximise;
  if (rects.close.Contains(x, y)) return SkinButton::kClose;
  return SkinButton::kNone;
}

SkinRect BackPanelRect(const ThemeMetrics& m, int window_width, int window_height) {
  // The panel keeps clear of whichever is wider on each side, the skin's
  // border or the sizing frame (the client area ends there), so a border
  // wider than the frame is not covered by the panel.
  const int side = std::max<int>(kSmCxFrame, m.BorderWidth);
  const int bottom = std::max<int>(kSmCyFrame, m.BorderHeight);
  SkinRect panel;
  panel.left = side - kSmCxFrame;
  panel.width = window_width - 2 * side;
  panel.top = m.CaptionHeight - kSmCyFrame;
  panel.height = window_height - m.CaptionHeight - bottom;
  return panel;
}

SkinRegion SkinWindowRegion(bool rounded_frame, int window_width, int window_height) {
  SkinRegion region;
  region.rounded = rounded_frame;
  if (rounded_frame) {
    region.round_rect = {0, 0, window_width + 1, 24};
    region.ellipse = 12;
    region.rect = {0, 12, window_width + 1, window_height + 1 - 12};
  } else {
    region.rect = {0, 0, window_width, window_height};
  }
  return region;
}

bool SkinRegion::Contains(int x, int y) const {
  if (rect.Contains(x, y)) return true;
  if (!rounded || !round_rect.Contains(x, y)) return false;
  // Inside the bounding rectangle: only the four corner boxes cut pixels
  // away, those whose centre lies outside the corner ellipse.
  const double radius = ellipse / 2.0;
  const double px = x + 0.5;
  const double py = y + 0.5;
  double cx = 0, cy = 0;
  if (px < round_rect.left + radius) cx = round_rect.left + radius;
  else if (px > round_rect.Right() - radius) cx = round_rect.Right() - radius;
  else return true;
  if (py < round_rect.top + radius) cy = round_rect.top + radius;
  else if (py > round_rect.Bottom() - radius) cy = round_rect.Bottom() - radius;
  else return true;
  const double dx = (px - cx) / radius;
  const double dy = (py - cy) / radius;
  return dx * dx + dy * dy <= 1.0;
}

}  // namespace bookloom
