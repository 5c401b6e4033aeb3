#pragma once
// The "Splash" page: the splash picture the eBook shows at its start and for how long.
#include "studio/shell/project_page.h"

namespace bookloom::studio {

class SplashPage : public ProjectPage {
  Q_OBJECT
 public:
  explicit SplashPage(TMainForm& form, QWidget* parent = nullptr);
};

}  // namespace bookloom::studio
