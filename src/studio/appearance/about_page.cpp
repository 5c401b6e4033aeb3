#include "studio/appearance/about_page.h"

#include "core/sources/folder_rules.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

#include "core/platform/paths.h"
#include "studio/appearance/picture_view.h"
#include "studio/appearance/pre_about1.h"
#include "studio/appearance/pre_about2.h"
#include "studio/sources/folder_scan.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

constexpr std::string_view kWebPageFilter = "Web page(*.htm;*.html)|*.htm;*.html";

// The fixed caption the scan button shows after a scan.

}  // namespace

AboutPage::AboutPage(PageHost& form, QWidget* parent)
    : SettingsPage(form, "About", parent), RadioGroup2(new QGroupBox(this)), gbox_htmldialog(new QGroupBox(this)),
      LabelAboutFolder(new QLabel(gbox_htmldialog)), Edit_About(new QLineEdit(gbox_htmldialog)),
      btnopenAbout(new QToolButton(gbox_htmldialog)), btnScanAbout(new QPushButton(gbox_htmldialog)),
      ListView2(new QTreeWidget(gbox_htmldialog)), GroupBoxAboutFiles(new QGroupBox(gbox_htmldialog)),
      LabelAboutTotalFiles(new QLabel(GroupBoxAboutFiles)), LabelAboutTotalSizes(new QLabel(GroupBoxAboutFiles)),
      Label5(new QLabel("0", GroupBoxAboutFiles)), Label10(new QLabel("0", GroupBoxAboutFiles)),
      LabelStartPage(new QLabel(gbox_htmldialog)), LabelAboutHeight(new QLabel(gbox_htmldialog)),
      upd_height1(MakeUpDown("AboutHeight", gbox_htmldialog)),
      LabelAboutWidth(new QLabel(gbox_htmldialog)),
      upd_Width1(MakeUpDown("AboutWidth", gbox_htmldialog)),
      btnPreview(new QPushButton(gbox_htmldialog)), btnSkinPreview(new QPushButton(gbox_htmldialog)),
      gbox_image(new QGroupBox(this)), chkUseSplash1(new QCheckBox(gbox_image)),
      LumFlatButton9(new TLumFlatButton(QString(), gbox_image)), FrmPreAbout1(new TFrmPreAbout1(this)),
      FrmPreAbout2(new TFrmPreAbout2(this)), FrmPreImage(new TFrmPreImage(this)) {
  RadioGroup2->setObjectName("RadioGroup2");
  BindUiText(RadioGroup2, "title", "Dialog");
  BindUiText(RadioGroup2, "accessibleName", "About dialog");
  auto* kinds = new QButtonGroup(this);
  auto* kind_row = new QHBoxLayout(RadioGroup2);
  const char* kind_captions[] = {"None", "HtmlDialog", "ImageDialog"};
  for (int i = 0; i < 3; ++i) {
    auto* item = new QRadioButton(RadioGroup2);
    item->setObjectName(QString("RadioGroup2Item%1").arg(i));
    BindUiText(item, "text", kind_captions[i]);
    kinds->addButton(item, i);
    kind_row->addWidget(item);
    RadioGroup2Items[static_cast<std::size_t>(i)] = item;
  }
  kind_row->addStretch(1);

  // ---- HTML dialog ----
  gbox_htmldialog->setObjectName("gbox_htmldialog");
  BindUiText(gbox_htmldialog, "title", "HTMLDialog");
  NameFromTable(Edit_About, "AboutPath");
  Edit_About->setReadOnly(true);
  BindUiText(Edit_About, "accessibleName", "About folder");
  BindUiText(Edit_About, "placeholderText", "Choose the folder that holds the about pages");
  LabelAboutFolder->setObjectName("LabelAboutFolder");
  BindUiText(LabelAboutFolder, "text", "Folder:");
  LabelAboutFolder->setBuddy(Edit_About);
  btnopenAbout->setObjectName("btnopenAbout");
  btnopenAbout->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  BindUiText(btnopenAbout, "toolTip", "Choose the about folder");
  BindUiText(btnopenAbout, "accessibleName", "Choose the about folder");
  btnScanAbout->setObjectName("btnScanAbout");
  btnScanAbout->setProperty("tag", 0);
  BindUiText(btnScanAbout, "accessibleDescription", "Scan the about folder");
  ListView2->setObjectName("ListView2");
  BindUiText(ListView2, "accessibleName", "About files");
  ListView2->setRootIsDecorated(false);
  ListView2->setUniformRowHeights(true);
  ListView2->setSortingEnabled(false);
  ListView2->setColumnCount(2);
  ListView2->header()->resizeSection(0, 180);
  ListView2->header()->setStretchLastSection(true);
  GroupBoxAboutFiles->setObjectName("GroupBoxAboutFiles");
  Label5->setObjectName("Label5");
  Label10->setObjectName("Label10");
  auto* totals = new QGridLayout(GroupBoxAboutFiles);
  totals->setContentsMargins(8, 4, 8, 4);
  totals->addWidget(LabelAboutTotalFiles, 0, 0);
  totals->addWidget(Label5, 0, 1);
  totals->addWidget(LabelAboutTotalSizes, 0, 2);
  totals->addWidget(Label10, 0, 3);
  totals->setColumnStretch(1, 1);
  totals->setColumnStretch(3, 1);
  auto* start_page = MakeSettingEditButton(gbox_htmldialog, Edit18, "AboutURL", FlatButton9, "FlatButton9");
  BindUiText(Edit18, "accessibleName", "Start page of the about dialog");
  BindUiText(FlatButton9, "accessibleName", "Choose the start page of the about dialog");
  LabelStartPage->setObjectName("LabelStartPage");
  BindUiText(LabelStartPage, "text", "Start page:");
  LabelStartPage->setBuddy(Edit18);
  LabelAboutHeight->setBuddy(upd_height1);
  LabelAboutWidth->setBuddy(upd_Width1);
  btnPreview->setObjectName("btnPreview");
  btnSkinPreview->setObjectName("btnSkinPreview");

  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(LabelAboutFolder);
  folder_row->addWidget(Edit_About, 1);
  folder_row->addWidget(btnopenAbout);
  folder_row->addWidget(btnScanAbout);
  auto* start_row = new QHBoxLayout;
  start_row->addWidget(LabelStartPage);
  start_row->addWidget(start_page, 1);
  auto* size_row = new QHBoxLayout;
  size_row->addWidget(LabelAboutHeight);
  size_row->addWidget(upd_height1);
  size_row->addSpacing(8);
  size_row->addWidget(LabelAboutWidth);
  size_row->addWidget(upd_Width1);
  size_row->addStretch(1);
  size_row->addWidget(btnPreview);
  size_row->addWidget(btnSkinPreview);
  auto* html = new QVBoxLayout(gbox_htmldialog);
  html->addLayout(folder_row);
  html->addWidget(ListView2, 1);
  html->addWidget(GroupBoxAboutFiles);
  html->addLayout(start_row);
  html->addLayout(size_row);

  // ---- picture dialog ----
  gbox_image->setObjectName("gbox_image");
  BindUiText(gbox_image, "title", "Use Image");
  chkUseSplash1->setObjectName("chkUseSplash1");
  BindUiText(chkUseSplash1, "text", "Use Splash Image");
  auto* picture = MakeEditButton(gbox_image, Edit_imgAbout, "Edit_imgAbout", LumFlatButton5, "LumFlatButton5");
  BindUiText(Edit_imgAbout, "accessibleName", "About picture");
  BindUiText(LumFlatButton5, "accessibleName", "Choose the about picture");
  LumFlatButton9->setObjectName("LumFlatButton9");
  auto* picture_row = new QHBoxLayout;
  picture_row->addWidget(picture, 1);
  picture_row->addWidget(LumFlatButton9);
  auto* image = new QVBoxLayout(gbox_image);
  image->addWidget(chkUseSplash1);
  image->addLayout(picture_row);

  // Hiding the HTML group brings the picture group up under the choice.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RadioGroup2);
  layout->addWidget(gbox_htmldialog, 1);
  layout->addWidget(gbox_image);
  layout->addStretch(0);
  gbox_htmldialog->hide();
  gbox_image->hide();

  connect(kinds, &QButtonGroup::idClicked, this, [this] { RadioGroup2Click(); });
  connect(chkUseSplash1, &QCheckBox::clicked, this, [this] {
    project().settings.UseSplashImage = chkUseSplash1->isChecked();
    chkUseSplash1Click();
    emit projectChanged();
  });
  auto guarded = [this](void (AboutPage::*handler)()) { return GuardedSlot(this, handler); };
  connect(btnopenAbout, &QToolButton::clicked, this, guarded(&AboutPage::btnopenAboutClick));
  connect(btnScanAbout, &QPushButton::clicked, this, guarded(&AboutPage::btnScanAboutClick));
  connect(FlatButton9, &QToolButton::clicked, this, guarded(&AboutPage::FlatButton9Click));
  connect(LumFlatButton5, &QToolButton::clicked, this, guarded(&AboutPage::LumFlatButton5Click));
  connect(LumFlatButton9, &QToolButton::clicked, this, guarded(&AboutPage::LumFlatButton9Click));
  connect(btnPreview, &QPushButton::clicked, this, guarded(&AboutPage::btnPreviewClick));
  connect(btnSkinPreview, &QPushButton::clicked, this, guarded(&AboutPage::btnSkinPreviewClick));
  BindText(Edit18, &TProjectSettings::AboutURL);
  BindText(Edit_imgAbout, &TProjectSettings::AboutImage);
  BindUpDown(upd_height1, &TProjectSettings::AboutHeight);
  BindUpDown(upd_Width1, &TProjectSettings::AboutWidth);

  ApplyTexts(InterfaceTexts::English());
  ShowProject();
}

AboutPage::~AboutPage() {
  if (cancel_) *cancel_ = true;
}

void AboutPage::ApplyTexts(const InterfaceTexts& texts) {
  const auto& s = texts.strings;
  ShowScanCaption(btnScanAbout, FromUtf8(s.about_reload));
  ListView2->setHeaderLabels({FromUtf8(s.about_name_column), FromUtf8(s.about_path_column)});
  GroupBoxAboutFiles->setTitle(FromUtf8(s.about_information));
  LabelAboutTotalFiles->setText(FromUtf8(s.about_total_files));
  LabelAboutTotalSizes->setText(FromUtf8(s.about_total_sizes));
  btnPreview->setText(FromUtf8(s.preview));
  // The button keeps the blank the window has always ended its caption with.
  btnSkinPreview->setText(FromUtf8(s.preview_with_skin) + " ");
  LabelAboutHeight->setText(FromUtf8(s.about_height));
  LabelAboutWidth->setText(FromUtf8(s.about_width));
  LumFlatButton9->setText(FromUtf8(s.preview));
  BindUiText(btnPreview, "accessibleDescription", "Preview the about dialog");
  BindUiText(btnSkinPreview, "accessibleDescription", "Preview the about dialog with the skin");
  BindUiText(LumFlatButton9, "accessibleDescription", "Preview the about picture");
  upd_height1->setAccessibleName(UiText("About dialog: %1").arg(LabelAboutHeight->text()));
  upd_Width1->setAccessibleName(UiText("About dialog: %1").arg(LabelAboutWidth->text()));
  select_directory_text_ = FromUtf8(texts.select_directory);
  about_caption_ = FromUtf8(texts.about_caption);
}

void AboutPage::ShowProject() {
  showing_ = true;
  const TProjectSettings& s = project().settings;
  Edit_About->setText(FromRecord(s.AboutPath));
  Label5->setText(FromRecord(s.AboutCount));
  Label10->setText(FromRecord(s.AboutSize));
  Edit18->setText(FromRecord(s.AboutURL));
  upd_height1->setValue(s.AboutHeight.Position());
  upd_Width1->setValue(s.AboutWidth.Position());
  RadioGroup2Items[static_cast<std::size_t>(s.AboutKind)]->setChecked(true);
  chkUseSplash1->setChecked(s.UseSplashImage);
  Edit_imgAbout->setText(FromRecord(s.AboutImage));
  showing_ = false;
  ShowRows();
  ShowKind();
  chkUseSplash1Click();
}

void AboutPage::ShowRows() {
  ListView2->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(project().about_files.size()));
  for (const FileEntry& row : project().about_files)
    items.append(new QTreeWidgetItem({FromRecord(row.name), FromRecord(row.relative_dir)}));
  ListView2->addTopLevelItems(items);
}

void AboutPage::ShowKind() {
  const AboutDialogKind kind = project().settings.AboutKind;
  gbox_htmldialog->setVisible(kind == AboutDialogKind::kHtmlDialog);
  gbox_image->setVisible(kind == AboutDialogKind::kImageDialog);
}

void AboutPage::RadioGroup2Click() {
  for (std::size_t i = 0; i < RadioGroup2Items.size(); ++i)
    if (RadioGroup2Items[i]->isChecked()) project().settings.AboutKind = static_cast<AboutDialogKind>(i);
  ShowKind();
  emit projectChanged();
}

void AboutPage::chkUseSplash1Click() {
  // The box can only be used while a splash is shown; its mark stays.
  chkUseSplash1->setEnabled(project().settings.Labels[kShowSplash]);
  const bool own_picture = !chkUseSplash1->isChecked();
  Edit_imgAbout->setEnabled(own_picture);
  LumFlatButton5->setEnabled(own_picture);
}

void AboutPage::btnopenAboutClick() {
  if (Scanning()) return;
  const QString folder = FileDialogs::Folder(this, select_directory_text_, Edit_About->text());
  if (folder.isEmpty()) return;
  Edit_About->setText(QDir::toNativeSeparators(folder));
  btnScanAboutClick();
}

void AboutPage::btnScanAboutClick() {
  if (Scanning()) {
    if (cancel_) *cancel_ = true;
    return;
  }
  project().about_files.clear();
  ListView2->clear();
  // The start page belonged to the folder that is scanned again.
  showing_ = true;
  Edit18->clear();
  showing_ = false;
  project().settings.AboutURL.clear();
  const std::string folder = ToRecord(Edit_About->text());
  if (!DirectoryExists(folder)) {
    emit projectChanged();
    return;
  }

  btnScanAbout->setProperty("tag", 1);
  ShowScanCaption(btnScanAbout, btnScanAbout->property("initialCaption").toString());
  emit busyChanged(true);
  project().settings.AboutPath = WithTrailingSeparator(folder);
  cancel_ = StartFolderScan(
      this, folder, [this](const QString& directory) { form().ShowStep(directory); },
      [this](SourceScanResult result) { FinishScan(std::move(result)); }, SplitPatterns(project().settings.Exclude));
}

void AboutPage::FinishScan(SourceScanResult result) {
  cancel_.reset();
  TProjectSettings& s = project().settings;
  project().about_files = std::move(result.rows);
  if (result.folder_path) s.AboutPath = *result.folder_path;
  if (result.totals) {
    s.AboutCount = result.totals->CountText();
    s.AboutSize = result.totals->SizeText();
  }
  ShowRows();
  Label5->setText(FromRecord(s.AboutCount));
  Label10->setText(FromRecord(s.AboutSize));
  btnScanAbout->setProperty("tag", 0);
  btnScanAbout->setProperty("scanned", true);
  ShowScanCaption(btnScanAbout, btnScanAbout->property("initialCaption").toString());
  form().ShowStep(QString());
  emit busyChanged(false);
  emit projectChanged();
}

void AboutPage::FlatButton9Click() {
  const QString file = FileDialogs::OpenFile(this, UiText("Open"), FromRecord(project().settings.AboutPath),
                                             kWebPageFilter);
  if (!file.isEmpty()) Edit18->setText(QDir::toNativeSeparators(file));
}

void AboutPage::LumFlatButton5Click() {
  const QString file = FileDialogs::OpenFile(this, UiText("Open"), QString(), kOpenLogoFilter);
  if (!file.isEmpty()) Edit_imgAbout->setText(QDir::toNativeSeparators(file));
}

void AboutPage::LumFlatButton9Click() {
  const TProjectSettings& s = project().settings;
  const std::string& file = s.UseSplashImage ? s.SplashName : s.AboutImage;
  if (!FileExists(file)) return;
  const QPixmap image = PicturePixmap(Picture::LoadFile(file));
  FrmPreImage->ShowImage(image);
}

void AboutPage::btnPreviewClick() {
  const TProjectSettings& s = project().settings;
  FrmPreAbout1->ShowPreview(s.AboutWidth.Position(), s.AboutHeight.Position(), about_caption_,
                            FromRecord(s.AboutPath), Edit18->text());
}

void AboutPage::btnSkinPreviewClick() { FrmPreAbout2->ShowPreview(form(), window()); }

}  // namespace bookloom::studio
