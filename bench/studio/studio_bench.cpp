// The studio's main window on a large folder, offscreen: the folder chosen
// and scanned on the "Files" page, the "Table of contents" page shown, its
// contents created from the folders, every group opened, a title typed, the
// project saved and opened again. A heartbeat timer
// on the window's thread records the longest time the thread gave no turn
// to its event loop (a stall the user would feel), per step; then the
// resident memory after the steps and at its peak.
//
//   bookloom_studio_bench FOLDER [--runs N]
//
// A folder of 36,000 pages: a large reference copied eight times, e.g.
//   for i in 1 2 3 4 5 6 7 8; do cp -rL /usr/share/cppreference/doc/html big/copy$i; done
// Run it under `taskset -c 0,1` for a two-core machine. The tool folder is
// the build's (build/bookloom/); the settings go to a temporary file.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "studio/contents/contents_page.h"
#include "studio/shell/main_form.h"
#include "studio/sources/folder_page.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/xp_tree_view.h"

using namespace bookloom::studio;

namespace {

// Ticks every millisecond on the window's thread; the longest gap between
// two ticks, less the interval, is the longest stall since the last Reset.
class Heartbeat {
 public:
  Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_.start();
  }
  void Reset() {
    Tick();
    longest_ms_ = 0;
  }
  double LongestMs() {
    Tick();
    return longest_ms_;
  }

 private:
  void Tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ms_ = std::max(longest_ms_, static_cast<double>(now - last_ns_) / 1e6 - 1.0);
    last_ns_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ns_ = 0;
  double longest_ms_ = 0;
};

// The resident memory now and at its peak, in MB, from /proc.
std::pair<double, double> ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double now = 0, peak = 0;
  while (status >> key) {
    double kb = 0;
    if (key == "VmRSS:" && status >> kb) now = kb / 1024.0;
    else if (key == "VmHWM:" && status >> kb) peak = kb / 1024.0;
    else status.ignore(1 << 20, '\n');
  }
  return {now, peak};
}

// Runs the event loop until done() holds (or the limit passes: the bench
// then fails).
void WaitFor(const std::function<bool()>& done, const char* what, int limit_ms = 600000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit_ms) {
      std::fprintf(stderr, "timed out waiting for %s\n", what);
      std::exit(1);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// Lets the loop run for ms, so that work queued by a step (layout, painting,
// the shell tree's listing) is counted with it.
void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Step {
  const char* name;
  double longest_ms;
  double seconds;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  QApplication app(argc, argv);
  QString folder;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else folder = QFileInfo(arg).absoluteFilePath();
  }
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    std::fprintf(stderr, "usage: bookloom_studio_bench FOLDER [--runs N]\n");
    return 2;
  }
  QTemporaryDir temp;
  auto settings = std::make_shared<QSettings>(temp.filePath("settings.ini"), QSettings::IniFormat);
  MessageBox::SetAnswerWithDefault(true);
  FileDialogs::SetCancelUnanswered(true);

  Heartbeat heartbeat;
  TMainForm form(StudioEnvironment{BOOKLOOM_TOOL_FOLDER, settings});
  form.ResetProject();
  form.resize(1000, 700);
  form.show();
  Settle(500);

  std::vector<Step> steps;
  auto measure = [&](const char* name, const std::function<void()>& start, const std::function<bool()>& done,
                     int settle_ms) {
    heartbeat.Reset();
    QElapsedTimer clock;
    clock.start();
    start();
    WaitFor(done, name);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    Settle(settle_ms);
    steps.push_back({name, heartbeat.LongestMs(), seconds});
  };

  for (int run = 0; run < runs; ++run) {
    measure(
        "open and scan the folder",
        [&] {
          FileDialogs::SetNextFileName(folder);
          form.folder_page->btnOpenFolder->click();
        },
        [&] { return !form.folder_page->Scanning(); }, 300);
    measure(
        "show the contents page", [&] { form.ShowPage(1); }, [] { return true; }, 1000);
    measure(
        "create the contents with folders",
        [&] {
          form.project().contents.Clear();
          form.contents_page->RefreshTree();
          form.contents_page->btnConvTree->click();
        },
        [&] { return !form.contents_page->Busy() && !form.project().contents.Empty(); }, 1000);
    measure(
        "open every group of the tree", [&] { form.contents_page->TreeView1->expandAll(); }, [] { return true; },
        300);
    measure(
        "back to the files page", [&] { form.ShowPage(0); }, [] { return true; }, 300);
    measure(
        "type ten letters into the title",
        [&] {
          form.ShowPage(6);
          auto* title = form.findChild<QLineEdit*>("Edit_title");
          title->setFocus();
          for (const char c : std::string("Large book")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(title, &press);
            QCoreApplication::processEvents();
          }
        },
        [] { return true; }, 300);
    const QString project_file = temp.filePath("big.ebj");
    measure(
        "save the project",
        [&] {
          FileDialogs::SetNextFileName(project_file);
          form.M_SaveAsClick();
        },
        [] { return true; }, 300);
    measure(
        "open the project", [&] { form.OpenProjectFile(project_file); }, [] { return true; }, 1000);
  }

  std::printf("%-34s %12s %10s\n", "step", "longest stall", "time");
  double worst = 0;
  for (const Step& step : steps) {
    std::printf("%-34s %10.1f ms %8.2f s\n", step.name, step.longest_ms, step.seconds);
    worst = std::max(worst, step.longest_ms);
  }
  const auto [now_mb, peak_mb] = ResidentMb();
  std::printf("\nfiles listed: %zu, contents nodes: %zu\n", form.project().source_files.size(),
              form.project().contents.Count());
  std::printf("longest stall of the window's thread: %.1f ms (target: under 100 ms)\n", worst);
  std::printf("resident memory after: %.0f MB, peak %.0f MB (target: under 400 MB)\n", now_mb, peak_mb);
  return 0;
}
