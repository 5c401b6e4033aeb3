#pragma once
// The "toolbar2" page: the reader's logo with its link and size, the toolbar background and the status bar texts.
#include "studio/shell/project_page.h"

namespace bookloom::studio {

class Toolbar2Page : public ProjectPage {
  Q_OBJECT
 public:
  explicit Toolbar2Page(TMainForm& form, QWidget* parent = nullptr);
};

}  // namespace bookloom::studio
