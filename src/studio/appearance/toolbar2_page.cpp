#include "studio/appearance/toolbar2_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/shell/project_reset.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {


}  // namespace

Toolbar2Page::Toolbar2Page(PageHost& form, QWidget* parent)
    : SettingsPage(form, "toolbar2", parent), GroupBoxLogo(new QGroupBox(this)),
      Image_logo(new TPictureView(QSize(100, 30), TPictureView::Fit::kStretch, GroupBoxLogo)),
      FlatButton6(new TLumFlatButton(QString(), GroupBoxLogo)), ChkBoxlogo(new QCheckBox(GroupBoxLogo)),
      LabelLink(new QLabel(GroupBoxLogo)), EditLogoURL(new QLineEdit(GroupBoxLogo)),
      LabelLogoHeight(new QLabel(GroupBoxLogo)),
      UpDown_Height1(MakeUpDown("logoheight", GroupBoxLogo)),
      LabelLogoWidth(new QLabel(GroupBoxLogo)),
      UpDown_Width1(MakeUpDown("logowidth", GroupBoxLogo)),
      LumFlatButton3(new TLumFlatButton(QString(), GroupBoxLogo)), GroupBoxBackground(new QGroupBox(this)),
      Image7(new TPictureView(QSize(107, 47), TPictureView::Fit::kStretchCentred, GroupBoxBackground)),
      ChkBoxBg(new QCheckBox(GroupBoxBackground)), FlatButton7(new TLumFlatButton(QString(), GroupBoxBackground)),
      LumFlatButton2(new TLumFlatButton(QString(), GroupBoxBackground)), GroupBoxStatusbar(new QGroupBox(this)),
      ChkBoxStubar(new QCheckBox(GroupBoxStatusbar)), LabelText1(new QLabel(GroupBoxStatusbar)),
      Edit16(new QLineEdit(GroupBoxStatusbar)), LabelText2(new QLabel(GroupBoxStatusbar)),
      Edit17(new QLineEdit(GroupBoxStatusbar)), LumFlatButton4(new TLumFlatButton(QString(), GroupBoxStatusbar)) {
  GroupBoxLogo->setObjectName("GroupBoxLogo");
  Image_logo->setObjectName("Image_logo");
  FlatButton6->setObjectName("FlatButton6");
  NameFromTable(ChkBoxlogo, "Labels", kLogoVisible);
  EditLogoURL->setObjectName("EditLogoURL");
  LumFlatButton3->setObjectName("LumFlatButton3");
  GroupBoxBackground->setObjectName("GroupBoxBackground");
  Image7->setObjectName("Image7");
  NameFromTable(ChkBoxBg, "Labels", kBackgroundVisible);
  FlatButton7->setObjectName("FlatButton7");
  LumFlatButton2->setObjectName("LumFlatButton2");
  GroupBoxStatusbar->setObjectName("GroupBoxStatusbar");
  NameFromTable(ChkBoxStubar, "Labels", kStatusBarVisible);
  NameFromTable(Edit16, "Product");
  NameFromTable(Edit17, "Copyright");
  LumFlatButton4->setObjectName("LumFlatButton4");
  BindUiText(Image_logo, "accessibleName", "Logo picture");
  BindUiText(Image7, "accessibleName", "Toolbar background picture");
  LabelLink->setBuddy(EditLogoURL);
  LabelLogoHeight->setBuddy(UpDown_Height1);
  LabelLogoWidth->setBuddy(UpDown_Width1);
  LabelText1->setBuddy(Edit16);
  LabelText2->setBuddy(Edit17);

  // Logo: picture and its buttons on the left, link and size on the right.
  auto* logo = new QGridLayout(GroupBoxLogo);
  auto* logo_picture = new QVBoxLayout;
  logo_picture->addWidget(Image_logo, 0, Qt::AlignLeft);
  logo_picture->addWidget(ChkBoxlogo);
  logo_picture->addStretch(1);
  logo->addLayout(logo_picture, 0, 0, 3, 1);
  logo->addWidget(LabelLink, 0, 1);
  logo->addWidget(EditLogoURL, 0, 2, 1, 4);
  logo->addWidget(LabelLogoHeight, 1, 1);
  logo->addWidget(UpDown_Height1, 1, 2);
  logo->addWidget(LabelLogoWidth, 1, 3, Qt::AlignRight);
  logo->addWidget(UpDown_Width1, 1, 4);
  auto* logo_buttons = new QHBoxLayout;
  logo_buttons->addStretch(1);
  logo_buttons->addWidget(FlatButton6);
  logo_buttons->addWidget(LumFlatButton3);
  logo->addLayout(logo_buttons, 2, 1, 1, 5);
  logo->setColumnMinimumWidth(0, 120);
  logo->setColumnMinimumWidth(3, 60);
  logo->setColumnStretch(5, 1);

  auto* background = new QGridLayout(GroupBoxBackground);
  background->addWidget(Image7, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
  background->addWidget(ChkBoxBg, 0, 1);
  auto* background_buttons = new QHBoxLayout;
  background_buttons->addStretch(1);
  background_buttons->addWidget(FlatButton7);
  background_buttons->addWidget(LumFlatButton2);
  background->addLayout(background_buttons, 1, 1);
  background->setColumnMinimumWidth(0, 120);
  background->setColumnStretch(1, 1);

  auto* status = new QGridLayout(GroupBoxStatusbar);
  status->addWidget(ChkBoxStubar, 0, 0, 1, 2);
  status->addWidget(LabelText1, 1, 0);
  status->addWidget(Edit16, 1, 1);
  status->addWidget(LabelText2, 2, 0);
  status->addWidget(Edit17, 2, 1);
  auto* status_buttons = new QHBoxLayout;
  status_buttons->addStretch(1);
  status_buttons->addWidget(LumFlatButton4);
  status->addLayout(status_buttons, 3, 0, 1, 2);
  status->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBoxLogo);
  layout->addWidget(GroupBoxBackground);
  layout->addWidget(GroupBoxStatusbar);
  layout->addStretch(1);

  auto guarded = [this](void (Toolbar2Page::*handler)()) { return GuardedSlot(this, handler); };
  connect(FlatButton6, &QToolButton::clicked, this, guarded(&Toolbar2Page::FlatButton6Click));
  connect(FlatButton7, &QToolButton::clicked, this, guarded(&Toolbar2Page::FlatButton7Click));
  connect(ChkBoxlogo, &QCheckBox::clicked, this, guarded(&Toolbar2Page::ChkBoxlogoClick));
  connect(ChkBoxBg, &QCheckBox::clicked, this, guarded(&Toolbar2Page::ChkBoxBgClick));
  connect(ChkBoxStubar, &QCheckBox::clicked, this, guarded(&Toolbar2Page::ChkBoxStubarClick));
  connect(LumFlatButton3, &QToolButton::clicked, this, guarded(&Toolbar2Page::LumFlatButton3Click));
  connect(LumFlatButton2, &QToolButton::clicked, this, guarded(&Toolbar2Page::LumFlatButton2Click));
  connect(LumFlatButton4, &QToolButton::clicked, this, guarded(&Toolbar2Page::LumFlatButton4Click));
  BindText(EditLogoURL, &TProjectSettings::LogoUrl);
  BindText(Edit16, &TProjectSettings::Product);
  BindText(Edit17, &TProjectSettings::Copyright);
  BindUpDown(UpDown_Height1, &TProjectSettings::logoheight);
  BindUpDown(UpDown_Width1, &TProjectSettings::logowidth);

  ApplyTexts(InterfaceTexts::English());
  ShowProject();
}

void Toolbar2Page::ApplyTexts(const InterfaceTexts& texts) {
  const auto& s = texts.strings;
  GroupBoxLogo->setTitle(FromUtf8(s.logo));
  ChkBoxlogo->setText(FromUtf8(s.logo_visible));
  LabelLink->setText(FromUtf8(s.logo_link));
  FlatButton6->setText(FromUtf8(s.logo_change));
  LabelLogoHeight->setText(FromUtf8(s.logo_height));
  LabelLogoWidth->setText(FromUtf8(s.logo_width));
  GroupBoxBackground->setTitle(FromUtf8(s.background));
  ChkBoxBg->setText(FromUtf8(s.background_visible));
  FlatButton7->setText(FromUtf8(s.background_change));
  GroupBoxStatusbar->setTitle(FromUtf8(s.status_bar));
  ChkBoxStubar->setText(FromUtf8(s.status_bar_visible));
  LabelText1->setText(FromUtf8(s.status_text1));
  LabelText2->setText(FromUtf8(s.status_text2));
  for (TLumFlatButton* button : {LumFlatButton3, LumFlatButton2, LumFlatButton4})
    button->setText(FromUtf8(s.set_as_default));

  // Accessible names say which group a repeated caption belongs to.
  const QString logo = GroupBoxLogo->title();
  const QString background = GroupBoxBackground->title();
  const QString status = GroupBoxStatusbar->title();
  ChkBoxlogo->setAccessibleName(logo + ": " + ChkBoxlogo->text());
  FlatButton6->setAccessibleName(logo + ": " + FlatButton6->text());
  EditLogoURL->setAccessibleName(logo + ": " + LabelLink->text());
  UpDown_Height1->setAccessibleName(logo + ": " + LabelLogoHeight->text());
  UpDown_Width1->setAccessibleName(logo + ": " + LabelLogoWidth->text());
  LumFlatButton3->setAccessibleName(logo + ": " + LumFlatButton3->text());
  ChkBoxBg->setAccessibleName(background + ": " + ChkBoxBg->text());
  FlatButton7->setAccessibleName(background + ": " + FlatButton7->text());
  LumFlatButton2->setAccessibleName(background + ": " + LumFlatButton2->text());
  ChkBoxStubar->setAccessibleName(status + ": " + ChkBoxStubar->text());
  Edit16->setAccessibleName(status + ": " + LabelText1->text());
  Edit17->setAccessibleName(status + ": " + LabelText2->text());
  LumFlatButton4->setAccessibleName(status + ": " + LumFlatButton4->text());
}

void Toolbar2Page::ShowProject() {
  showing_ = true;
  const TProjectSettings& s = project().settings;
  ChkBoxlogo->setChecked(s.Labels[kLogoVisible]);
  ChkBoxBg->setChecked(s.Labels[kBackgroundVisible]);
  ChkBoxStubar->setChecked(s.Labels[kStatusBarVisible]);
  EditLogoURL->setText(FromRecord(s.LogoUrl));
  Edit16->setText(FromRecord(s.Product));
  Edit17->setText(FromRecord(s.Copyright));
  Image_logo->SetPicture(project().pictures.logo);
  Image7->SetPicture(project().pictures.toolbar_background);
  showing_ = false;
  ShowLogoSize();
  UpdateEnabled();
}

void Toolbar2Page::ShowLogoSize() {
  showing_ = true;
  UpDown_Height1->setValue(project().settings.logoheight.Position());
  UpDown_Width1->setValue(project().settings.logowidth.Position());
  showing_ = false;
}

void Toolbar2Page::UpdateEnabled() {
  const bool logo = ChkBoxlogo->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FlatButton6, EditLogoURL, UpDown_Height1, UpDown_Width1})
    w->setEnabled(logo);
  FlatButton7->setEnabled(ChkBoxBg->isChecked());
  Edit16->setEnabled(ChkBoxStubar->isChecked());
  Edit17->setEnabled(ChkBoxStubar->isChecked());
}

void Toolbar2Page::FlatButton6Click() {
  const QString file = FileDialogs::OpenFile(this, UiText("Open"), QString(), kOpenLogoFilter);
  if (file.isEmpty()) return;
  project().pictures.logo = Picture::LoadFile(ToRecord(file));
  Image_logo->SetPicture(project().pictures.logo);
  emit projectChanged();
}

void Toolbar2Page::FlatButton7Click() {
  const QString file = FileDialogs::OpenFile(this, UiText("Open"), QString(), kOpenBitmapFilter);
  if (file.isEmpty()) return;
  // The background is a Windows bitmap: any other file is refused.
  project().pictures.toolbar_background = Picture::LoadBitmapFile(ToRecord(file));
  Image7->SetPicture(project().pictures.toolbar_background);
  emit projectChanged();
}

void Toolbar2Page::ChkBoxlogoClick() {
  project().settings.Labels[kLogoVisible] = ChkBoxlogo->isChecked();
  UpdateEnabled();
  emit projectChanged();
}

void Toolbar2Page::ChkBoxBgClick() {
  project().settings.Labels[kBackgroundVisible] = ChkBoxBg->isChecked();
  UpdateEnabled();
  emit projectChanged();
}

void Toolbar2Page::ChkBoxStubarClick() {
  project().settings.Labels[kStatusBarVisible] = ChkBoxStubar->isChecked();
  UpdateEnabled();
  emit projectChanged();
}

void Toolbar2Page::LumFlatButton3Click() {
  form().ReportDefaultsSaved(SaveLogoDefaults(project(), form().environment().tool_folder));
}

void Toolbar2Page::LumFlatButton2Click() {
  form().ReportDefaultsSaved(SaveBackgroundDefault(project(), form().environment().tool_folder));
}

void Toolbar2Page::LumFlatButton4Click() {
  form().ReportDefaultsSaved(SaveStatusBarDefaults(project(), form().environment().tool_folder));
}

}  // namespace bookloom::studio
