#include "studio/appearance/option_page.h"

namespace bookloom::studio {

OptionPage::OptionPage(TMainForm& form, QWidget* parent) : ProjectPage(form, "option", parent) {}

}  // namespace bookloom::studio
