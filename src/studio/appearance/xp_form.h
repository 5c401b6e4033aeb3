#pragma once
// A window that wears a skin. While the skin is active the window has no
// caption of the window manager's: it paints the skin's caption bar,
// borders and caption buttons itself, where the core's skin geometry puts
// them, and answers the mouse on them (buttons, dragging the window by the
// caption, double-click to maximise). Everything the window shows goes on
// BackPanel, which sits inside the skin's borders and below its caption.
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include "core/appearance/skin_geometry.h"
#include "core/appearance/theme.h"

namespace bookloom::studio {

// The skin every skinned window of the process draws: the last one loaded.
ThemeState& ProcessThemeState();

// The window's shape for a skin, as a region of its pixels.
QRegion SkinRegionOf(const SkinRegion& region);

class TLumXpForm : public QDialog {
  Q_OBJECT
 public:
  // theme: the skin to draw; the process-wide one unless a test gives its own.
  explicit TLumXpForm(QWidget* parent = nullptr, ThemeState* theme = nullptr);

  QWidget* BackPanel;

  // Whether the window draws its skin. The window manager's caption is taken
  // away or given back at once; a window on show is shown again.
  bool SkinActive() const { return skin_active_; }
  void SetSkinActive(bool active);
  // A sizeable window has the maximise and minimise buttons too; a dialog
  // only the close button. A new window is sizeable.
  bool Sizeable() const { return sizeable_; }
  void SetSizeable(bool sizeable) { sizeable_ = sizeable; }

  ThemeState& Theme() { return *theme_; }
  const ThemeState& Theme() const { return *theme_; }

  // Hit rectangles of the caption buttons in screen coordinates; empty for a
  // button not drawn.
  QRect MinButtonRect() const;
  QRect MaxButtonRect() const;
  QRect CloseButtonRect() const;

  // Colours the window and its panel with the skin's BackColor and lays it
  // out (what showing the window does).
  void FormShow();
  // Shape, panel placement and a repaint for the window's current size.
  void FormResize();
  // Maximised windows go back to normal; others cover the screen's work area.
  void ToggleMaximize();

  // Paints the skin onto painter as the window shows it: the caption bar's
  // active or inactive half, the borders, the frame gaps, the caption text
  // and the caption buttons. Returns the paint the core computed.
  SkinPaint PaintSkin(QPainter& painter, bool active);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  // The caption button tests on a screen position (minimise and maximise
  // only on a sizeable window, then close); true when a button took it.
  bool FormClickAt(const QPoint& screen_position);

 private:
  SkinWindow Window() const;
  void StoreButtonRects(const SkinButtonRects& rects);
  void UpdateButtonRects();

  ThemeState* theme_;
  bool skin_active_ = false;
  bool sizeable_ = true;
  SkinButtonRects button_rects_;  // screen coordinates
  // A drag the window moves itself (where the window manager cannot): the
  // press position relative to the window's corner.
  bool dragging_ = false;
  QPoint drag_offset_;
  QRect normal_geometry_;
};

}  // namespace bookloom::studio
