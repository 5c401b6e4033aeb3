#pragma once
// The "Splash" page: the splash picture the eBook shows at its start and for how long.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>

#include "studio/appearance/picture_view.h"
#include "studio/appearance/settings_page.h"
#include "studio/widgets/flat_widgets.h"

namespace bookloom::studio {

class SplashPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SplashPage(PageHost& form, QWidget* parent = nullptr);

  QCheckBox* ChkSplash;
  QLineEdit* Edit_Splash;
  QToolButton* FlatButton5;
  QScrollArea* ScrollSplash;
  TPictureView* Image_Splash;
  QLabel* LabelTime;
  QSpinBox* UpDown_Time1;
  QLabel* LabelSeconds;

  void ShowProject() override;
  void ApplyTexts(const InterfaceTexts& texts) override;

  // "Show splash screen at startup" changed: the picture path, its browse
  // button and the about page's "Use Splash Image" follow it.
  void ChkSplashClick();
  // Picks the splash picture and shows it at its size.
  void FlatButton5Click();

 signals:
  // "Show splash screen at startup" was ticked or cleared.
  void splashShownChanged();

 private:
  void UpdateEnabled();
};

}  // namespace bookloom::studio
