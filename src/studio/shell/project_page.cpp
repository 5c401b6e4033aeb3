#include "studio/shell/project_page.h"

#include "studio/shell/main_form.h"

namespace bookloom::studio {

ProjectPage::ProjectPage(TMainForm& form, const QString& name, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(name);
  setAccessibleName(name);
}

Project& ProjectPage::project() { return form_.project(); }

}  // namespace bookloom::studio
