#include "studio/appearance/xp_form.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "studio/appearance/picture_view.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

// A theme colour (0x00BBGGRR) as a Qt colour.
QColor FromColorRef(std::int32_t ref) {
  const auto v = static_cast<std::uint32_t>(ref);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QRect ToQRect(const SkinRect& r) { return r.Empty() ? QRect() : QRect(r.left, r.top, r.width, r.height); }

// One 1:1 copy, its source clipped to the bitmap: a theme's metrics may ask
// for columns the bitmap does not have.
void Blit(QPainter& painter, const QImage& bitmap, const SkinCopy& copy) {
  const QRect source(copy.source_x, copy.source_y, copy.dest.width, copy.dest.height);
  const QRect clipped = source.intersected(bitmap.rect());
  if (clipped.isEmpty()) return;
  const QPoint dest(copy.dest.left + clipped.x() - source.x(), copy.dest.top + clipped.y() - source.y());
  painter.drawImage(dest, bitmap, clipped);
}

void SetBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
}

}  // namespace

ThemeState& ProcessThemeState() {
  static ThemeState state;
  return state;
}

QRegion SkinRegionOf(const SkinRegion& region) {
  QRegion shape(ToQRect(region.rect));
  if (!region.rounded) return shape;
  // The rounded band, row by row, as runs of the pixels the core's shape holds.
  const SkinRect& band = region.round_rect;
  for (int y = band.top; y < band.Bottom(); ++y) {
    int x = band.left;
    while (x < band.Right()) {
      while (x < band.Right() && !region.Contains(x, y)) ++x;
      const int start = x;
      while (x < band.Right() && region.Contains(x, y)) ++x;
      if (x > start) shape += QRect(start, y, x - start, 1);
    }
  }
  return shape;
}

TLumXpForm::TLumXpForm(QWidget* parent, ThemeState* theme)
    : QDialog(parent), BackPanel(new QWidget(this)), theme_(theme ? theme : &ProcessThemeState()) {
  BackPanel->setObjectName("BackPanel");
  BindUiText(BackPanel, "accessibleName", "Window content");
  BackPanel->setAutoFillBackground(true);
  // The skin paints every pixel; nothing is erased beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

void TLumXpForm::SetSkinActive(bool active) {
  if (active == skin_active_) return;
  skin_active_ = active;
  const bool visible = isVisible();
  // The skin's caption bar stands in for the window manager's caption.
  setWindowFlag(Qt::FramelessWindowHint, active);
  if (!active) clearMask();
  if (visible) show();
  FormResize();
}

SkinWindow TLumXpForm::Window() const {
  SkinWindow window;
  window.width = width();
  window.height = height();
  window.active = isActiveWindow();
  window.sizeable = sizeable_;
  window.maximised = isMaximized();
  return window;
}

void TLumXpForm::FormShow() {
  const QColor back = FromColorRef(theme_->metrics.BackColor);
  SetBackground(*BackPanel, back);
  SetBackground(*this, back);
  FormResize();
}

void TLumXpForm::FormResize() {
  if (!skin_active_) {
    BackPanel->setGeometry(rect());
    return;
  }
  setMask(SkinRegionOf(SkinWindowRegion(theme_->RoundedFrame, width(), height())));
  // The panel is placed in client coordinates, which begin at the sizing
  // frame; the client area (the window less its frame) bounds it.
  const QRect client(kSmCxFrame, kSmCyFrame, width() - 2 * kSmCxFrame, height() - 2 * kSmCyFrame);
  const QRect panel = ToQRect(BackPanelRect(theme_->metrics, width(), height()).Offset(kSmCxFrame, kSmCyFrame));
  BackPanel->setGeometry(panel.intersected(client));
  UpdateButtonRects();
  update();
}

SkinPaint TLumXpForm::PaintSkin(QPainter& painter, bool active) {
  SkinWindow window = Window();
  window.active = active;
  const SkinPaint paint = bookloom::PaintSkin(theme_->metrics, window, theme_->BitmapSizes());
  const ThemeMetrics& m = theme_->metrics;
  const QImage caption = ToQImage(theme_->CaptionBar);
  const QImage borders = ToQImage(theme_->Borders);
  const QImage buttons = ToQImage(theme_->CapButton);
  auto bitmap = [&](SkinBitmap which) -> const QImage& {
    return which == SkinBitmap::kCaptionBar ? caption : which == SkinBitmap::kBorders ? borders : buttons;
  };

  // The window's own colour under the skin, as an unpainted client shows it.
  painter.fillRect(rect(), FromColorRef(m.BackColor));
  for (const SkinCopy& copy : paint.copies)
    if (copy.bitmap != SkinBitmap::kCapButton) Blit(painter, bitmap(copy.bitmap), copy);
  for (const SkinRect& gap : paint.gaps) painter.fillRect(ToQRect(gap), FromColorRef(m.BackColor));

  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(FromColorRef(m.CapTextColor));
  const QFontMetrics metrics(bold);
  const QString title = windowTitle();
  painter.drawText(QPoint(CaptionTextLeft(window.width, metrics.horizontalAdvance(title)), m.CapTextPos + metrics.ascent()),
                   title);

  for (const SkinCopy& copy : paint.copies)
    if (copy.bitmap == SkinBitmap::kCapButton) Blit(painter, buttons, copy);
  return paint;
}

void TLumXpForm::StoreButtonRects(const SkinButtonRects& rects) {
  button_rects_ = rects;
  if (!sizeable_) button_rects_.maximise = button_rects_.minimise = SkinRect{};
}

QRect TLumXpForm::MinButtonRect() const { return ToQRect(button_rects_.minimise); }
QRect TLumXpForm::MaxButtonRect() const { return ToQRect(button_rects_.maximise); }
QRect TLumXpForm::CloseButtonRect() const { return ToQRect(button_rects_.close); }

void TLumXpForm::UpdateButtonRects() {
  if (!skin_active_) return;
  const QPoint corner = frameGeometry().topLeft();
  StoreButtonRects(
      SkinButtonHitRects(theme_->metrics, Window(), !theme_->CapButton.Empty(), corner.x(), corner.y()));
}

void TLumXpForm::ToggleMaximize() {
  if (isMaximized()) {
    showNormal();
    if (normal_geometry_.isValid()) setGeometry(normal_geometry_);
    return;
  }
  normal_geometry_ = geometry();
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  if (const QScreen* on = screen()) setGeometry(on->availableGeometry());
  show();
}

bool TLumXpForm::FormClickAt(const QPoint& screen_position) {
  switch (HitTestSkinButtons(button_rects_, sizeable_, screen_position.x(), screen_position.y())) {
    case SkinButton::kMinimise:
      showMinimized();
      return true;
    case SkinButton::kMaximise:
      ToggleMaximize();
      return true;
    case SkinButton::kClose:
      close();
      return true;
    case SkinButton::kNone:
      break;
  }
  return false;
}

void TLumXpForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TLumXpForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

void TLumXpForm::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  UpdateButtonRects();
}

void TLumXpForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!skin_active_) {
    painter.fillRect(rect(), palette().color(QPalette::Window));
    return;
  }
  const SkinPaint paint = PaintSkin(painter, isActiveWindow());
  const QPoint corner = frameGeometry().topLeft();
  SkinButtonRects rects = paint.buttons;
  rects.close = rects.close.Offset(corner.x(), corner.y());
  rects.maximise = rects.maximise.Offset(corner.x(), corner.y());
  rects.minimise = rects.minimise.Offset(corner.x(), corner.y());
  StoreButtonRects(rects);
}

void TLumXpForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The caption shows its active or inactive half, the maximise button its
  // maximise or restore glyph.
  if (skin_active_ && (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange))
    update();
}

void TLumXpForm::mousePressEvent(QMouseEvent* event) {
  if (!skin_active_ || event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  const QPoint at = event->globalPosition().toPoint();
  if (FormClickAt(at) || isMaximized()) return;
  // Anywhere else the skin shows, the press moves the window: through the
  // window manager where it offers that, else by following the mouse.
  if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) return;
  dragging_ = true;
  drag_offset_ = at - frameGeometry().topLeft();
}

void TLumXpForm::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - drag_offset_);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void TLumXpForm::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}

void TLumXpForm::mouseDoubleClickEvent(QMouseEvent* event) {
  if (skin_active_ && sizeable_ && event->button() == Qt::LeftButton) {
    ToggleMaximize();
    return;
  }
  QDialog::mouseDoubleClickEvent(event);
}

}  // namespace bookloom::studio
