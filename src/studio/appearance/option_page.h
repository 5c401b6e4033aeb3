#pragma once
// The "option" page: the reader's options, window size, icon, title, home and default page.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <array>

#include "core/shell/project_settings.h"
#include "studio/appearance/picture_view.h"
#include "studio/appearance/settings_page.h"
#include "studio/widgets/flat_widgets.h"

namespace bookloom::studio {

class OptionPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit OptionPage(PageHost& form, QWidget* parent = nullptr);

  // Title, home and default page.
  QGroupBox* GroupBoxOptions;
  QLabel* LabelTitle;
  QLineEdit* Edit_title;
  QLabel* LabelHome;
  QLineEdit* Edit_HomePage;
  QToolButton* FlatButton11;
  QLabel* LabelDefault;
  QLineEdit* Edit_DeFault;
  QToolButton* FlatButton12;
  // The eBook's icon.
  QGroupBox* GroupBoxIcon;
  TPictureView* Image_Icon;
  QLabel* LabelIconNote;
  TLumFlatButton* FlatButton8;
  TLumFlatButton* LumFlatButton1;
  // The reader window.
  QGroupBox* GroupBoxDisplay;
  QCheckBox* ChkBoxMax;
  QLabel* LabelDisplayWidth;
  QSpinBox* UpDown_Width2;
  QLabel* LabelDisplayHeight;
  QSpinBox* UpDown_Height2;
  // Reader options: CheckBox16 .. CheckBox23 in the order of the "other" flags.
  QGroupBox* GroupBoxReader;
  std::array<QCheckBox*, kOtherFlagCount> CheckBoxOther;
  QLabel* LabelContentsWidth;
  QSpinBox* UpDown_ConWidth;

  void ShowProject() override;
  void ApplyTexts(const InterfaceTexts& texts) override;

  // Picks an icon file: its 32 x 32, 256-colour image becomes the icon.
  void FlatButton8Click();
  void FlatButton11Click();
  void FlatButton12Click();
  // Saves the icon as the tool's default.
  void LumFlatButton1Click();

 private:
  QString icon_message_;
};

}  // namespace bookloom::studio
