#pragma once
// The "option" page: the reader's options, window size, icon, title, home and default page.
#include "studio/shell/project_page.h"

namespace bookloom::studio {

class OptionPage : public ProjectPage {
  Q_OBJECT
 public:
  explicit OptionPage(TMainForm& form, QWidget* parent = nullptr);
};

}  // namespace bookloom::studio
