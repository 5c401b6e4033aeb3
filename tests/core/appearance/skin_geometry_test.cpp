#include "core/appearance/skin_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace bookloom {
namespace {

std::vector<SkinCopy> CopiesOf(const SkinPaint& paint, SkinBitmap bitmap) {
  std::vector<SkinCopy> out;
  for (const SkinCopy& c : paint.copies)
    if (c.bitmap == bitmap) out.push_back(c);
  return out;
}

ThemeMetrics SmallTheme() {
  ThemeMetrics m;
  m.CaptionHeight = 20;
  m.CaptionLeft = 30;
  m.CaptionMid = 10;
  m.CaptionRight = 30;
  m.BorderWidth = 5;
  m.BorderHeight = 4;
  return m;
}

constexpr SkinBitmapSizes kSizes{200, 20, 25, 10, 76, 20};

TEST(SkinGeometryTest, CaptionPiecesOfAnInactiveWindow) {
  ThemeMetrics m = SmallTheme();
  const SkinPaint paint = PaintSkin(m, {100, 80, false, false, false}, kSizes);
  const std::vector<SkinCopy> caption = CopiesOf(paint, SkinBitmap::kCaptionBar);
  // Left piece, (100 - 30 - 30) div 10 + 1 = 5 middle pieces, right piece;
  // the inactive look is the bitmap's right half (from x = 100).
  ASSERT_EQ(caption.size(), 7u);
  EXPECT_EQ(caption[0], (SkinCopy{SkinBitmap::kCaptionBar, 100, 0, {0, 0, 30, 20}}));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(caption[1 + i], (SkinCopy{SkinBitmap::kCaptionBar, 130, 0, {30 + 10 * i, 0, 10, 20}})) << i;
  EXPECT_EQ(caption[6], (SkinCopy{SkinBitmap::kCaptionBar, 170, 0, {70, 0, 30, 20}}));

  ThemeMetrics active = SmallTheme();
  const SkinPaint lit = PaintSkin(active, {100, 80, true, false, false}, kSizes);
  EXPECT_EQ(lit.copies.front().source_x, 0);
  EXPECT_EQ(CopiesOf(lit, SkinBitmap::kCaptionBar).back().source_x, 70);
}

TEST(SkinGeometryTest, MiddlePieceCountTruncatesTowardZero) {
  const struct {
    int width;
    std::size_t middles;
  } cases[] = {{190, 1},   // (190 - 200) div 20 = 0: still one piece
               {150, 0},   // (150 - 200) div 20 = -2: none
               {200, 1},
               {221, 2}};
  for (const auto& c : cases) {
    ThemeMetrics m;  // 100 + 20 + 100
    const SkinPaint paint = PaintSkin(m, {c.width, 50, true, false, false}, kSizes);
    EXPECT_EQ(CopiesOf(paint, SkinBitmap::kCaptionBar).size(), c.middles + 2) << c.width;
  }
}

TEST(SkinGeometryTest, BorderEdgesAndCorners) {
  ThemeMetrics m = SmallTheme();
  const SkinPaint paint = PaintSkin(m, {100, 80, true, false, false}, kSizes);
  const std::vector<SkinCopy> borders = CopiesOf(paint, SkinBitmap::kBorders);
  // 80 div 4 + 1 left pieces, 100 div 5 + 1 bottom pieces, as many right
  // pieces as left ones, two corners.
  ASSERT_EQ(borders.size(), 21u + 21u + 21u + 2u);
  EXPECT_EQ(borders[0], (SkinCopy{SkinBitmap::kBorders, 0, 0, {0, 20, 5, 4}}));
  EXPECT_EQ(borders[20], (SkinCopy{SkinBitmap::kBorders, 0, 0, {0, 100, 5, 4}}));
  // Bottom edge: cell 2 from the bitmap's bottom rows.
  EXPECT_EQ(borders[21], (SkinCopy{SkinBitmap::kBorders, 10, 6, {0, 76, 5, 4}}));
  EXPECT_EQ(borders[41], (SkinCopy{SkinBitmap::kBorders, 10, 6, {100, 76, 5, 4}}));
  EXPECT_EQ(borders[42], (SkinCopy{SkinBitmap::kBorders, 15, 0, {95, 20, 5, 4}}));
  EXPECT_EQ(borders[63], (SkinCopy{SkinBitmap::kBorders, 20, 0, {95, 76, 5, 4}}));
  EXPECT_EQ(borders[64], (SkinCopy{SkinBitmap::kBorders, 5, 0, {0, 76, 5, 4}}));
  // The borders are wider than the frame: no gaps to fill.
  EXPECT_TRUE(paint.gaps.empty());
}

TEST(SkinGeometryTest, ThinBordersLeaveFrameGapsFilled) {
  ThemeMetrics m = SmallTheme();
  m.BorderWidth = 2;
  m.BorderHeight = 3;
  const SkinPaint paint = PaintSkin(m, {100, 80, true, false, false}, kSizes);
  ASSERT_EQ(paint.gaps.size(), 3u);
  EXPECT_EQ(paint.gaps[0], (SkinRect{2, 20, 2, 56}));
  EXPECT_EQ(paint.gaps[1], (SkinRect{96, 20, 2, 56}));
  EXPECT_EQ(paint.gaps[2], (SkinRect{2, 76, 96, 1}));
}

TEST(SkinGeometryTest, ZeroSizesAreRaisedToOneWhenPainting) {
  ThemeMetrics m = SmallTheme();
  m.CaptionMid = 0;
  m.BorderWidth = 0;
  m.BorderHeight = -2;
  const SkinPaint paint = PaintSkin(m, {70, 30, true, false, false}, kSizes);
  EXPECT_EQ(m.CaptionMid, 1);
  EXPECT_EQ(m.BorderWidth, 1);
  EXPECT_EQ(m.BorderHeight, 1);
  // (70 - 30 - 30) div 1 + 1 middle pieces between the two ends.
  EXPECT_EQ(CopiesOf(paint, SkinBitmap::kCaptionBar).size(), 11u + 2u);
  EXPECT_EQ(CopiesOf(paint, SkinBitmap::kBorders).size(), 31u + 71u + 31u + 2u);

  // Without bitmaps nothing is drawn and nothing is raised.
  ThemeMetrics bare = SmallTheme();
  bare.CaptionMid = 0;
  const SkinPaint none = PaintSkin(bare, {50, 30, true, true, false}, SkinBitmapSizes{});
  EXPECT_TRUE(none.copies.empty());
  EXPECT_EQ(bare.CaptionMid, 0);
  EXPECT_TRUE(none.buttons.close.Empty());
}

// A theme whose caption pieces lie far outside the window (a skin folder or
// an eBook's theme file is anybody's text) still paints in a moment: only
// the middle pieces that land on the window are copied.
TEST(SkinGeometryTest, MiddlePiecesOffTheWindowAreNotCopied) {
  static const struct {
    std::int32_t left, mid, right;
    std::size_t middles;  // middle pieces that touch the 100-pixel window
  } cases[] = {{-2'000'000'000, 1, 100, 1},   // all but the last lie left of the window
               {INT32_MIN, 1, INT32_MIN, 100},  // sums past the 32-bit range
               {-25, 10, 30, 8},              // the two wholly left of x = 0 are dropped
               {30, 10, -2'000'000'000, 7},   // the rest would lie right of the window
               {30, 10, 0, 7}};               // the eighth would start at x = 100
  for (const auto& c : cases) {
    ThemeMetrics m = SmallTheme();
    m.CaptionLeft = c.left;
    m.CaptionMid = c.mid;
    m.CaptionRight = c.right;
    const SkinPaint paint = PaintSkin(m, {100, 80, true, false, false}, kSizes);
    const std::vector<SkinCopy> caption = CopiesOf(paint, SkinBitmap::kCaptionBar);
    ASSERT_EQ(caption.size(), c.middles + 2) << c.left << " " << c.right;
    for (std::size_t i = 1; i + 1 < caption.size(); ++i) {
      EXPECT_LT(caption[i].dest.left, 100) << c.left << " " << i;
      EXPECT_GT(caption[i].dest.left + caption[i].dest.width, 0) << c.left << " " << i;
    }
  }
}

TEST(SkinGeometryTest, CaptionButtonsDependOnSizeableAndMaximised) {
  ThemeMetrics m = SmallTheme();
  const SkinPaint dialog = PaintSkin(m, {100, 80, true, false, false}, kSizes);
  const std::vector<SkinCopy> one = CopiesOf(dialog, SkinBitmap::kCapButton);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (SkinCopy{SkinBitmap::kCapButton, 0, 0, {78, 3, 19, 20}}));
  EXPECT_EQ(dialog.buttons.close, (SkinRect{78, 3, 19, 20}));
  EXPECT_TRUE(dialog.buttons.maximise.Empty());

  const SkinPaint maximised = PaintSkin(m, {100, 80, true, true, true}, kSizes);
  const std::vector<SkinCopy> three = CopiesOf(maximised, SkinBitmap::kCapButton);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[1], (SkinCopy{SkinBitmap::kCapButton, 19, 0, {58, 3, 19, 20}}));  // restore
  EXPECT_EQ(three[2], (SkinCopy{SkinBitmap::kCapButton, 57, 0, {38, 3, 19, 20}}));  // minimise
  const SkinPaint normal = PaintSkin(m, {100, 80, true, true, false}, kSizes);
  EXPECT_EQ(CopiesOf(normal, SkinBitmap::kCapButton)[1].source_x, 38);  // maximise glyph
}

TEST(SkinGeometryTest, HitRectanglesFollowTheWindowOnScreen) {
  const ThemeMetrics m = SmallTheme();
  const SkinWindow window{100, 80, true, true, false};
  const SkinButtonRects rects = SkinButtonHitRects(m, window, true, 300, 50);
  EXPECT_EQ(rects.close, (SkinRect{378, 53, 19, 20}));
  EXPECT_EQ(rects.maximise, (SkinRect{358, 53, 19, 20}));
  EXPECT_EQ(rects.minimise, (SkinRect{338, 53, 19, 20}));
  EXPECT_EQ(HitTestSkinButtons(rects, true, 378, 53), SkinButton::kClose);
  EXPECT_EQ(HitTestSkinButtons(rects, true, 396, 72), SkinButton::kClose);
  EXPECT_EQ(HitTestSkinButtons(rects, true, 397, 72), SkinButton::kNone);  // right edge is outside
  EXPECT_EQ(HitTestSkinButtons(rects, true, 340, 60), SkinButton::kMinimise);
  EXPECT_EQ(HitTestSkinButtons(rects, false, 340, 60), SkinButton::kNone);
  EXPECT_EQ(HitTestSkinButtons(rects, true, 360, 60), SkinButton::kMaximise);
  EXPECT_EQ(SkinButtonHitRects(m, window, false, 0, 0), SkinButtonRects{});
  // The same rectangles as painting, moved by the window position.
  ThemeMetrics paint_metrics = m;
  EXPECT_EQ(PaintSkin(paint_metrics, window, kSizes).buttons.close.Offset(300, 50), rects.close);
}

TEST(SkinGeometryTest, BackPanelSitsInsideBordersAndBelowCaption) {
  ThemeMetrics wide;  // borders 6 > frame 4
  EXPECT_EQ(BackPanelRect(wide, 400, 300), (SkinRect{2, 16, 388, 274}));
  ThemeMetrics thin;
  thin.BorderWidth = 2;
  thin.BorderHeight = 2;
  EXPECT_EQ(BackPanelRect(thin, 400, 300), (SkinRect{0, 16, 392, 276}));
}

// Whatever the border and caption sizes, the panel (placed in window
// coordinates) and the frame gaps cover no pixel that the skin's caption bar
// or borders draw, and together with them leave no pixel of the window
// unpainted between the caption bar and the bottom border.
TEST(SkinGeometryTest, PanelAndGapsNeverCoverTheSkin) {
  struct Case {
    int border_width, border_height, caption_height;
  };
  const Case cases[] = {{4, 4, 20}, {6, 6, 20}, {6, 6, 30}, {2, 3, 20}, {2, 2, 34}, {9, 1, 26}, {1, 8, 21}};
  constexpr int kWidth = 161;
  constexpr int kHeight = 97;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "border " << c.border_width << "x" << c.border_height << " caption "
                                    << c.caption_height);
    ThemeMetrics m = SmallTheme();
    m.BorderWidth = static_cast<std::int16_t>(c.border_width);
    m.BorderHeight = static_cast<std::int16_t>(c.border_height);
    m.CaptionHeight = c.caption_height;
    const SkinPaint paint = PaintSkin(m, {kWidth, kHeight, true, false, false}, kSizes);
    const SkinRect panel = BackPanelRect(m, kWidth, kHeight).Offset(kSmCxFrame, kSmCyFrame);
    auto skin_at = [&](int x, int y) {
      for (const SkinCopy& copy : paint.copies)
        if (copy.bitmap != SkinBitmap::kCapButton && copy.dest.Contains(x, y)) return true;
      return false;
    };
    auto gap_at = [&](int x, int y) {
      for (const SkinRect& gap : paint.gaps)
        if (gap.Contains(x, y)) return true;
      return false;
    };
    int covered = 0, holes = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool skin = skin_at(x, y);
        const bool over = panel.Contains(x, y) || gap_at(x, y);
        if (skin && over) ++covered;
        if (!skin && !over && y >= c.caption_height) ++holes;
      }
    EXPECT_EQ(covered, 0);
    EXPECT_EQ(holes, 0);
  }
}

TEST(SkinGeometryTest, WindowRegionRoundsOnlyTheTopCorners) {
  const SkinRegion round = SkinWindowRegion(true, 100, 60);
  EXPECT_EQ(round.round_rect, (SkinRect{0, 0, 101, 24}));
  EXPECT_EQ(round.ellipse, 12);
  EXPECT_EQ(round.rect, (SkinRect{0, 12, 101, 49}));
  EXPECT_FALSE(round.Contains(0, 0));
  EXPECT_FALSE(round.Contains(99, 0));
  EXPECT_TRUE(round.Contains(6, 0));
  EXPECT_TRUE(round.Contains(50, 0));
  EXPECT_TRUE(round.Contains(0, 12));
  EXPECT_TRUE(round.Contains(0, 59));
  EXPECT_TRUE(round.Contains(99, 59));
  EXPECT_FALSE(round.Contains(50, -1));

  const SkinRegion square = SkinWindowRegion(false, 100, 60);
  EXPECT_EQ(square.rect, (SkinRect{0, 0, 100, 60}));
  EXPECT_TRUE(square.Contains(0, 0));
  EXPECT_TRUE(square.Contains(99, 59));
  EXPECT_FALSE(square.Contains(100, 0));
}

TEST(SkinGeometryTest, CaptionTextIsCentred) {
  EXPECT_EQ(CaptionTextLeft(100, 40), 30);
  EXPECT_EQ(CaptionTextLeft(100, 41), 29);
  EXPECT_EQ(CaptionTextLeft(40, 45), -2);  // truncated toward zero
}

}  // namespace
}  // namespace bookloom
