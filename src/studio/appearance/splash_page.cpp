#include "studio/appearance/splash_page.h"

namespace bookloom::studio {

SplashPage::SplashPage(TMainForm& form, QWidget* parent) : ProjectPage(form, "Splash", parent) {}

}  // namespace bookloom::studio
