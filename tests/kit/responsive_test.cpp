// An operation that holds the window thread and calls KeepPainting between its steps: the
// windows repaint meanwhile, but the user's input waits for the operation's end and the kit
// timers do not tick inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

// Works for `ms` milliseconds in small steps, calling KeepPainting after each, as an
// operation does at every cell.
void operation(int ms, bool* running) {
  *running = true;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QElapsedTimer step;
    step.start();
    while (step.nsecsElapsed() < 200'000) {
    }
    KeepPainting();
  }
  *running = false;
}

// Lets the event loop run (outside any operation) until `done` or a second has passed.
void settle(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 1000) QTest::qWait(10);
}

void postClick(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

class PaintCounter : public QWidget {
 public:
  using QWidget::QWidget;
  bool* running = nullptr;
  int paintedDuring = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::white);
    if (running && *running) ++paintedDuring;
  }
};

TEST(KeepPainting, AClickMadeDuringTheOperationReachesItsButtonAfterIt) {
  QWidget window;
  window.resize(200, 100);
  Button button(&window);
  button.setGeometry(10, 10, 80, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  bool running = false;
  int clicks = 0;
  bool clickedDuringOperation = false;
  QObject::connect(&button, &Button::Click, [&] {
    ++clicks;
    clickedDuringOperation = clickedDuringOperation || running;
  });
  // The click arrives once the operation has started: from the queue, at its first pump.
  QTimer::singleShot(0, &window, [&] { postClick(&button); });
  operation(400, &running);
  EXPECT_EQ(clicks, 0) << "the click ran inside the operation";
  EXPECT_EQ(HeldInputCount(), 2);

  settle([&] { return clicks > 0; });
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(clickedDuringOperation);
  EXPECT_EQ(HeldInputCount(), 0);
}

TEST(KeepPainting, TheWindowsRepaintDuringTheOperation) {
  PaintCounter window;
  window.resize(120, 80);
  bool running = false;
  window.running = &running;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Something asks for a repaint, as an exposure or an update does while the operation runs.
  QTimer::singleShot(0, &window, [&] { window.update(); });
  operation(300, &running);
  EXPECT_GE(window.paintedDuring, 1);
}

TEST(KeepPainting, TheTimerDoesNotTickInsideTheOperationAndTicksAgainAfterIt) {
  QObject owner;
  Timer timer(&owner);
  bool running = false;
  int ticksInside = 0, ticksAfter = 0;
  QObject::connect(&timer, &Timer::Tick, [&] { (running ? ticksInside : ticksAfter)++; });
  timer.setInterval(20);
  timer.setEnabled(true);
  // A plain timer of the same interval does fire in the pumps: they do handle timer events.
  int plainInside = 0;
  QTimer plain;
  plain.setInterval(20);
  QObject::connect(&plain, &QTimer::timeout, [&] { plainInside += running ? 1 : 0; });
  plain.start();

  operation(500, &running);
  plain.stop();
  EXPECT_EQ(ticksInside, 0);
  EXPECT_GE(plainInside, 1);
  settle([&] { return ticksAfter >= 2; });
  EXPECT_GE(ticksAfter, 2) << "the timer goes on after the operation";
}

// The Close command is greyed while an operation runs: a close request that comes meanwhile
// is refused and forgotten, not carried out when the operation ends.
TEST(KeepPainting, ACloseRequestDuringTheOperationIsRefusedAndForgotten) {
  // An unloaded form deletes itself: it lives on the heap.
  QPointer<Form> form = new Form;
  form->setBoundsTw(0, 0, 3000, 2000);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  bool running = false;
  bool unloaded = false;
  QObject::connect(form, &Form::Unloading, [&] { unloaded = true; });
  QTimer::singleShot(0, form, [&] { QCoreApplication::postEvent(form, new QCloseEvent); });
  operation(300, &running);
  EXPECT_EQ(HeldInputCount(), 0);
  settle([&] { return unloaded; });
  EXPECT_FALSE(unloaded);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  // After the operation a close request closes it again.
  QCoreApplication::postEvent(form, new QCloseEvent);
  settle([&] { return unloaded; });
  EXPECT_TRUE(unloaded);
  delete form;
}

// An activation during the operation fires no Activate: a dialog that draws its view on
// activation keeps what the operation shows in it.
TEST(KeepPainting, AnActivationDuringTheOperationFiresNoActivate) {
  QPointer<Form> first = new Form, second = new Form;
  first->setBoundsTw(0, 0, 3000, 2000);
  second->setBoundsTw(3000, 0, 3000, 2000);
  first->Show();
  second->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
  QCoreApplication::processEvents();
  int activations = 0;
  bool running = false;
  QObject::connect(first, &Form::Activate, [&] { ++activations; });
  QTimer::singleShot(0, first, [&] { QCoreApplication::postEvent(first, new QEvent(QEvent::WindowActivate)); });
  operation(200, &running);
  EXPECT_EQ(activations, 0);
  // Outside an operation the same activation fires it.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(first, &activate);
  EXPECT_EQ(activations, 1);
  delete first;
  delete second;
}

// Held input meant for a window that a modal window blocks waits until the modal one closes;
// input for the modal window itself goes on.
TEST(KeepPainting, HeldInputForABlockedWindowWaitsForTheModalWindow) {
  QWidget window;
  window.resize(200, 100);
  Button button(&window);
  button.setGeometry(10, 10, 80, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int clicks = 0;
  QObject::connect(&button, &Button::Click, [&] { ++clicks; });
  bool running = false;
  QTimer::singleShot(0, &window, [&] { postClick(&button); });
  operation(200, &running);

  QPointer<Form> dialog = new Form;
  dialog->setBoundsTw(600, 600, 3000, 1500);
  auto* inDialog = new Button(dialog->client());
  inDialog->setGeometry(10, 10, 80, 30);
  int dialogClicks = 0;
  int clicksWhileModal = -1;
  QObject::connect(inDialog, &Button::Click, [&] { ++dialogClicks; });
  QTimer::singleShot(300, dialog, [&] {
    clicksWhileModal = clicks;
    postClick(inDialog);  // the modal window's own input is not held
    QTimer::singleShot(100, dialog, [&] { dialog->Unload(); });
  });
  dialog->ShowModal();
  EXPECT_EQ(clicksWhileModal, 0);
  EXPECT_EQ(dialogClicks, 1);
  settle([&] { return clicks > 0; });
  EXPECT_EQ(clicks, 1);
}

}  // namespace
