#include "studio/shell/tool_windows.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include "bookloom_version.h"
#include "core/shell/project_settings.h"
#include "studio/widgets/centre_on_screen.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

// The studio's pictures are a resource of its static library, which the
// linker leaves out unless it is initialised by name.
static void InitStudioPictures() { Q_INIT_RESOURCE(studio); }

namespace bookloom::studio {

void EnsureStudioPictures() {
  static const bool done = [] {
    InitStudioPictures();
    return true;
  }();
  (void)done;
}

TFrmSplash::TFrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Image1(new QLabel(this)),
      Timer1(new QTimer(this)) {
  EnsureStudioPictures();
  setObjectName("FrmSplash");
  setAccessibleName("Bookloom Studio");
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap(":/studio/splash.bmp"));
  Image1->setAccessibleName("Bookloom Studio");
  Image1->resize(400, 245);
  setFixedSize(400, 245);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] {
    Timer1->stop();
    hide();
  });
  Timer1->start();
  CentreOnScreen(*this);
}

void TFrmSplash::mousePressEvent(QMouseEvent* event) {
  Timer1->stop();
  hide();
  QWidget::mousePressEvent(event);
}

TFrmAbout::TFrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), Image1(new QLabel(this)),
      LumXPLabel1(new TLumXPLabel(FromUtf8(kMakerWebAddress), this)) {
  EnsureStudioPictures();
  setObjectName("FrmAbout");
  BindUiText(this, "windowTitle", "About Bookloom Studio");
  BindUiText(this, "accessibleName", "About Bookloom Studio");
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap(":/studio/about.bmp"));
  Image1->setAccessibleName("Bookloom Studio v" BOOKLOOM_SHORT_VERSION);
  Image1->setGeometry(0, 0, 400, 245);
  setFixedSize(400, 245);
  LumXPLabel1->setObjectName("LumXPLabel1");
  // The link lies on the picture's dark lower strip: a light link colour
  // reads there, the style's dark blue does not.
  QPalette link_palette = LumXPLabel1->palette();
  link_palette.setColor(QPalette::Link, QColor(0xbf, 0xdb, 0xff));
  LumXPLabel1->setPalette(link_palette);
  BindUiText(LumXPLabel1, "accessibleName", "Maker's web site");
  // The address as people say it, at the right end of the picture's dark
  // strip, clear of the maker's name drawn in its middle.
  QString address = FromUtf8(kMakerWebAddress);
  LumXPLabel1->setToolTip(address);
  address.remove(QRegularExpression("^https?://"));
  if (address.endsWith('/')) address.chop(1);
  LumXPLabel1->setText(address);
  LumXPLabel1->adjustSize();
  LumXPLabel1->move(400 - LumXPLabel1->width() - 10, 245 - LumXPLabel1->height() - 10);
  LumXPLabel1->raise();
  connect(LumXPLabel1, &TLumXPLabel::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(FromUtf8(kMakerWebAddress))); });
}

void TFrmAbout::mousePressEvent(QMouseEvent* event) {
  if (Image1->geometry().contains(event->position().toPoint())) accept();
  QDialog::mousePressEvent(event);
}

}  // namespace bookloom::studio
