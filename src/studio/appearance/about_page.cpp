#include "studio/appearance/about_page.h"

namespace bookloom::studio {

AboutPage::AboutPage(TMainForm& form, QWidget* parent) : ProjectPage(form, "About", parent) {}

}  // namespace bookloom::studio
