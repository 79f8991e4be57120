// Work on the worker thread while the window thread waits for it: the steps the work queues
// run on the window thread in their order, the windows repaint meanwhile, and what the user
// does to them is dropped, not replayed; the kit timers and the activations wait too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

// Work that takes `ms` milliseconds, with `running` set while it does.
std::function<void()> work(int ms, std::atomic<bool>& running) {
  return [ms, &running] {
    running = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    running = false;
  };
}

// Lets the event loop run (no work waited for) until `done` or `ms` have passed.
void settle(const std::function<bool()>& done, int ms = 1000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
}

void postPress(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at),
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

void postRelease(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at),
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

class PaintCounter : public QWidget {
 public:
  using QWidget::QWidget;
  std::atomic<bool>* running = nullptr;
  int paintedDuring = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::white);
    if (running && *running) ++paintedDuring;
  }
};

TEST(Worker, TheWorkRunsOffTheWindowThreadAndItsStepsOnItInOrder) {
  std::vector<std::string> order;  // the window thread's
  bool stepsOnWindowThread = true;
  bool workOffWindowThread = false;
  int answer = 0;
  const QThread* window = QThread::currentThread();
  RunOffWindowThread([&] {
    workOffWindowThread = QThread::currentThread() != window;
    for (int i = 0; i < 3; ++i)
      PostToWindowThread([&, i] {
        stepsOnWindowThread = stepsOnWindowThread && QThread::currentThread() == window;
        order.push_back("posted " + std::to_string(i));
      });
    int asked = 0;
    CallOnWindowThread([&] {
      order.push_back("called");
      asked = 42;
    });
    answer = asked;
    PostToWindowThread([&] { order.push_back("last"); });
  });
  EXPECT_TRUE(workOffWindowThread);
  EXPECT_TRUE(stepsOnWindowThread);
  EXPECT_EQ(answer, 42) << "the call returns once its step has run";
  // Every step has run when the wait ends, the one posted last too.
  EXPECT_EQ(order, (std::vector<std::string>{"posted 0", "posted 1", "posted 2", "called", "last"}));
}

TEST(Worker, OnTheWindowThreadTheStepsRunAtOnce) {
  int ran = 0;
  PostToWindowThread([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  CallOnWindowThread([&] { ++ran; });
  EXPECT_EQ(ran, 2);
}

// A step that starts more work (the window side reading what it needs) runs it at once, on the
// window thread, while the worker waits for the step.
TEST(Worker, WorkStartedByAStepRunsAtOnceWhereItWasStarted) {
  const QThread* window = QThread::currentThread();
  bool innerOnWindowThread = false;
  RunOffWindowThread([&] {
    CallOnWindowThread([&] {
      RunOffWindowThread([&] { innerOnWindowThread = QThread::currentThread() == window; });
    });
  });
  EXPECT_TRUE(innerOnWindowThread);
}

// Work handed over while another runs (from an event the wait lets through) runs after it, on
// the worker too.
TEST(Worker, WorkAskedForWhileAnotherRunsRunsAfterIt) {
  std::vector<std::string> order;  // guarded by the works' order: one at a time
  const QThread* window = QThread::currentThread();
  bool secondOffWindowThread = false;
  bool secondReturned = false;
  QTimer::singleShot(50, [&] {
    RunOffWindowThread([&] {
      order.push_back("second");
      secondOffWindowThread = QThread::currentThread() != window;
    });
    secondReturned = true;
  });
  RunOffWindowThread([&] {
    order.push_back("first begins");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    order.push_back("first ends");
  });
  settle([&] { return secondReturned; });
  EXPECT_EQ(order, (std::vector<std::string>{"first begins", "first ends", "second"}));
  EXPECT_TRUE(secondOffWindowThread);
}

TEST(Worker, WhatTheWorkThrowsIsThrownWhereItWaited) {
  EXPECT_THROW(RunOffWindowThread([] { throw std::runtime_error("unreadable"); }),
               std::runtime_error);
  // The worker goes on with the next work.
  bool ran = false;
  RunOffWindowThread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(Worker, TheWindowsRepaintWhileTheWorkRuns) {
  PaintCounter window;
  window.resize(120, 80);
  std::atomic<bool> running = false;
  window.running = &running;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Something asks for a repaint, as an exposure does while the work runs.
  QTimer::singleShot(50, &window, [&] { window.update(); });
  RunOffWindowThread(work(300, running));
  EXPECT_GE(window.paintedDuring, 1);
}

// What the user does while the work runs is dropped: after it, nothing of it happens.
TEST(Worker, ClicksAndKeysDuringTheWorkAreDiscardedNotReplayed) {
  QWidget window;
  window.resize(200, 100);
  Button button(&window);
  button.setGeometry(10, 10, 80, 30);
  TextBox box(&window);
  box.setGeometry(100, 10, 80, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  box.setFocus();
  int clicks = 0, keys = 0;
  QObject::connect(&button, &Button::Click, [&] { ++clicks; });
  QObject::connect(&box, &TextBox::KeyDown, [&] { ++keys; });
  std::atomic<bool> running = false;
  QTimer::singleShot(50, &window, [&] {
    postPress(&button);
    postRelease(&button);
    QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
  });
  RunOffWindowThread(work(300, running));
  settle([&] { return clicks > 0 || keys > 0; }, 300);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(keys, 0);
  EXPECT_TRUE(box.text().isEmpty());
  // Outside the work the same input works.
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

// A button pressed during the work and let go after it: that click was made during the work.
TEST(Worker, APressDuringTheWorkWithItsReleaseAfterItClicksNothing) {
  QWidget window;
  window.resize(200, 100);
  PictureBox box(&window);
  box.setGeometry(10, 10, 80, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int clicks = 0;
  QObject::connect(&box, &PictureBox::Click, [&] { ++clicks; });
  std::atomic<bool> running = false;
  QTimer::singleShot(50, &window, [&] { postPress(&box); });
  RunOffWindowThread(work(200, running));
  postRelease(&box);
  settle([&] { return clicks > 0; }, 300);
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(&box, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(Worker, TheHourglassShowsWhileTheWorkRuns) {
  std::atomic<bool> running = false;
  int shape = -1;
  QTimer::singleShot(50, [&] {
    if (const QCursor* c = QGuiApplication::overrideCursor()) shape = c->shape();
  });
  RunOffWindowThread(work(200, running));
  EXPECT_EQ(shape, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Worker, TheTimerDoesNotTickWhileTheWorkRunsAndTicksAgainAfterIt) {
  QObject owner;
  Timer timer(&owner);
  std::atomic<bool> running = false;
  int ticksInside = 0, ticksAfter = 0;
  QObject::connect(&timer, &Timer::Tick, [&] { (running ? ticksInside : ticksAfter)++; });
  timer.setInterval(20);
  timer.setEnabled(true);
  // A plain timer of the same interval does fire: the wait handles timer events.
  int plainInside = 0;
  QTimer plain;
  plain.setInterval(20);
  QObject::connect(&plain, &QTimer::timeout, [&] { plainInside += running ? 1 : 0; });
  plain.start();

  RunOffWindowThread(work(500, running));
  plain.stop();
  EXPECT_EQ(ticksInside, 0);
  EXPECT_GE(plainInside, 1);
  settle([&] { return ticksAfter >= 2; });
  EXPECT_GE(ticksAfter, 2) << "the timer goes on after the work";
}

// A close request that comes while the work runs is refused and forgotten, not carried out
// when the work ends.
TEST(Worker, ACloseRequestDuringTheWorkIsRefusedAndForgotten) {
  // An unloaded form deletes itself: it lives on the heap.
  QPointer<Form> form = new Form;
  form->setBoundsTw(0, 0, 3000, 2000);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  std::atomic<bool> running = false;
  bool unloaded = false;
  QObject::connect(form, &Form::Unloading, [&] { unloaded = true; });
  QTimer::singleShot(50, form, [&] { QCoreApplication::postEvent(form, new QCloseEvent); });
  RunOffWindowThread(work(300, running));
  settle([&] { return unloaded; }, 300);
  EXPECT_FALSE(unloaded);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  // After the work a close request closes it again.
  QCoreApplication::postEvent(form, new QCloseEvent);
  settle([&] { return unloaded; });
  EXPECT_TRUE(unloaded);
  delete form;
}

// An activation while the work runs fires no Activate: a dialog that draws its view on
// activation keeps what the work shows in it.
TEST(Worker, AnActivationDuringTheWorkFiresNoActivate) {
  QPointer<Form> first = new Form, second = new Form;
  first->setBoundsTw(0, 0, 3000, 2000);
  second->setBoundsTw(3000, 0, 3000, 2000);
  first->Show();
  second->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
  settle([] { return false; }, 50);
  int activations = 0;
  std::atomic<bool> running = false;
  QObject::connect(first, &Form::Activate, [&] { ++activations; });
  QTimer::singleShot(50, first, [&] { QCoreApplication::postEvent(first, new QEvent(QEvent::WindowActivate)); });
  RunOffWindowThread(work(200, running));
  EXPECT_EQ(activations, 0);
  // Outside the work the same activation fires it.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(first, &activate);
  EXPECT_EQ(activations, 1);
  delete first;
  delete second;
}

}  // namespace
