#pragma once
// The "toolbar2" page: the reader's logo with its link and size, the toolbar background and the status bar texts.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "studio/appearance/picture_view.h"
#include "studio/appearance/settings_page.h"
#include "studio/widgets/flat_widgets.h"

namespace bookloom::studio {

class Toolbar2Page : public SettingsPage {
  Q_OBJECT
 public:
  explicit Toolbar2Page(PageHost& form, QWidget* parent = nullptr);

  // Logo.
  QGroupBox* GroupBoxLogo;
  TPictureView* Image_logo;
  TLumFlatButton* FlatButton6;
  QCheckBox* ChkBoxlogo;
  QLabel* LabelLink;
  QLineEdit* EditLogoURL;
  QLabel* LabelLogoHeight;
  QSpinBox* UpDown_Height1;
  QLabel* LabelLogoWidth;
  QSpinBox* UpDown_Width1;
  TLumFlatButton* LumFlatButton3;
  // Toolbar background.
  QGroupBox* GroupBoxBackground;
  TPictureView* Image7;
  QCheckBox* ChkBoxBg;
  TLumFlatButton* FlatButton7;
  TLumFlatButton* LumFlatButton2;
  // Status bar.
  QGroupBox* GroupBoxStatusbar;
  QCheckBox* ChkBoxStubar;
  QLabel* LabelText1;
  QLineEdit* Edit16;
  QLabel* LabelText2;
  QLineEdit* Edit17;
  TLumFlatButton* LumFlatButton4;

  void ShowProject() override;
  void ApplyTexts(const InterfaceTexts& texts) override;
  // Shows the project's logo height and width (another page changed them).
  void ShowLogoSize();

  void FlatButton6Click();
  void FlatButton7Click();
  void ChkBoxlogoClick();
  void ChkBoxBgClick();
  void ChkBoxStubarClick();
  void LumFlatButton3Click();
  void LumFlatButton2Click();
  void LumFlatButton4Click();

 private:
  void UpdateEnabled();
};

}  // namespace bookloom::studio
