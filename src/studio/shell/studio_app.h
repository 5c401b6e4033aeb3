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

// Before the application starts: for the superuser (is_root) the page
// preview's browser is told to run without its sandbox, which it cannot
// start then, and a line on standard error says so.
void PrepareBrowserForUser(bool is_root);

// Runs the studio; the one optional argument names a project to open.
int RunStudio(int argc, char** argv);

}  // namespace bookloom::studio
