#pragma once
// Where a skin's pieces go on a skinned window, as plain data for every
// drawer (the studio's preview window and the reader runtime). A skin is
// drawn by copying rectangles 1:1 out of three bitmaps onto the whole
// window, origin at its outer top-left corner:
//
//   CaptionBar  two halves side by side, left the active look, right the
//               inactive; each half holds the left piece (CaptionLeft wide),
//               the middle piece (CaptionMid wide, repeated across) and the
//               right piece (the half's last CaptionRight columns).
//   Borders     five cells of BorderWidth: left edge, bottom-left corner,
//               bottom edge (taken from the bitmap's bottom rows), right
//               edge, bottom-right corner.
//   CapButton   four glyphs: close, restore, maximise, minimise.
//
// Nothing here depends on any library; the reader links it alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/appearance/system_metrics.h"

namespace bookloom {

// The values of a theme ini with their defaults. Colours are 0x00BBGGRR.
struct ThemeMetrics {
  std::int32_t CaptionHeight = 20;
  std::int32_t CaptionMid = 20;
  std::int32_t CaptionLeft = 100;
  std::int32_t CaptionRight = 100;
  std::int32_t CaptionButtonTop = 3;
  std::int32_t CaptionButtonWidth = 19;
  std::int32_t CaptionButtonHeight = 20;
  std::int32_t MinButtonLeft = 62;
  std::int32_t MaxButtonLeft = 42;  // ini key "MaxButtonLeftt"
  std::int32_t CloseButtonLeft = 22;
  std::int16_t BorderWidth = 6;
  std::int16_t BorderHeight = 6;
  std::int16_t CapTextPos = 4;

  std::int32_t CapTextColor = 0;
  std::int32_t TextColor = 0;
  std::int32_t BackColor = 0;
  std::int32_t ToolsColor = 0;
  std::int32_t HighColor = 15651520;        // 0xEED2C0
  std::int32_t HighBorderColor = 12937777;  // 0xC56A31
  std::int32_t HighTextColor = 2105376;     // 0x202020

  bool operator==(const ThemeMetrics&) const = default;
};

inline constexpr std::string_view kThemeSection = "Theme";
inline constexpr std::string_view kThemeNameKey = "ThemeName";
inline constexpr std::string_view kThemeMetricsSection = "ThemeMetrics";
inline constexpr std::string_view kThemeColorSection = "ThemeColor";

// Looks up an integer of the theme ini: nothing when the key is missing or
// its value is not a number.
using ThemeIntegerLookup = std::function<std::optional<std::int32_t>(std::string_view section, std::string_view key)>;

// The theme values read through lookup, key by key in the ini's order, each
// missing one taking its default; ToolsColor defaults to the BackColor just
// read, and the 16-bit fields keep the low 16 bits of what was read.
ThemeMetrics ReadThemeMetrics(const ThemeIntegerLookup& lookup);

struct SkinRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool Empty() const { return width <= 0 || height <= 0; }
  // Left and top edges inside, right and bottom edges outside.
  bool Contains(int x, int y) const { return x >= left && x < Right() && y >= top && y < Bottom(); }
  SkinRect Offset(int dx, int dy) const { return {left + dx, top + dy, width, height}; }
  bool operator==(const SkinRect&) const = default;
};

enum class SkinBitmap { kCaptionBar, kBorders, kCapButton };

// One 1:1 copy: dest.width x dest.height pixels from (source_x, source_y) of
// the bitmap to dest. Sources may reach outside the bitmap when a theme's
// metrics do not fit it; a drawer clips them to the bitmap.
struct SkinCopy {
  SkinBitmap bitmap;
  int source_x;
  int source_y;
  SkinRect dest;
  bool operator==(const SkinCopy&) const = default;
};

struct SkinBitmapSizes {
  int caption_bar_width = 0, caption_bar_height = 0;
  int borders_width = 0, borders_height = 0;
  int cap_button_width = 0, cap_button_height = 0;
};

struct SkinWindow {
  int width = 0;   // outer size
  int height = 0;
  bool active = true;
  bool sizeable = false;   // only a sizeable window has maximise and minimise
  bool maximised = false;
};

enum class SkinButton { kNone, kMinimise, kMaximise, kClose };

// Caption button glyph numbers in CapButton.
inline constexpr int kCloseGlyph = 0;
inline constexpr int kRestoreGlyph = 1;
inline constexpr int kMaximiseGlyph = 2;
inline constexpr int kMinimiseGlyph = 3;

// Hit rectangles of the caption buttons; empty for a button not drawn.
struct SkinButtonRects {
  SkinRect minimise;
  SkinRect maximise;
  SkinRect close;
  bool operator==(const SkinButtonRects&) const = default;
};

struct SkinPaint {
  std::vector<SkinCopy> copies;   // in drawing order
  std::vector<SkinRect> gaps;     // filled with BackColor after the borders
  SkinButtonRects buttons;        // in window coordinates
};

// The copies that draw the skin onto a window. CaptionMid, BorderWidth and
// BorderHeight below 1 are raised to 1 in metrics, as painting does, so no
// count divides by zero. A bitmap of width 0 contributes nothing.
SkinPaint PaintSkin(ThemeMetrics& metrics, const SkinWindow& window, const SkinBitmapSizes& sizes);

// The caption buttons' hit rectangles of a window whose outer top-left
// corner lies at (screen_left, screen_top), by the formulas PaintSkin uses.
SkinButtonRects SkinButtonHitRects(const ThemeMetrics& metrics, const SkinWindow& window, bool cap_button_loaded,
                                   int screen_left, int screen_top);

// The button under (x, y), tested in the order minimise, maximise, close;
// the first two only on a sizeable window.
SkinButton HitTestSkinButtons(const SkinButtonRects& rects, bool sizeable, int x, int y);

// Left edge of the caption text of the given width; its top is CapTextPos.
inline int CaptionTextLeft(int window_width, int text_width) { return (window_width - text_width) / 2; }

// The content panel of a skinned window, just inside the skin's borders and
// below its caption bar, in client coordinates: the client area begins at
// the sizing frame, (kSmCxFrame, kSmCyFrame) from the window's outer corner.
// The panel never reaches over a border or out of the client area: its sides
// lie max(BorderWidth, kSmCxFrame) in from the window's, its bottom
// max(BorderHeight, kSmCyFrame) up from the window's.
SkinRect BackPanelRect(const ThemeMetrics& metrics, int window_width, int window_height);

// The window's shape. A rounded frame is the union of a rectangle with
// rounded corners (round_rect, corner ellipses ellipse x ellipse) and the
// rectangle rect below its corners; a plain frame is rect alone. Right and
// bottom edges lie outside, as the platform's regions take them.
struct SkinRegion {
  bool rounded = false;
  SkinRect round_rect;
  int ellipse = 0;
  SkinRect rect;

  // Whether the pixel (x, y) of the window belongs to the shape.
  bool Contains(int x, int y) const;
};

SkinRegion SkinWindowRegion(bool rounded_frame, int window_width, int window_height);

// The colour a CaptionBar's top-left pixel must have for a rounded frame.
inline constexpr std::uint32_t kRoundedFrameMarker = 0xFF00FF;

}  // namespace bookloom
