#include "studio/contents/contents_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "core/platform/codepage.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/xp_tree_view.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

TFrmProp::TFrmProp(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(this)),
      Edit1(new QLineEdit(this)),
      Label2(new QLabel(this)),
      btnEdit1(new TLumEditButton(this)),
      LumFlatButton1(new TLumFlatButton(QString(), this)),
      LumFlatButton2(new TLumFlatButton(QString(), this)) {
  setObjectName("FrmProp");
  BindUiText(this, "windowTitle", "Property");
  BindUiText(this, "accessibleName", "Property");
  Label1->setObjectName("Label1");
  Edit1->setObjectName("Edit1");
  Label1->setBuddy(Edit1);
  Label2->setObjectName("Label2");
  btnEdit1->setObjectName("btnEdit1");
  Label2->setBuddy(btnEdit1->Edit());
  LumFlatButton1->setObjectName("LumFlatButton1");
  LumFlatButton1->setEnabled(false);
  LumFlatButton2->setObjectName("LumFlatButton2");
  for (TLumFlatButton* button : {LumFlatButton1, LumFlatButton2}) button->setMinimumWidth(75);

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(btnEdit1, 1, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(LumFlatButton1);
  buttons->addWidget(LumFlatButton2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);
  Edit1->setMinimumWidth(320);
  btnEdit1->setMinimumWidth(320);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Edit1, &QLineEdit::textChanged, this,
          [this](const QString& text) { LumFlatButton1->setEnabled(!text.isEmpty()); });
  connect(Edit1, &QLineEdit::returnPressed, this, [this] {
    if (LumFlatButton1->isEnabled()) accept();
  });
  connect(LumFlatButton1, &QToolButton::clicked, this, &QDialog::accept);
  connect(LumFlatButton2, &QToolButton::clicked, this, &QDialog::reject);
  connect(btnEdit1, &TLumEditButton::browseClicked, this, &TFrmProp::btnEdit1BrowseClick);
}

void TFrmProp::btnEdit1BrowseClick() {
  const QString name = FileDialogs::OpenFile(this, UiText("Open"), {}, kOpenFilter);
  if (!name.isEmpty()) btnEdit1->setText(name);
}

TFrmPop::TFrmPop(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), ChkBox1(new QCheckBox(this)) {
  setObjectName("FrmPop");
  BindUiText(this, "accessibleName", "Node image");
  // A raised frame round the picker, which has no window border.
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (int tag = 0; tag < 8; ++tag) {
    auto* button = new TLumFlatButton({}, frame);
    button->setObjectName(QString("btnImage%1").arg(tag));
    button->setProperty("tag", tag);
    button->setIcon(NodeImages()[tag]);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(26, 26);
    BindUiText(button, "accessibleName", "Image %1", {QString::number(tag)});
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    grid->addWidget(button, tag / 4, tag % 4);
    connect(button, &QToolButton::clicked, this, [this, tag] {
      const bool include_sub_nodes = ChkBox1->isChecked();
      close();
      emit imageChosen(tag, include_sub_nodes);
    });
    Buttons.append(button);
  }
  ChkBox1->setObjectName("ChkBox1");
  BindUiText(ChkBox1, "text", "Include sub nodes");
  BindUiText(ChkBox1, "accessibleName", "Include sub nodes");
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(4, 4, 4, 4);
  inner->setSpacing(4);
  inner->addLayout(grid);
  inner->addWidget(ChkBox1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  setAutoFillBackground(true);
}

void TFrmPop::Popup(const QPoint& global_pos) {
  adjustSize();
  move(global_pos);
  show();
  activateWindow();
  if (!Buttons.isEmpty()) Buttons.front()->setFocus();
}

TFrmWait::TFrmWait(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Panel1(new QLabel(this)) {
  setObjectName("FrmWait");
  setFixedSize(kWidth, kHeight);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setText(FromUtf8(DecodeToUtf8(kWaitText, kWaitTextCodePage)));
  Panel1->setAccessibleName(Panel1->text());
  setAccessibleName(Panel1->text());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel1);
}

void TFrmWait::ShowNow() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  show();
  raise();
  repaint();
}

}  // namespace bookloom::studio
