#include "kit/worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace vexa::kit {

namespace {

// A batch of queued steps gives way to the window system's events after this long, so that a
// work that queues faster than the windows draw does not keep the window manager waiting.
constexpr int kStepSliceMs = 20;

// What the user does to the program's windows; dropped while the window thread waits for the
// worker.
bool isUserInput(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
      return true;
    default:
      return false;
  }
}

bool isPress(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick;
}

bool onWindowThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// How deep the window thread waits, for work and for the window system (its own values).
int workWaits = 0;
int systemWaits = 0;

// The worker thread and the window thread's side of it. A child of the application object;
// its thread ends with it. Everything the two threads share is guarded by one mutex, so that
// what the work wrote is seen by the steps it queued and by the window thread after the wait.
// The worker tells the window thread of new steps through an event counter the window
// thread's event loop watches: nothing made on one thread is handed to the other through
// the toolkit's queue.
class Worker : public QObject {
 public:
  explicit Worker(QCoreApplication* app)
      : QObject(app),
        stepsDue_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        notifier_(stepsDue_, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
      uint64_t count = 0;
      if (::read(stepsDue_, &count, sizeof count) < 0) count = 0;
      runSteps();
    });
    app->installEventFilter(this);
    thread_ = std::thread([this] { serve(); });
  }

  ~Worker() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    notifier_.setEnabled(false);
    ::close(stepsDue_);
  }

  // Made on the window thread when the first work is handed over; its steps find it made.
  static Worker* instance() {
    static QPointer<Worker> worker;
    if (!worker && QCoreApplication::instance()) worker = new Worker(QCoreApplication::instance());
    return worker;
  }

  // Whether the worker waits for a step of its work to run on the window thread: a work that
  // step starts cannot wait for the worker.
  bool inCall() {
    std::lock_guard<std::mutex> lock(m_);
    return inCall_;
  }

  // On the window thread: hands `work` over and waits for it. A work handed over while
  // another runs (from an event the wait lets through) runs after it.
  void run(const std::function<void()>& work) {
    Job job{&work, false, nullptr};
    {
      std::lock_guard<std::mutex> lock(m_);
      jobs_.push_back(&job);
    }
    wake_.notify_all();
    ++workWaits;
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    while (!finished(job))
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // What the window system sent in the last moments, through the filter: a close request or
    // a click made while the work ran is dropped here rather than carried out afterwards. Two
    // rounds: the first turns what the display sent into window-system events, the second
    // hands them on.
    for (int round = 0; round < 2; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (gui) QGuiApplication::restoreOverrideCursor();
    --workWaits;
    if (job.failure) std::rethrow_exception(job.failure);
  }

  void post(std::function<void()> step) {
    std::lock_guard<std::mutex> lock(m_);
    steps_.push_back({std::move(step), nullptr});
    announceSteps();
  }

  void call(const std::function<void()>& step) {
    bool done = false;
    std::unique_lock<std::mutex> lock(m_);
    steps_.push_back({step, &done});
    announceSteps();
    inCall_ = true;
    stepDone_.wait(lock, [&done] { return done; });
    inCall_ = false;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (workWaits == 0) {
      // A button pressed while the window thread waited is let go afterwards: that click was
      // made during the work, and its end is dropped with it.
      if (t == QEvent::MouseButtonRelease && (dropped_ & static_cast<QMouseEvent*>(e)->button())) {
        dropped_ &= ~static_cast<QMouseEvent*>(e)->button();
        return true;
      }
      return false;
    }
    // The Close command counts as greyed while the work runs: the request is refused and
    // forgotten, not carried out when the work ends.
    if (t == QEvent::Close) {
      e->ignore();
      return true;
    }
    if (!isUserInput(t)) return false;
    if (isPress(t))
      dropped_ |= static_cast<QMouseEvent*>(e)->button();
    else if (t == QEvent::MouseButtonRelease)
      dropped_ &= ~static_cast<QMouseEvent*>(e)->button();
    return true;
  }

 private:
  struct Step {
    std::function<void()> run;
    bool* done;  // a CallOnWindowThread's: set once the step has run
  };
  // A work handed over, on the stack of the window thread's wait for it.
  struct Job {
    const std::function<void()>* work;
    bool done = false;
    std::exception_ptr failure;
  };

  // The worker thread: one work at a time, in the order they are handed over.
  void serve() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      if (stopping_) return;
      Job* job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      std::exception_ptr failure;
      try {
        (*job->work)();
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      job->failure = failure;
      job->done = true;
      // The waiting window thread sees the end through the queue, after the last step.
      announceSteps();
    }
  }

  // With the mutex held: the window thread is told once that steps (or the work's end) wait.
  void announceSteps() {
    if (announced_) return;
    announced_ = true;
    const uint64_t one = 1;
    if (::write(stepsDue_, &one, sizeof one) < 0) announced_ = false;
  }

  bool finished(const Job& job) {
    std::lock_guard<std::mutex> lock(m_);
    return job.done && steps_.empty();
  }

  // On the window thread: the queued steps in their order, for a slice of time at most.
  void runSteps() {
    QElapsedTimer slice;
    slice.start();
    std::unique_lock<std::mutex> lock(m_);
    announced_ = false;
    while (!steps_.empty()) {
      if (slice.elapsed() >= kStepSliceMs) {
        announceSteps();
        return;
      }
      Step step = std::move(steps_.front());
      steps_.pop_front();
      lock.unlock();
      step.run();
      lock.lock();
      if (step.done) {
        *step.done = true;
        stepDone_.notify_all();
      }
    }
  }

  const int stepsDue_;
  QSocketNotifier notifier_;
  std::mutex m_;
  std::condition_variable wake_, stepDone_;
  std::thread thread_;
  // Guarded by m_.
  std::deque<Job*> jobs_;
  bool inCall_ = false;
  bool stopping_ = false;
  std::deque<Step> steps_;
  bool announced_ = false;
  // The buttons pressed while the window thread waited (its own value).
  Qt::MouseButtons dropped_;
};

}  // namespace

void RunOffWindowThread(const std::function<void()>& work) {
  Worker* worker = onWindowThread() ? Worker::instance() : nullptr;
  if (!worker || worker->inCall()) {
    work();
    return;
  }
  worker->run(work);
}

void PostToWindowThread(std::function<void()> step) {
  if (onWindowThread()) {
    step();
    return;
  }
  Worker::instance()->post(std::move(step));
}

void CallOnWindowThread(const std::function<void()>& step) {
  if (onWindowThread()) {
    step();
    return;
  }
  Worker::instance()->call(step);
}

void AwaitWindowSystem(const std::function<bool()>& done, int mostMs) {
  if (!QCoreApplication::instance()) return;
  ++systemWaits;
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < mostMs) {
    QThread::msleep(2);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  --systemWaits;
}

bool WindowThreadWaits() { return onWindowThread() && (workWaits > 0 || systemWaits > 0); }

void DoEvents() {
  QEventLoop loop;
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(10);
  loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace vexa::kit
