#include "studio/appearance/toolbar_page.h"

namespace bookloom::studio {

ToolbarPage::ToolbarPage(TMainForm& form, QWidget* parent) : ProjectPage(form, "toolbar", parent) {}

}  // namespace bookloom::studio
