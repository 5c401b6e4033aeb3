#include "studio/appearance/option_page.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "bookloom_version.h"
#include "core/appearance/icon.h"
#include "core/shell/project_reset.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

constexpr std::string_view kIconFilter = "Icons (*.ico)|*.ico";
constexpr std::string_view kPageFilter =
    "Web page(*.htm;*.html)|*.htm;*.html|All Image (*.jpg;*.jpeg;*.png;*.bmp;*.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "GIF Image File(*.gif)|*.gif";
// The icon refusal is captioned with the tool's versioned name.
constexpr char kIconMessageCaption[] = "Bookloom Studio v" BOOKLOOM_SHORT_VERSION;

}  // namespace

OptionPage::OptionPage(PageHost& form, QWidget* parent)
    : SettingsPage(form, "option", parent), GroupBoxOptions(new QGroupBox(this)),
      LabelTitle(new QLabel(GroupBoxOptions)), Edit_title(new QLineEdit(GroupBoxOptions)),
      LabelHome(new QLabel(GroupBoxOptions)), LabelDefault(new QLabel(GroupBoxOptions)),
      GroupBoxIcon(new QGroupBox(this)),
      Image_Icon(new TPictureView(QSize(32, 32), TPictureView::Fit::kStretchCentred, GroupBoxIcon)),
      LabelIconNote(new QLabel(GroupBoxIcon)),
      FlatButton8(new TLumFlatButton(QString(), GroupBoxIcon)),
      LumFlatButton1(new TLumFlatButton(QString(), GroupBoxIcon)), GroupBoxDisplay(new QGroupBox(this)),
      ChkBoxMax(new QCheckBox(GroupBoxDisplay)), LabelDisplayWidth(new QLabel(GroupBoxDisplay)),
      UpDown_Width2(MakeUpDown("FormWidth", GroupBoxDisplay)),
      LabelDisplayHeight(new QLabel(GroupBoxDisplay)),
      UpDown_Height2(MakeUpDown("FormHeight", GroupBoxDisplay)),
      GroupBoxReader(new QGroupBox(this)), LabelContentsWidth(new QLabel(GroupBoxReader)),
      UpDown_ConWidth(MakeUpDown("ContentsWidth", GroupBoxReader)) {
  GroupBoxOptions->setObjectName("GroupBoxOptions");
  NameFromTable(Edit_title, "Title");
  auto* home = MakeSettingEditButton(GroupBoxOptions, Edit_HomePage, "Homepage", FlatButton11, "FlatButton11");
  auto* first = MakeSettingEditButton(GroupBoxOptions, Edit_DeFault, "Default", FlatButton12, "FlatButton12");
  LabelTitle->setBuddy(Edit_title);
  LabelHome->setBuddy(Edit_HomePage);
  LabelDefault->setBuddy(Edit_DeFault);
  auto* options = new QGridLayout(GroupBoxOptions);
  options->addWidget(LabelTitle, 0, 0);
  options->addWidget(Edit_title, 0, 1);
  options->addWidget(LabelHome, 1, 0);
  options->addWidget(home, 1, 1);
  options->addWidget(LabelDefault, 2, 0);
  options->addWidget(first, 2, 1);
  options->setColumnStretch(1, 1);

  GroupBoxIcon->setObjectName("GroupBoxIcon");
  Image_Icon->setObjectName("Image_Icon");
  BindUiText(Image_Icon, "accessibleName", "eBook icon");
  FlatButton8->setObjectName("FlatButton8");
  LumFlatButton1->setObjectName("LumFlatButton1");
  auto* icon = new QGridLayout(GroupBoxIcon);
  icon->addWidget(Image_Icon, 0, 0, 3, 1, Qt::AlignLeft | Qt::AlignTop);
  BindUiText(LabelIconNote, "text", "32X32 256 Color");
  icon->addWidget(LabelIconNote, 0, 1);
  icon->addWidget(FlatButton8, 1, 1, Qt::AlignLeft);
  icon->addWidget(LumFlatButton1, 2, 1, Qt::AlignLeft);
  icon->setColumnMinimumWidth(0, 44);
  icon->setColumnStretch(1, 1);

  GroupBoxDisplay->setObjectName("GroupBoxDisplay");
  NameFromTable(ChkBoxMax, "MaxShow");
  LabelDisplayWidth->setBuddy(UpDown_Width2);
  LabelDisplayHeight->setBuddy(UpDown_Height2);
  auto* display = new QGridLayout(GroupBoxDisplay);
  display->addWidget(ChkBoxMax, 0, 0, 1, 3);
  display->addWidget(LabelDisplayWidth, 1, 0);
  display->addWidget(UpDown_Width2, 1, 1);
  display->addWidget(LabelDisplayHeight, 2, 0);
  display->addWidget(UpDown_Height2, 2, 1);
  display->setColumnStretch(2, 1);

  GroupBoxReader->setObjectName("GroupBoxReader");
  auto* reader = new QGridLayout(GroupBoxReader);
  for (std::size_t i = 0; i < kOtherFlagCount; ++i) {
    auto* box = new QCheckBox(GroupBoxReader);
    NameFromTable(box, "other", i);
    CheckBoxOther[i] = box;
    reader->addWidget(box, static_cast<int>(i), 0, 1, 3);
    connect(box, &QCheckBox::clicked, this, [this, i](bool checked) {
      project().settings.other[i] = checked;
      emit projectChanged();
    });
  }
  LabelContentsWidth->setBuddy(UpDown_ConWidth);
  reader->addWidget(LabelContentsWidth, static_cast<int>(kOtherFlagCount), 0);
  reader->addWidget(UpDown_ConWidth, static_cast<int>(kOtherFlagCount), 1);
  reader->setColumnStretch(2, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(GroupBoxIcon);
  right->addWidget(GroupBoxDisplay);
  right->addStretch(1);
  auto* lower = new QHBoxLayout;
  lower->addWidget(GroupBoxReader, 1);
  lower->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBoxOptions);
  layout->addLayout(lower);
  layout->addStretch(1);

  auto guarded = [this](void (OptionPage::*handler)()) { return GuardedSlot(this, handler); };
  connect(FlatButton8, &QToolButton::clicked, this, guarded(&OptionPage::FlatButton8Click));
  connect(FlatButton11, &QToolButton::clicked, this, guarded(&OptionPage::FlatButton11Click));
  connect(FlatButton12, &QToolButton::clicked, this, guarded(&OptionPage::FlatButton12Click));
  connect(LumFlatButton1, &QToolButton::clicked, this, guarded(&OptionPage::LumFlatButton1Click));
  BindText(Edit_title, &TProjectSettings::Title);
  BindText(Edit_HomePage, &TProjectSettings::Homepage);
  BindText(Edit_DeFault, &TProjectSettings::Default);
  connect(ChkBoxMax, &QCheckBox::clicked, this, [this](bool checked) {
    project().settings.MaxShow = checked;
    emit projectChanged();
  });
  BindUpDown(UpDown_Width2, &TProjectSettings::FormWidth);
  BindUpDown(UpDown_Height2, &TProjectSettings::FormHeight);
  BindUpDown(UpDown_ConWidth, &TProjectSettings::ContentsWidth);

  ApplyTexts(InterfaceTexts::English());
  ShowProject();
}

void OptionPage::ApplyTexts(const InterfaceTexts& texts) {
  const auto& s = texts.strings;
  GroupBoxOptions->setTitle(FromUtf8(s.options));
  LabelTitle->setText(FromUtf8(s.title));
  LabelHome->setText(FromUtf8(s.home));
  LabelDefault->setText(FromUtf8(s.default_page));
  GroupBoxIcon->setTitle(FromUtf8(s.ebook_icon));
  FlatButton8->setText(FromUtf8(s.icon_change));
  GroupBoxDisplay->setTitle(FromUtf8(s.display));
  ChkBoxMax->setText(FromUtf8(s.run_maximized));
  LabelDisplayWidth->setText(FromUtf8(s.display_width));
  LabelDisplayHeight->setText(FromUtf8(s.display_height));
  GroupBoxReader->setTitle(FromUtf8(s.reader_options));
  const std::string* other[] = {&s.enable_context_menu,      &s.enable_copy,    &s.enable_flat_scroll,
                                &s.enable_hot_track,         &s.show_plus_minus, &s.show_contents_at_startup,
                                &s.show_selection,           &s.auto_sync};
  for (std::size_t i = 0; i < kOtherFlagCount; ++i) {
    CheckBoxOther[i]->setText(FromUtf8(*other[i]));
    CheckBoxOther[i]->setAccessibleName(CheckBoxOther[i]->text());
  }
  LabelContentsWidth->setText(FromUtf8(s.contents_width));
  LumFlatButton1->setText(FromUtf8(s.set_as_default));
  icon_message_ = FromUtf8(texts.icon_must_be);

  Edit_title->setAccessibleName(LabelTitle->text());
  Edit_HomePage->setAccessibleName(LabelHome->text());
  BindUiText(FlatButton11, "accessibleName", "Choose the home page");
  Edit_DeFault->setAccessibleName(LabelDefault->text());
  BindUiText(FlatButton12, "accessibleName", "Choose the page shown first");
  FlatButton8->setAccessibleName(GroupBoxIcon->title() + ": " + FlatButton8->text());
  LumFlatButton1->setAccessibleName(GroupBoxIcon->title() + ": " + LumFlatButton1->text());
  ChkBoxMax->setAccessibleName(ChkBoxMax->text());
  UpDown_Width2->setAccessibleName(GroupBoxDisplay->title() + ": " + LabelDisplayWidth->text());
  UpDown_Height2->setAccessibleName(GroupBoxDisplay->title() + ": " + LabelDisplayHeight->text());
  UpDown_ConWidth->setAccessibleName(LabelContentsWidth->text());
}

void OptionPage::ShowProject() {
  showing_ = true;
  const TProjectSettings& s = project().settings;
  Edit_title->setText(FromRecord(s.Title));
  Edit_HomePage->setText(FromRecord(s.Homepage));
  Edit_DeFault->setText(FromRecord(s.Default));
  ChkBoxMax->setChecked(s.MaxShow);
  UpDown_Width2->setValue(s.FormWidth.Position());
  UpDown_Height2->setValue(s.FormHeight.Position());
  for (std::size_t i = 0; i < kOtherFlagCount; ++i) CheckBoxOther[i]->setChecked(s.other[i]);
  UpDown_ConWidth->setValue(s.ContentsWidth.Position());
  Image_Icon->SetPicture(project().pictures.icon);
  showing_ = false;
}

void OptionPage::FlatButton8Click() {
  const QString file = FileDialogs::OpenFile(this, UiText("Open"), QString(), kIconFilter);
  if (file.isEmpty()) return;
  const IconCheckResult check = CheckEbookIcon(ToRecord(file));
  if (check.message == msg::kErrorLoadingIco) {
    MessageBox::Show(this, QMessageBox::Information, kApplicationTitle, FromUtf8(msg::kErrorLoadingIco));
    return;
  }
  if (!check.Accepted()) {
    MessageBox::Show(this, QMessageBox::Warning, kIconMessageCaption, icon_message_);
    return;
  }
  project().pictures.icon = Picture::FromBytes(PictureKind::kIcon, check.icon);
  Image_Icon->SetPicture(project().pictures.icon);
  emit projectChanged();
}

void OptionPage::FlatButton11Click() {
  const QString file =
      FileDialogs::OpenFile(this, UiText("Open"), FromRecord(project().settings.FilePath), kPageFilter);
  if (!file.isEmpty()) Edit_HomePage->setText(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

void OptionPage::FlatButton12Click() {
  const QString file =
      FileDialogs::OpenFile(this, UiText("Open"), FromRecord(project().settings.FilePath), kPageFilter);
  if (!file.isEmpty()) Edit_DeFault->setText(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

void OptionPage::LumFlatButton1Click() {
  form().ReportDefaultsSaved(SaveIconDefault(project(), form().environment().tool_folder));
}

}  // namespace bookloom::studio
