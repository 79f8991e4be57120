// Forms: loading afresh after unload, modal showing, close requests, activation, flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

// A form with design values, the way the program's forms are built.
class DesignForm : public Form {
 public:
  DesignForm() {
    setCaption("Design");
    setBoundsTw(300, 300, 4500, 3000);
    check = new CheckBox(client());
    setBoundsTw(check, 120, 120, 2000, 255);
    check->setCaption("Option");
    scroll = new VScrollBar(client());
    setBoundsTw(scroll, 3000, 0, 255, 1500);
    scroll->setMax(10);
  }
  CheckBox* check;
  VScrollBar* scroll;
};

TEST(Form, ShownAgainAfterUnloadStartsFromDesignValues) {
  Lazy<DesignForm> lazy;
  int loads = 0;
  lazy.onLoad([&](DesignForm&) { ++loads; });

  DesignForm* first = &lazy.get();
  EXPECT_EQ(loads, 1);
  first->Show();
  first->setCaption("Changed");
  first->setBoundsTw(0, 0, 6000, 6000);
  first->check->setValue(1);
  first->scroll->setValueV(7);
  EXPECT_EQ(&lazy.get(), first);  // still loaded: the same form
  EXPECT_EQ(loads, 1);

  lazy.unload();
  EXPECT_FALSE(lazy.loaded());
  QPointer<DesignForm> old(first);
  // A fresh form even before the old one's deferred deletion has run.
  DesignForm& second = lazy.get();
  ASSERT_FALSE(old.isNull());
  EXPECT_NE(&second, first);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(second.caption(), "Design");
  EXPECT_EQ(second.widthTw(), 4500);
  EXPECT_EQ(second.check->value(), 0);
  EXPECT_EQ(second.scroll->value(), 0);

  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(lazy.peek(), &second);
  lazy.unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Form, UnloadFiresUnloadingOnceAndHides) {
  auto* f = new Form;
  QPointer<Form> guard(f);
  int unloading = 0;
  QObject::connect(f, &Form::Unloading, [&] {
    EXPECT_TRUE(f->isVisible());  // the form is still there while it unloads
    ++unloading;
  });
  f->Show();
  f->Unload();
  f->Unload();
  EXPECT_EQ(unloading, 1);
  EXPECT_TRUE(f->unloaded());
  EXPECT_FALSE(f->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

TEST(Form, ModalShowReturnsWhenTheFormUnloads) {
  auto* f = new Form;
  QPointer<Form> guard(f);
  bool wasModal = false;
  bool sawLoop = false;
  QTimer::singleShot(0, [&] {
    wasModal = QApplication::activeModalWidget() == f;
    sawLoop = f->isModalShowing();
    f->Unload();
  });
  f->ShowModal();
  EXPECT_TRUE(wasModal);
  EXPECT_TRUE(sawLoop);
  ASSERT_FALSE(guard.isNull());  // the caller may still read the form right after
  EXPECT_TRUE(f->unloaded());
  EXPECT_FALSE(f->isModalShowing());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

TEST(Form, ModalShowReturnsWhenTheFormHides) {
  Form f;
  QTimer::singleShot(0, [&] { f.Hide(); });
  f.ShowModal();
  EXPECT_FALSE(f.unloaded());
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(f.isModalShowing());
  EXPECT_EQ(f.windowModality(), Qt::NonModal);
}

TEST(Form, ModalShowOutlivesAChangeOfWindowFlags) {
  Form f;
  bool stillModal = false;
  QTimer::singleShot(0, [&] {
    f.setTopmost(true);  // the window is hidden and shown again for new flags
    QTimer::singleShot(0, [&] {
      stillModal = f.isModalShowing() && f.isVisible();
      f.Hide();
    });
  });
  f.ShowModal();
  EXPECT_TRUE(stillModal);
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(Form, WithoutAControlBoxCloseRequestsAreIgnored) {
  auto* f = new Form;
  f->setControlBox(false);
  f->Show();
  EXPECT_FALSE(f->close());  // as the window manager's close would arrive
  f->requestClose();
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->unloaded());
  f->Unload();  // the program itself still can
  EXPECT_TRUE(f->unloaded());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Form, CloseRequestsAreIgnoredWhileTheCloseCommandIsGreyed) {
  auto* f = new Form;
  QPointer<Form> guard(f);
  int unloading = 0;
  QObject::connect(f, &Form::Unloading, [&] { ++unloading; });
  f->Show();
  f->setCloseCommandEnabled(false);
  EXPECT_FALSE(f->close());  // as the window manager's close would arrive
  f->requestClose();
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->unloaded());
  EXPECT_EQ(unloading, 0);

  f->setCloseCommandEnabled(true);
  f->close();
  EXPECT_EQ(unloading, 1);
  EXPECT_TRUE(f->unloaded());
  EXPECT_FALSE(f->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

// Runs events until w is the active window (or gives up after a bounded number of rounds).
bool becomesActive(QWidget* w) {
  for (int i = 0; i < 50 && QApplication::activeWindow() != w; ++i) DoEvents();
  return QApplication::activeWindow() == w;
}

TEST(Form, ActivateFiresOnShowAndOnAChangeOfActiveForm) {
  Form a, b;
  int activA = 0, activB = 0;
  QObject::connect(&a, &Form::Activate, [&] { ++activA; });
  QObject::connect(&b, &Form::Activate, [&] { ++activB; });
  a.Show();
  EXPECT_EQ(activA, 1);  // at once, whether or not the focus came
  b.Show();
  EXPECT_EQ(activB, 1);
  ASSERT_TRUE(becomesActive(&b));
  EXPECT_EQ(activA, 1);
  EXPECT_EQ(activB, 1);

  a.activateWindow();  // as a click on the other window would
  ASSERT_TRUE(becomesActive(&a));
  EXPECT_EQ(activA, 2);
  b.activateWindow();
  ASSERT_TRUE(becomesActive(&b));
  EXPECT_EQ(activB, 2);

  // An activation that changes nothing fires nothing.
  QEvent act(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&b, &act);
  EXPECT_EQ(activB, 2);

  b.Hide();
  b.Show();
  EXPECT_EQ(activB, 3);
  EXPECT_EQ(activA, 2);
}

TEST(Form, HidingAFormThatIsNotActiveLeavesTheActiveFormsActivation) {
  Form a, b;
  int activB = 0;
  QObject::connect(&b, &Form::Activate, [&] { ++activB; });
  a.Show();
  b.Show();
  ASSERT_TRUE(becomesActive(&b));
  a.Hide();
  // b is still the program's active form: a repeated activation changes nothing.
  QEvent act(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&b, &act);
  EXPECT_EQ(activB, 1);
}

TEST(Form, TopmostIsKeptWhenOtherFlagsChange) {
  Form f;
  f.setTopmost(true);
  f.setShowInTaskbar(false);
  f.setBorderStyle(BorderStyle::FixedDialog);
  f.setControlBox(false);
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(f.topmost());
  f.setTopmost(false);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(Form, FlagsChangeKeepsAShownFormShown) {
  Form f;
  f.Show();
  f.setTopmost(true);
  EXPECT_TRUE(f.isVisible());
}

TEST(Form, MaximizedStateReadsBackAndFillsTheScreen) {
  Form f;
  f.setBorderStyle(BorderStyle::FixedSingle);
  f.setBoundsTw(60, 630, 9495, 6120);
  f.setWindowStateV(WindowState::Maximized);
  f.Show();
  EXPECT_EQ(f.windowStateV(), WindowState::Maximized);
  const QRect avail = f.screen()->availableGeometry();
  EXPECT_EQ(f.size(), avail.size());
  EXPECT_EQ(f.client()->size(), avail.size());
  // The design size is kept for the normal state.
  EXPECT_EQ(f.widthTw(), 9495);
  f.setWindowStateV(WindowState::Normal);
  EXPECT_EQ(f.windowStateV(), WindowState::Normal);
  EXPECT_EQ(f.size(), QSize(633 - 8, 408 - 8 - 19));
}

TEST(Form, BusyPointerIsTheHourglass) {
  Form f;
  f.setBusyPointer(true);
  EXPECT_EQ(f.cursor().shape(), Qt::WaitCursor);
  f.setBusyPointer(false);
  EXPECT_NE(f.cursor().shape(), Qt::WaitCursor);
}

class PaintCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(Form, RefreshPaintsTheControlsAtOnce) {
  Form f;
  f.setBoundsTw(0, 0, 3000, 3000);
  auto* c = new PaintCounter(f.client());
  setBoundsTw(c, 0, 0, 1500, 1500);
  f.Show();
  QCoreApplication::processEvents();
  const int before = c->paints;
  f.Refresh();  // no return to the event loop in between
  EXPECT_GT(c->paints, before);
}

}  // namespace

namespace {

TEST(Form, FormsShownTogetherActivateOnceEach) {
  Form a, b;
  int activA = 0, activB = 0;
  QObject::connect(&a, &Form::Activate, [&] { ++activA; });
  QObject::connect(&b, &Form::Activate, [&] { ++activB; });
  a.Show();
  b.Show();
  // The window system's own activations of the two arrive later, in order.
  for (int i = 0; i < 5; ++i) DoEvents();
  EXPECT_EQ(activA, 1);
  EXPECT_EQ(activB, 1);
}

}  // namespace

// A width given as a design gives it is the client area's; setWidthTw's is the outer one.
TEST(Form, ADesignWidthIsTheClientAreas) {
  Form f;
  f.setDesignBoundsTw(0, 0, 4500, 900);
  const int designClient = f.width();
  f.setHeightTw(1200);
  f.setDesignWidthTw(4500 + 30);
  EXPECT_EQ(f.width(), designClient + 2);
  EXPECT_EQ(f.widthTw(), 4530);
  f.setWidthTw(4530);
  EXPECT_LT(f.width(), designClient + 2);  // the frame counts in the outer width
}
