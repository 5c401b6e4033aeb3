#pragma once
// The "toolbar" page: the sixteen toolbar commands of the reader, each shown or hidden, with its picture and label.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <array>

#include "core/shell/project_settings.h"
#include "studio/appearance/settings_page.h"
#include "studio/widgets/flat_widgets.h"

namespace bookloom::studio {

class ToolbarPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit ToolbarPage(PageHost& form, QWidget* parent = nullptr);

  // Row i shows command i + 1: Chkbtn1..16, btnBmp1..16, btnEdit1..16.
  std::array<QCheckBox*, kToolbarButtonCount> Chkbtn;
  std::array<QToolButton*, kToolbarButtonCount> btnBmp;
  std::array<QLineEdit*, kToolbarButtonCount> btnEdit;
  QCheckBox* ChkBoxToolbar;
  QCheckBox* ChkBoxbtncap;
  TLumFlatButton* btnDefault1;

  void ShowProject() override;
  // The captions, and the sixteen labels of the language (project settings).
  void ApplyTexts(const InterfaceTexts& texts) override;

  // Picks a bitmap for the picture of row index.
  void btnBmp1Click(std::size_t index);
  // "Show button labels" changed: the logo height becomes 43 or 30.
  void ChkBoxbtncapClick();
  // Saves the sixteen pictures and labels as the tool's defaults.
  void btnDefault1Click();

 signals:
  // The logo height changed with the button labels.
  void logoHeightChanged();

 private:
  void ShowGlyph(std::size_t index);
};

}  // namespace bookloom::studio
