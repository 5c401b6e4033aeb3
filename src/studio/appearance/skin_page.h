#pragma once
// The "skin" page: the installed skins, the one chosen and its preview picture.
#include <QCheckBox>
#include <QListWidget>
#include <string>
#include <vector>

#include "studio/appearance/picture_view.h"
#include "studio/page/project_page.h"

namespace bookloom::studio {

class SkinPage : public ProjectPage {
  Q_OBJECT
 public:
  explicit SkinPage(PageHost& form, QWidget* parent = nullptr);

  QCheckBox* CheckBoxSkin;
  QListWidget* ListBox1;
  TPictureView* Image_preview;
  // The folder of each skin of ListBox1 (same order), ending with the
  // separator. Read once, when the window is made.
  std::vector<std::string> ThemePaths;

  void ShowProject() override;
  void ApplyTexts(const InterfaceTexts& texts) override;

  // "Enable Skin" changed: the list is usable exactly while it is checked.
  void CheckBoxSkinClick();
  // A skin was selected: its preview picture is shown when it has one.
  void ListBox1Click();

 private:
  void ListThemes();
  bool showing_ = false;
};

}  // namespace bookloom::studio
