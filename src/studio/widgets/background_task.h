#pragma once
// Long work (scans, building contents, compiling) runs on a worker thread
// while the window stays responsive. The work never touches widgets; its
// result, or the error it raised, comes back on the window's thread.
#include <QElapsedTimer>
#include <QMetaObject>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace bookloom::studio {

// Runs work on a new thread; done(result, error) then runs on context's
// thread (error is null when work returned). Nothing runs when context is
// gone by then.
template <typename Result>
void RunInBackground(QObject* context, std::function<Result()> work,
                     std::function<void(Result, std::exception_ptr)> done) {
  struct Outcome {
    std::optional<Result> result;
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  QThread* thread = QThread::create([work = std::move(work), outcome] {
    try {
      outcome->result.emplace(work());
    } catch (...) {
      outcome->error = std::current_exception();
    }
  });
  QObject::connect(thread, &QThread::finished, context, [thread, outcome, done = std::move(done)] {
    thread->deleteLater();
    done(outcome->result ? std::move(*outcome->result) : Result{}, outcome->error);
  });
  thread->start();
}

// Hands progress from a worker to the window's thread, at most every
// interval_ms (the last value of a burst is never lost: it is taken by the
// next post or by Flush). Held by shared_ptr, so a late delivery after the
// relay is gone does nothing; and it watches its context (a widget of the
// window's thread) through a QPointer, so that a worker that outlives the
// widget posts nothing into it and shows nothing.
template <typename Value>
class ProgressRelay : public std::enable_shared_from_this<ProgressRelay<Value>> {
 public:
  static std::shared_ptr<ProgressRelay> Create(QObject* context, std::function<void(const Value&)> show,
                                               int interval_ms = 40) {
    return std::shared_ptr<ProgressRelay>(new ProgressRelay(context, std::move(show), interval_ms));
  }

  // Called on the worker.
  void Post(Value value) {
    std::lock_guard lock(mutex_);
    latest_ = std::move(value);
    if (posted_ || (shown_once_ && clock_.elapsed() < interval_ms_)) return;
    posted_ = true;
    shown_once_ = true;
    clock_.restart();
    // Posted to the application, which outlives every widget; the context is
    // looked at only on its own thread, when the delivery runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = this->weak_from_this()] {
          if (auto relay = weak.lock()) relay->Deliver();
        },
        Qt::QueuedConnection);
  }

  // Called on the window's thread when the work has ended.
  void Flush() { Deliver(); }

 private:
  ProgressRelay(QObject* context, std::function<void(const Value&)> show, int interval_ms)
      : context_(context), show_(std::move(show)), interval_ms_(interval_ms) {
    clock_.start();
  }

  void Deliver() {
    if (context_.isNull()) return;
    std::optional<Value> value;
    {
      std::lock_guard lock(mutex_);
      posted_ = false;
      value.swap(latest_);
    }
    if (value) show_(*value);
  }

  QPointer<QObject> context_;
  std::function<void(const Value&)> show_;
  int interval_ms_;
  std::mutex mutex_;
  std::optional<Value> latest_;
  bool posted_ = false;
  bool shown_once_ = false;
  QElapsedTimer clock_;
};

}  // namespace bookloom::studio
