#pragma once
// The "About" page: the kind of about dialog, its picture or its HTML folder (with the folder's file list) and its size, and the two previews.
#include "studio/shell/project_page.h"

namespace bookloom::studio {

class AboutPage : public ProjectPage {
  Q_OBJECT
 public:
  explicit AboutPage(TMainForm& form, QWidget* parent = nullptr);
};

}  // namespace bookloom::studio
