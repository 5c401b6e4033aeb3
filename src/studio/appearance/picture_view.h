#pragma once
// Pictures of the core (bitmaps, JPEGs, GIFs, icons) on screen: conversion
// to Qt images and the picture box the appearance pages show them in.
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <optional>

#include "core/appearance/bitmap.h"
#include "core/appearance/picture.h"

namespace bookloom::studio {

QImage ToQImage(const RgbaImage& image);
// The picture's pixels; a null image for no picture, an empty one, or one
// whose data cannot be decoded.
QImage PictureImage(const std::optional<Picture>& picture);
QPixmap PicturePixmap(const std::optional<Picture>& picture);

// A picture box. kAutoSize takes the picture's size (the box's own size
// while it holds none); kStretch fills the box; kStretchCentred stretches
// the picture to the box keeping its proportions, centred.
class TPictureView : public QFrame {
  Q_OBJECT
 public:
  enum class Fit { kAutoSize, kStretch, kStretchCentred };

  TPictureView(QSize box, Fit fit, QWidget* parent = nullptr);

  void SetPicture(const std::optional<Picture>& picture) { SetImage(PictureImage(picture)); }
  void SetImage(const QImage& image);
  const QImage& Image() const { return image_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QSize box_;
  Fit fit_;
  QImage image_;
};

}  // namespace bookloom::studio
