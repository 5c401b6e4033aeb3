// Progress handed from a worker to the window's thread: bursts are thinned
// to the last value, and a widget that is gone before the worker ends is
// never shown anything.
#include <QTest>
#include <QWidget>
#include <memory>
#include <thread>
#include <vector>

#include "studio/widgets/background_task.h"

using namespace bookloom::studio;

class BackgroundTaskTest : public QObject {
  Q_OBJECT

 private slots:
  void a_burst_ends_with_its_last_value() {
    QWidget page;
    std::vector<int> shown;
    auto relay = ProgressRelay<int>::Create(&page, [&](const int& v) { shown.push_back(v); }, 1000);
    std::thread worker([relay] {
      for (int i = 1; i <= 500; ++i) relay->Post(i);
    });
    worker.join();
    QCoreApplication::processEvents();
    relay->Flush();
    QVERIFY(!shown.empty());
    QVERIFY(shown.size() <= 3);
    QCOMPARE(shown.back(), 500);
    // Nothing new: a second flush shows nothing again.
    const std::size_t count = shown.size();
    relay->Flush();
    QCOMPARE(shown.size(), count);
  }

  void a_widget_gone_before_the_worker_is_shown_nothing() {
    auto page = std::make_unique<QWidget>();
    int shown = 0;
    auto relay = ProgressRelay<int>::Create(page.get(), [&](const int&) { ++shown; }, 0);
    relay->Post(1);  // queued while the widget is there
    page.reset();
    std::thread worker([relay] {
      for (int i = 2; i <= 50; ++i) relay->Post(i);
    });
    worker.join();
    QCoreApplication::processEvents();
    relay->Flush();
    QCOMPARE(shown, 0);
  }
};

QTEST_MAIN(BackgroundTaskTest)
#include "background_task_test.moc"
