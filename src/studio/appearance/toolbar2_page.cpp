#include "studio/appearance/toolbar2_page.h"

namespace bookloom::studio {

Toolbar2Page::Toolbar2Page(TMainForm& form, QWidget* parent) : ProjectPage(form, "toolbar2", parent) {}

}  // namespace bookloom::studio
