#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/ui_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedLayout>

namespace bookloom::studio {

TLumFlatButton::TLumFlatButton(const QString& caption, QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setText(caption);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setFocusPolicy(Qt::StrongFocus);
}

TLumXPLabel::TLumXPLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setForegroundRole(QPalette::Link);
}

void TLumXPLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

void TLumXPLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

TLumEditButton::TLumEditButton(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  button_->setText("...");
  BindUiText(button_, "accessibleName", "Browse");
  BindUiText(button_, "toolTip", "Browse");
  setFocusProxy(edit_);
  connect(button_, &QToolButton::clicked, this, &TLumEditButton::browseClicked);
  connect(edit_, &QLineEdit::textChanged, this, &TLumEditButton::textChanged);
}

TLumStatusBar::TLumStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(true);
  // The first panel and the progress bar share one place.
  auto* first = new QWidget(this);
  auto* stack = new QStackedLayout(first);
  stack->setStackingMode(QStackedLayout::StackAll);
  panels_[0] = new QLabel(first);
  progress_ = new QProgressBar(first);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setObjectName("ProgressBar2");
  BindUiText(progress_, "accessibleName", "Progress");
  progress_->hide();
  stack->addWidget(panels_[0]);
  stack->addWidget(progress_);
  first->setFixedWidth(350);
  panels_[1] = new QLabel(this);
  panels_[1]->setMinimumWidth(50);
  for (QLabel* panel : panels_) panel->setTextInteractionFlags(Qt::NoTextInteraction);
  BindUiText(panels_[0], "accessibleName", "Status");
  BindUiText(panels_[1], "accessibleName", "Status 2");
  addWidget(first);
  addWidget(panels_[1], 1);
}

QString TLumStatusBar::PanelText(int panel) const { return panels_[panel == 0 ? 0 : 1]->text(); }

void TLumStatusBar::SetPanelText(int panel, const QString& text) { panels_[panel == 0 ? 0 : 1]->setText(text); }

void TLumStatusBar::SetPanelToolTip(int panel, const QString& text) {
  panels_[panel == 0 ? 0 : 1]->setToolTip(text);
}

}  // namespace bookloom::studio
