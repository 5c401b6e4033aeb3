#pragma once
// The "toolbar" page: the sixteen toolbar commands of the reader, each shown or hidden, with its picture and label.
#include "studio/shell/project_page.h"

namespace bookloom::studio {

class ToolbarPage : public ProjectPage {
  Q_OBJECT
 public:
  explicit ToolbarPage(TMainForm& form, QWidget* parent = nullptr);
};

}  // namespace bookloom::studio
