#include "studio/shell/studio_app.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "bookloom_version.h"
#include "core/platform/interrupt_cleanup.h"
#include "core/platform/tool_folder.h"
#include "studio/shell/main_form.h"
#include "studio/shell/tool_windows.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/message_box.h"

namespace bookloom::studio {

StudioApplication::StudioApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(kApplicationTitle);
  setOrganizationName("Lumora77");
  setApplicationVersion(BOOKLOOM_SHORT_VERSION);
}

bool StudioApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowError(activeWindow(), error);
  }
  return false;
}

void PrepareBrowserForUser(bool is_root) {
  // The page preview's browser process refuses to start its sandbox for the
  // superuser and the studio would end without a word; it runs without the
  // sandbox then, and says so.
  if (!is_root || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  std::fputs("bookloom-studio: running as root; the page preview runs without its sandbox.\n", stderr);
}

int RunStudio(int argc, char** argv) {
#ifndef _WIN32
  PrepareBrowserForUser(::geteuid() == 0);
#endif
  // A compile or a save cut short by Ctrl+C or a kill leaves no half-written file.
  InstallInterruptCleanup();
  StudioApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Bookloom Studio: turns a folder of HTML pages into one eBook program.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("project", "A project file (.ebj) to open.", "[PROJECT.ebj]");
  parser.process(app);

  // The splash is on screen while the rest is created; it hides itself on
  // its first timer tick once the event loop runs.
  TFrmSplash splash;
  splash.show();
  splash.repaint();
  QApplication::processEvents();

  TMainForm main_form(StudioEnvironment{ToolFolder(), nullptr});
  main_form.ResetProject();
  main_form.ChooseStartupLanguage();
  main_form.show();

  const QStringList args = parser.positionalArguments();
  if (!args.isEmpty()) {
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    Guarded(&main_form, [&] { main_form.OpenProjectFile(path); });
  }
  return QApplication::exec();
}

}  // namespace bookloom::studio
