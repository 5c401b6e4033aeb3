#pragma once
// The tool's own small windows: the splash shown while the studio starts
// and the about box.
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace bookloom::studio {

class TLumXPLabel;

// The splash: borderless, 400 x 245, centred; hides itself on the first
// tick of its timer (1000 ms, and only once the event loop runs) or when
// its picture is clicked.
class TFrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmSplash(QWidget* parent = nullptr);

  QLabel* Image1;
  QTimer* Timer1;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The about box: borderless, sized to its picture, centred; clicking the
// picture (or Escape) closes it, the link opens the maker's web address.
class TFrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmAbout(QWidget* parent = nullptr);

  QLabel* Image1;
  TLumXPLabel* LumXPLabel1;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// Makes the studio's own pictures (splash, about box, window icon) loadable
// from ":/studio"; the windows that show them call it.
void EnsureStudioPictures();

}  // namespace bookloom::studio
