#include "studio/appearance/picture_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <exception>

namespace bookloom::studio {

QImage ToQImage(const RgbaImage& image) {
  if (image.Empty()) return {};
  QImage result(image.Width(), image.Height(), QImage::Format_RGBA8888);
  for (int y = 0; y < image.Height(); ++y) {
    auto* line = result.scanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba p = image.At(x, y);
      line[4 * x] = p.r;
      line[4 * x + 1] = p.g;
      line[4 * x + 2] = p.b;
      line[4 * x + 3] = p.a;
    }
  }
  return result;
}

QImage PictureImage(const std::optional<Picture>& picture) {
  if (!picture || picture->Empty()) return {};
  try {
    return ToQImage(picture->Decode());
  } catch (const std::exception&) {
    // The data was checked when it was loaded; a picture that still does not
    // decode is shown as no picture rather than failing the page.
    return {};
  }
}

QPixmap PicturePixmap(const std::optional<Picture>& picture) { return QPixmap::fromImage(PictureImage(picture)); }

TPictureView::TPictureView(QSize box, Fit fit, QWidget* parent) : QFrame(parent), box_(box), fit_(fit) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(sizeHint());
}

void TPictureView::SetImage(const QImage& image) {
  image_ = image;
  setFixedSize(sizeHint());
  updateGeometry();
  update();
}

QSize TPictureView::sizeHint() const {
  const int frame = 2 * frameWidth();
  const QSize inner = fit_ == Fit::kAutoSize && !image_.isNull() ? image_.size() : box_;
  return inner + QSize(frame, frame);
}

void TPictureView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect inner = contentsRect();
  QRect target = inner;
  if (fit_ == Fit::kStretchCentred) {
    const QSize scaled = image_.size().scaled(inner.size(), Qt::KeepAspectRatio);
    target = QRect(QPoint(0, 0), scaled);
    target.moveCenter(inner.center());
  }
  painter.drawImage(target, image_);
}

void TPictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QFrame::mouseReleaseEvent(event);
}

}  // namespace bookloom::studio
