#include "studio/appearance/pre_about1.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "studio/widgets/centre_on_screen.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

TFrmPreAbout1::TFrmPreAbout1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      EmbeddedWB1(new PreviewBrowser(PreviewBrowser::Keys::kSwallowed, this)) {
  setObjectName("FrmPreAbout1");
  BindUiText(this, "windowTitle", "About");
  BindUiText(this, "accessibleName", "About dialog preview");
  setWindowModality(Qt::ApplicationModal);
  EmbeddedWB1->setObjectName("EmbeddedWB1");
  BindUiText(EmbeddedWB1, "accessibleName", "About dialog page");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(EmbeddedWB1);
  // The close is answered once the browser's own handler has returned.
  connect(EmbeddedWB1, &PreviewBrowser::closeRequested, this, &QDialog::reject, Qt::QueuedConnection);
}

void TFrmPreAbout1::ShowPreview(int width, int height, const QString& caption, const QString& about_folder,
                                const QString& start_page) {
  setWindowTitle(caption);
  // width and height are the window's outer size. The window manager frames
  // the preview as it frames the main window, whose frame is known already.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  const QSize frame = owner ? owner->frameGeometry().size() - owner->geometry().size() : QSize();
  setFixedSize((QSize(width, height) - frame.expandedTo(QSize(0, 0))).expandedTo(QSize(0, 0)));
  if (owner) {
    QRect outer(QPoint(0, 0), QSize(width, height));
    outer.moveCenter(owner->frameGeometry().center());
    move(outer.topLeft());
  }
  EmbeddedWB1->SetAboutFolder(about_folder);
  show();
  // Without a start page the dialog is empty.
  EmbeddedWB1->NavigateTo(start_page.isEmpty() ? QStringLiteral("about:blank") : start_page);
}

TFrmPreImage::TFrmPreImage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), Image1(new QLabel(this)) {
  setObjectName("FrmPreImage");
  BindUiText(this, "accessibleName", "About picture preview");
  setWindowModality(Qt::ApplicationModal);
  Image1->setObjectName("Image1");
  BindUiText(Image1, "accessibleName", "About picture");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Image1);
}

void TFrmPreImage::ShowImage(const QPixmap& image) {
  Image1->setPixmap(image);
  Image1->setFixedSize(image.size());
  setFixedSize(image.size());
  CentreOnScreen(*this);
  show();
}

void TFrmPreImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) accept();
  QDialog::mousePressEvent(event);
}

}  // namespace bookloom::studio
