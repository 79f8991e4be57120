#include "kit/responsive.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThread>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

namespace vexa::kit {

namespace {

constexpr int kSettleMs = 120;

bool offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// What the user does: held back while an operation works, as its window thread would leave
// it in the queue.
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
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// The top-level window an event was meant for: a widget's window, or the widget that a
// window-system window stands for.
QWidget* windowOf(QObject* o) {
  if (auto* w = qobject_cast<QWidget*>(o)) return w->window();
  if (auto* win = qobject_cast<QWindow*>(o)) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == win) return top;
  }
  return nullptr;
}

// The application's one pump. A child of the application object, so that it lives and ends
// with it; installed as the application's event filter, it acts only while it pumps.
class PaintPump : public QObject {
 public:
  explicit PaintPump(QCoreApplication* app) : QObject(app) { app->installEventFilter(this); }

  static PaintPump* instance() {
    static QPointer<PaintPump> pump;
    if (!pump) pump = new PaintPump(QCoreApplication::instance());
    return pump;
  }

  void pump() {
    ++depth_;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --depth_;
  }

  // Once, at an operation's end: the window system's queued input too (the toolkit files a
  // close request with it), through the filter: input held, close requests refused. Two rounds:
  // the first turns what the display sent into window-system events, the second hands them on.
  void pumpAll() {
    ++depth_;
    for (int round = 0; round < 2; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
    --depth_;
  }

  bool pumping() const { return depth_ > 0; }
  int held() const { return int(held_.size()); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (depth_ == 0 || !isUserInput(e->type())) return false;
    // The Close command is greyed while an operation runs: a close request from the window
    // manager (its close button, Alt+F4) is refused and forgotten, not carried out afterwards.
    if (e->type() == QEvent::Close) return true;
    // A run of moves over one receiver counts only by its last.
    if (e->type() == QEvent::MouseMove && !held_.empty() &&
        held_.back().event->type() == QEvent::MouseMove && held_.back().receiver == receiver)
      held_.pop_back();
    held_.push_back({QPointer<QObject>(receiver), std::unique_ptr<QEvent>(e->clone())});
    scheduleDelivery(0);
    return true;
  }

 private:
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };

  void scheduleDelivery(int ms) {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(ms, this, [this] {
      scheduled_ = false;
      deliver();
    });
  }

  // Runs from an event loop: the operation's own pumps only pass it on; outside them the held
  // events go back into the queue in their order. While a modal window is up, what was meant
  // for another window waits for it to close, as the blocked window would not take it.
  void deliver() {
    if (depth_ > 0) {
      scheduleDelivery(0);
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    std::vector<Held> waiting;
    for (Held& h : held_) {
      if (!h.receiver) continue;  // its window is gone
      QWidget* target = windowOf(h.receiver);
      if (modal && target && target != modal) {
        waiting.push_back(std::move(h));
        continue;
      }
      QCoreApplication::postEvent(h.receiver, h.event.release());
    }
    held_ = std::move(waiting);
    if (!held_.empty()) scheduleDelivery(50);
  }

  int depth_ = 0;
  bool scheduled_ = false;
  std::vector<Held> held_;
};

}  // namespace

void KeepPainting() {
  if (!QCoreApplication::instance()) return;
  static QElapsedTimer sincePump;
  if (sincePump.isValid() && sincePump.elapsed() < kPaintPumpMs) return;
  PaintPump::instance()->pump();
  sincePump.start();
}

namespace {
int heldDepth = 0;
}  // namespace

HoldThread::HoldThread() { ++heldDepth; }
HoldThread::~HoldThread() { --heldDepth; }

void KeepPaintingWhileHeld() {
  if (heldDepth > 0) KeepPainting();
}

void PaintShownWindows(int mostMs) {
  // Without a window server (offscreen) windows are drawn as soon as they are shown, and
  // nothing comes from a window manager.
  if (!QCoreApplication::instance() || offscreen()) return;
  PaintPump* pump = PaintPump::instance();
  pump->pump();
  auto allExposed = [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && !top->isMinimized() && top->windowHandle() &&
          !top->windowHandle()->isExposed())
        return false;
    return true;
  };
  QElapsedTimer t;
  t.start();
  while (!allExposed() && t.elapsed() < mostMs) {
    QThread::msleep(5);
    pump->pump();
  }
  // The exposures of what a hidden window uncovered come after the window manager has taken
  // the frame down: a short while more.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < kSettleMs && t.elapsed() < mostMs) {
    QThread::msleep(5);
    pump->pump();
  }
}

void HandleWindowEvents() {
  if (QCoreApplication::instance()) PaintPump::instance()->pump();
}

void EndOperationEvents() {
  if (!QCoreApplication::instance() || offscreen()) return;
  PaintPump::instance()->pumpAll();
}

bool InsidePaintPump() {
  return QCoreApplication::instance() && PaintPump::instance()->pumping();
}

int HeldInputCount() { return QCoreApplication::instance() ? PaintPump::instance()->held() : 0; }

}  // namespace vexa::kit
