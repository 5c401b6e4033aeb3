#pragma once
class QWidget;

namespace bookloom::studio {

// Centres window on the screen it is on (or the primary screen).
void CentreOnScreen(QWidget& window);

}  // namespace bookloom::studio
