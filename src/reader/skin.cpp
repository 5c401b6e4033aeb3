#include "reader/skin.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/appearance/system_metrics.h"
#include "core/platform/ini_text.h"
#include "core/platform/text.h"
#include "reader/book.h"

namespace bookloom::reader {

namespace {

nlohmann::json RectJson(const SkinRect& r) {
  return {{"x", r.left}, {"y", r.top}, {"w", r.width}, {"h", r.height}};
}

}  // namespace

ThemeMetrics ParseThemeMetrics(std::string_view ini) {
  // Read as the tool reads the same file (ProfileIni), so that the reader
  // draws the skin the studio previews.
  const std::vector<std::string> lines = SplitLines(ini);
  const IniText text(lines, kProfileRules);
  return ReadThemeMetrics([&](std::string_view section, std::string_view key) -> std::optional<std::int32_t> {
    return ParseInteger(text.Value(section, key).value_or(""));
  });
}

std::optional<ThemeMetrics> LoadSkin(MemberStore& settings) {
  const Member* ini = settings.Find(SkinMember(kSkinIni));
  if (ini == nullptr) return std::nullopt;
  const auto bytes = settings.Content(*ini);
  return ParseThemeMetrics(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string CssColour(std::int32_t colour) {
  const auto value = static_cast<std::uint32_t>(colour);
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  return text;
}

nlohmann::json SkinJson(const ThemeMetrics& m) {
  return {
      {"captionHeight", m.CaptionHeight},
      {"capTextPos", m.CapTextPos},
      {"colors",
       {{"capText", CssColour(m.CapTextColor)},
        {"text", CssColour(m.TextColor)},
        {"back", CssColour(m.BackColor)},
        {"tools", CssColour(m.ToolsColor)},
        {"high", CssColour(m.HighColor)},
        {"highBorder", CssColour(m.HighBorderColor)},
        {"highText", CssColour(m.HighTextColor)}}},
  };
}

nlohmann::json SkinLayoutJson(ThemeMetrics metrics, const SkinWindow& window, const SkinBitmapSizes& sizes,
                              bool rounded_frame) {
  const SkinPaint paint = PaintSkin(metrics, window, sizes);
  nlohmann::json copies = nlohmann::json::array();
  for (const SkinCopy& copy : paint.copies) {
    const char* bitmap = copy.bitmap == SkinBitmap::kCaptionBar ? "captionbar"
                         : copy.bitmap == SkinBitmap::kBorders  ? "borders"
                                                                : "capbutton";
    copies.push_back({{"bitmap", bitmap}, {"sx", copy.source_x}, {"sy", copy.source_y}, {"dest", RectJson(copy.dest)}});
  }
  nlohmann::json gaps = nlohmann::json::array();
  for (const SkinRect& gap : paint.gaps) gaps.push_back(RectJson(gap));
  // The panel is placed in client coordinates, and the client area (the
  // window less its sizing frame) clips what shows of it.
  const SkinRect placed = BackPanelRect(metrics, window.width, window.height).Offset(kSmCxFrame, kSmCyFrame);
  const int right = std::min(placed.Right(), window.width - kSmCxFrame);
  const int bottom = std::min(placed.Bottom(), window.height - kSmCyFrame);
  const int left = std::max(placed.left, kSmCxFrame);
  const int top = std::max(placed.top, kSmCyFrame);
  const SkinRect panel{left, top, std::max(0, right - left), std::max(0, bottom - top)};
  const SkinRegion region = SkinWindowRegion(rounded_frame, window.width, window.height);
  return {
      {"copies", copies},
      {"gaps", gaps},
      {"buttons",
       {{"minimise", RectJson(paint.buttons.minimise)},
        {"maximise", RectJson(paint.buttons.maximise)},
        {"close", RectJson(paint.buttons.close)}}},
      {"panel", RectJson(panel)},
      {"region", {{"rounded", region.rounded}, {"ellipse", region.ellipse}, {"roundRect", RectJson(region.round_rect)},
                  {"rect", RectJson(region.rect)}}},
      {"captionText", {{"y", metrics.CapTextPos}, {"color", CssColour(metrics.CapTextColor)}}},
      {"back", CssColour(metrics.BackColor)},
  };
}

}  // namespace bookloom::reader
