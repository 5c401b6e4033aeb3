#include "studio/appearance/splash_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/platform/paths.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {


// The splash picture's preview before a picture is chosen.
constexpr QSize kSplashPreviewSize(225, 153);

}  // namespace

SplashPage::SplashPage(PageHost& form, QWidget* parent)
    : SettingsPage(form, "Splash", parent), ChkSplash(new QCheckBox(this)), ScrollSplash(new QScrollArea(this)),
      Image_Splash(new TPictureView(kSplashPreviewSize, TPictureView::Fit::kAutoSize)),
      LabelTime(new QLabel(this)), UpDown_Time1(new QSpinBox(this)), LabelSeconds(new QLabel(this)) {
  auto* picture_path = MakeSettingEditButton(this, Edit_Splash, "SplashName", FlatButton5, "FlatButton5");
  NameFromTable(ChkSplash, "Labels", kShowSplash);
  Edit_Splash->setReadOnly(true);
  BindUiText(Edit_Splash, "accessibleName", "Splash picture");
  BindUiText(FlatButton5, "toolTip", "Choose the splash picture");
  BindUiText(FlatButton5, "accessibleName", "Choose the splash picture");
  Image_Splash->setObjectName("Image_Splash");
  BindUiText(Image_Splash, "accessibleName", "Splash picture preview");
  // A picture larger than the page can be scrolled.
  ScrollSplash->setObjectName("ScrollSplash");
  ScrollSplash->setWidget(Image_Splash);
  ScrollSplash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollSplash->setFrameShape(QFrame::NoFrame);
  BindUiText(LabelTime, "text", "Show for");
  SetUpUpDown(UpDown_Time1, "SplashTime");
  LabelTime->setBuddy(UpDown_Time1);

  auto* time_row = new QHBoxLayout;
  time_row->addWidget(LabelTime);
  time_row->addWidget(UpDown_Time1);
  time_row->addWidget(LabelSeconds);
  time_row->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ChkSplash);
  layout->addWidget(picture_path);
  layout->addLayout(time_row);
  layout->addWidget(ScrollSplash, 1);

  connect(ChkSplash, &QCheckBox::clicked, this, [this] { Guarded(this, [this] { ChkSplashClick(); }); });
  connect(FlatButton5, &QToolButton::clicked, this, [this] { Guarded(this, [this] { FlatButton5Click(); }); });
  BindUpDown(UpDown_Time1, &TProjectSettings::SplashTime);

  ApplyTexts(InterfaceTexts::English());
  ShowProject();
}

void SplashPage::ApplyTexts(const InterfaceTexts& texts) {
  // The check box keeps the blank the window has always ended it with.
  ChkSplash->setText(FromUtf8(texts.strings.show_splash) + " ");
  ChkSplash->setAccessibleName(ChkSplash->text().trimmed());
  LabelSeconds->setText(FromUtf8(texts.strings.seconds));
  UpDown_Time1->setAccessibleName(UiText("Splash time in %1").arg(LabelSeconds->text()));
}

void SplashPage::ShowProject() {
  showing_ = true;
  const TProjectSettings& s = project().settings;
  ChkSplash->setChecked(s.Labels[kShowSplash]);
  Edit_Splash->setText(FromRecord(s.SplashName));
  UpDown_Time1->setValue(s.SplashTime.Position());
  showing_ = false;
  // The preview shows the picture the project names, when it can be read.
  std::optional<Picture> picture;
  if (!s.SplashName.empty() && FileExists(s.SplashName)) {
    try {
      picture = Picture::LoadFile(s.SplashName);
    } catch (const std::exception&) {
      // Only the preview stays empty; compiling reports the picture.
    }
  }
  Image_Splash->SetPicture(picture);
  UpdateEnabled();
}

void SplashPage::UpdateEnabled() {
  const bool shown = ChkSplash->isChecked();
  Edit_Splash->setEnabled(shown);
  FlatButton5->setEnabled(shown);
}

void SplashPage::ChkSplashClick() {
  project().settings.Labels[kShowSplash] = ChkSplash->isChecked();
  UpdateEnabled();
  emit splashShownChanged();
  emit projectChanged();
}

void SplashPage::FlatButton5Click() {
  const QString file = FileDialogs::OpenFile(this, UiText("Open"), QString(), kOpenBitmapFilter);
  if (file.isEmpty()) return;
  const std::string path = ToRecord(file);
  const Picture picture = Picture::LoadFile(path);
  project().settings.SplashName = path;
  Edit_Splash->setText(file);
  Image_Splash->SetPicture(picture);
  emit projectChanged();
}

}  // namespace bookloom::studio
