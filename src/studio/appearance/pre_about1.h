#pragma once
// The about-dialog previews without skin: TFrmPreAbout1 shows the HTML about
// pages as the eBook's about dialog will, and TFrmPreImage shows the about
// picture in a borderless window that a click closes.
#include <QDialog>
#include <QLabel>

#include "studio/appearance/preview_browser.h"

namespace bookloom::studio {

class TFrmPreAbout1 : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPreAbout1(QWidget* parent = nullptr);

  PreviewBrowser* EmbeddedWB1;

  // Shows the preview (modal, without blocking the caller): the window is
  // width x height, captioned caption, centred on its parent, and the
  // browser opens start_page. about_folder (ending in the separator) gives
  // the close address.
  void ShowPreview(int width, int height, const QString& caption, const QString& about_folder,
                   const QString& start_page);
};

class TFrmPreImage : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPreImage(QWidget* parent = nullptr);

  QLabel* Image1;

  // Shows image at its size, centred on the screen (modal, without blocking
  // the caller).
  void ShowImage(const QPixmap& image);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace bookloom::studio
