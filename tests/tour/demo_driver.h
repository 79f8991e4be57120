// Drives the automatic backup demonstration from the queue while it waits: the clock is moved
// past the due minute and the tick is run by hand (no real minute passes), and the final
// message is closed with its Close command. What the windows showed on the way is kept.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <functional>
#include <string>

#include "forms/frmMain.h"
#include "forms/frmTourMess.h"
#include "model/clock.h"
#include "schedule/clock.h"
#include "shell/harness.h"

namespace vexa::test {

class DemoDriver {
 public:
  // `dueIn`: how far past the due time the clock is moved for the tick that should run the
  // backup (seconds; past 60 the due minute went by without a tick).
  DemoDriver(TourRun& r, ManualClock& clock, double dueIn = 0.5) : r_(r), clock_(clock), dueIn_(dueIn) {
    started_.start();
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
    timer_.start();
  }

  // Seen while the demonstration waited, before the due tick.
  bool waited = false;
  bool mainMinimized = false;
  uint32_t windowMode = 0;
  int mainWidthTw = 0;
  QString captionAfterFirstTick;
  QString waitingCaption;
  int waitingTop = 0;
  bool waitingCloseEnabled = true;
  bool waitingSurvivedClose = false;
  int waitingState = -1;
  QImage waitingText;  // the text area's drawing
  int waitingTextWidth = 0, waitingWidth = 0;
  uint16_t flags = 0;
  double nextBackup = 0;
  bool enableChecked = false;
  // The final message.
  bool finalShown = false;
  bool finalIsNewWindow = false;
  bool finalModal = false;
  QString finalCaption;
  int finalTop = 0;
  int finalState = -1;
  bool finalCloseEnabled = false;
  // Runs while the demonstration waits, instead of the due tick (the test's own step).
  std::function<void()> instead;
  // The wall clock set back by this many seconds while the monotonic ticks move on to
  // `dueIn` past the due time (the end of daylight saving time during the wait).
  double clockBackSeconds = 0;
  // A wait still going on this long after the demonstration started fails the test and
  // ends the wait (the main window goes, as a user closing it would end the program).
  int deadlineMs = 20000;

 private:
  void step() {
    Program& p = *r_.p;
    forms::frmTourMess* mess = r_.w->tourMess.peek();
    if (!waited && p.schedule.DemonstrationWaiting && mess && mess->isVisible()) {
      waited = true;
      forms::frmMain& m = *r_.w->main.peek();
      m.Timer1->setEnabled(false);  // the test runs the ticks
      mainMinimized = m.windowStateV() == kit::WindowState::Minimized;
      windowMode = p.State.WindowMode;
      mainWidthTw = m.widthTw();
      waitingCaption = mess->caption();
      waitingTop = mess->topTw();
      waitingCloseEnabled = mess->closeCommandEnabled();
      waitingState = r_.w->shell.TourMessageState;
      waitingText = mess->Picture1->picture();
      waitingTextWidth = kit::widthTw(mess->Picture1);
      waitingWidth = mess->width();
      flags = p.State.ScheduleFlags;
      nextBackup = p.State.NextBackup;
      enableChecked = m.AUTOMATIC_ENABLE->checked();
      waiting_ = mess;
      EXPECT_TRUE(saveShot(mess, "automatic-demo-waiting"));
      EXPECT_TRUE(saveShot(&m, "automatic-demo-compact"));
      mess->requestClose();
      waitingSurvivedClose = r_.w->tourMess.loaded();
      if (instead) {
        instead();
        return;
      }
      schedule::ScheduleTick(*r_.w);  // a second before the due time
      captionAfterFirstTick = m.caption();
      const double toDue = (p.State.NextBackup - p.Now()) * 86400 + dueIn_;
      if (clockBackSeconds > 0) {
        clock_.setTicks(clock_.GetTickCount() + uint32_t(std::ceil(toDue * 1000)));
        clock_.set(p.Now() + (toDue - clockBackSeconds) / 86400);
      } else {
        clock_.set(p.State.NextBackup + dueIn_ / 86400);
      }
      schedule::ScheduleTick(*r_.w);
      // The backup runs inside the due tick: a wait that goes on after it never ends by itself.
      if (!p.schedule.ScheduledBackupDone) {
        ADD_FAILURE() << "the tick " << toDue << " s after arming (the wall clock "
                      << clockBackSeconds << " s back) did not run the scheduled backup; "
                      << "NextBackup " << platform::FormatDate(p.State.NextBackup, "h:mm am/pm")
                      << ", now " << platform::FormatDate(p.Now(), "h:mm am/pm") << ", watch "
                      << int(p.ScheduleWatch);
        endWait();
      }
      return;
    }
    if (!finalShown && started_.elapsed() > deadlineMs) {
      ADD_FAILURE() << "the demonstration still waits after " << deadlineMs << " ms (waited "
                    << waited << ", backup done " << p.schedule.ScheduledBackupDone << ")";
      endWait();
      return;
    }
    if (!finalShown && mess && mess->isModalShowing()) {
      finalShown = true;
      finalIsNewWindow = mess != waiting_.data() || waiting_.isNull();
      finalModal = true;
      finalCaption = mess->caption();
      finalTop = mess->topTw();
      finalState = r_.w->shell.TourMessageState;
      finalCloseEnabled = mess->closeCommandEnabled();
      EXPECT_TRUE(saveShot(mess, "automatic-demo-final"));
      mess->requestClose();
    }
  }

  void endWait() {
    timer_.stop();
    r_.w->main.unload();
  }

  TourRun& r_;
  ManualClock& clock_;
  QElapsedTimer started_;
  double dueIn_;
  QPointer<forms::frmTourMess> waiting_;
  QTimer timer_;
};

}  // namespace vexa::test
