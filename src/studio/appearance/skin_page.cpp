#include "studio/appearance/skin_page.h"

namespace bookloom::studio {

SkinPage::SkinPage(TMainForm& form, QWidget* parent) : ProjectPage(form, "skin", parent) {}

}  // namespace bookloom::studio
