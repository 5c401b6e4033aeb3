#include "studio/compiler/compile_page.h"

namespace bookloom::studio {

CompilePage::CompilePage(TMainForm& form, QWidget* parent) : ProjectPage(form, "compile", parent) {}

}  // namespace bookloom::studio
