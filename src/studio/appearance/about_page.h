#pragma once
// The "About" page: the kind of about dialog, its picture or its HTML folder (with the folder's file list) and its size, and the two previews.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <array>
#include <atomic>
#include <memory>

#include "core/sources/source_scan.h"
#include "studio/appearance/settings_page.h"
#include "studio/widgets/flat_widgets.h"

namespace bookloom::studio {

class TFrmPreAbout1;
class TFrmPreAbout2;
class TFrmPreImage;

class AboutPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit AboutPage(PageHost& form, QWidget* parent = nullptr);
  ~AboutPage() override;

  // "Dialog": "None", "HtmlDialog", "ImageDialog".
  QGroupBox* RadioGroup2;
  std::array<QRadioButton*, 3> RadioGroup2Items;

  // The HTML dialog: the about folder and its files, the start page, the size.
  QGroupBox* gbox_htmldialog;
  QLabel* LabelAboutFolder;
  QLineEdit* Edit_About;
  QToolButton* btnopenAbout;
  QPushButton* btnScanAbout;
  QTreeWidget* ListView2;
  QGroupBox* GroupBoxAboutFiles;
  QLabel* LabelAboutTotalFiles;
  QLabel* LabelAboutTotalSizes;
  QLabel* Label5;
  QLabel* Label10;
  QLabel* LabelStartPage;
  QLineEdit* Edit18;
  QToolButton* FlatButton9;
  QLabel* LabelAboutHeight;
  QSpinBox* upd_height1;
  QLabel* LabelAboutWidth;
  QSpinBox* upd_Width1;
  QPushButton* btnPreview;
  QPushButton* btnSkinPreview;

  // The picture dialog.
  QGroupBox* gbox_image;
  QCheckBox* chkUseSplash1;
  QLineEdit* Edit_imgAbout;
  QToolButton* LumFlatButton5;
  TLumFlatButton* LumFlatButton9;

  TFrmPreAbout1* FrmPreAbout1;
  TFrmPreAbout2* FrmPreAbout2;
  TFrmPreImage* FrmPreImage;

  void ShowProject() override;
  void ApplyTexts(const InterfaceTexts& texts) override;

  void RadioGroup2Click();
  // Follows "Use Splash Image" and whether a splash is shown at all.
  void chkUseSplash1Click();
  // The folder chooser, then a scan of the folder chosen.
  void btnopenAboutClick();
  // Starts a scan of the folder in Edit_About, or stops the running one.
  void btnScanAboutClick();
  bool Scanning() const { return btnScanAbout->property("tag").toInt() == 1; }
  // Stops a running about scan (the window is closing).
  void CancelWork() override {
    if (Scanning()) btnScanAboutClick();
  }
  void FlatButton9Click();
  void LumFlatButton5Click();
  // The about picture in a window of its own (nothing when the file is missing).
  void LumFlatButton9Click();
  // The HTML about dialog without skin.
  void btnPreviewClick();
  // The HTML about dialog in the project's skin.
  void btnSkinPreviewClick();

 private:
  void ShowRows();
  void FinishScan(SourceScanResult result);
  void ShowKind();
  QString select_directory_text_;
  QString about_caption_;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace bookloom::studio
