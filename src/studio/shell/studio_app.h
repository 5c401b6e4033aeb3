#pragma once
// The studio's start-up: the splash, the windows in their order, the
// interface language and the first new project, then the event loop.
#include <QApplication>

namespace bookloom::studio {

// The application object. An exception that a handler let through is shown
// by the standard error display instead of ending the program.
class StudioApplication : public QApplication {
  Q_OBJECT
 public:
  StudioApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the studio; the one optional argument names a project to open.
int RunStudio(int argc, char** argv);

}  // namespace bookloom::studio
