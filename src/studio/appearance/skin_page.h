#pragma once
// The "skin" page: the installed skins, the one chosen and its preview picture.
#include "studio/shell/project_page.h"

namespace bookloom::studio {

class SkinPage : public ProjectPage {
  Q_OBJECT
 public:
  explicit SkinPage(TMainForm& form, QWidget* parent = nullptr);
};

}  // namespace bookloom::studio
