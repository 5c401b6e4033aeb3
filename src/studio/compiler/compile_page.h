#pragma once
// The "compile" page: the output file, the compression, the Compile button and the Run link.
#include "studio/shell/project_page.h"

namespace bookloom::studio {

class CompilePage : public ProjectPage {
  Q_OBJECT
 public:
  explicit CompilePage(TMainForm& form, QWidget* parent = nullptr);
};

}  // namespace bookloom::studio
