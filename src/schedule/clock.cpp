#include "schedule/clock.h"

#include "forms/frmMain.h"
#include "model/program.h"
#include "ops/files_backup.h"
#include "ops/schedule_times.h"
#include "shell/windows.h"
#include "tour/demos.h"
#include "tour/tour_message.h"
#include "views/selection_list.h"
#include "views/text.h"

namespace vexa::schedule {

namespace {

bool minimized(const forms::frmMain& f) { return f.windowStateV() == kit::WindowState::Minimized; }

// Before the due time a minimized main window shows the time of the next backup once; what
// the user does with the caption after that is theirs.
void putUpMinimizedCaption(shell::Windows& w, forms::frmMain& f) {
  ScheduleState& s = w.p.schedule;
  if (!minimized(f) || s.TaskbarCaptionShown) return;
  f.setCaption(views::ProgramText(s.MinimizedCaption));
  s.TaskbarCaptionShown = true;
}

// The first partition in the selection list, scrolled to the top and drawn.
void selectFirstPartition(Program& p, forms::frmMain& f) {
  p.State.SelectedPartition = 0;
  f.Selectscroll->setValueV(0);
  views::DrawSelectionList(p, f);
}

// While the demonstration waits, its due time has come once the monotonic tick count says so,
// even when the wall clock was set back meanwhile (the end of daylight saving time would keep
// the tour waiting for up to an hour).
bool dueByTicks(Program& p) {
  const ScheduleState& s = p.schedule;
  if (!s.DemonstrationWaiting) return false;
  return uint32_t(p.GetTickCount() - s.DemonstrationArmedTick) >= s.DemonstrationDueMs;
}

}  // namespace

void ScheduleTick(shell::Windows& w) {
  forms::frmMain* f = w.main.peek();
  if (!f) return;
  Program& p = w.p;
  const double now = p.Now();
  // What the user typed into the boxes goes with the next second.
  f->Date->setTextValue(views::ProgramText(platform::FormatDate(now, " dddd - mmmm d, yyyy", p.dateNames)));
  f->Time->setTextValue(views::ProgramText(platform::FormatDate(now, " h:mm am/pm", p.dateNames)));
  if (p.ScheduleWatch != kWatchArmed) return;
  const double next = p.State.NextBackup;
  if (next > now && !dueByTicks(p)) {
    putUpMinimizedCaption(w, *f);
    return;
  }
  if (now > next + ops::kMinuteDays && !p.schedule.DemonstrationWaiting) {
    // The due minute went by without a tick: that backup is not made up for, but the
    // schedule goes on to its next period and the caption follows it.
    ops::AdvanceSchedule(p);
    p.schedule.TaskbarCaptionShown = false;
    putUpMinimizedCaption(w, *f);
    return;
  }
  p.ScheduleWatch = kWatchIdle;
  w.shell.TourMessageState = 1;
  tour::ShowTourMessage(w);
  RunScheduledBackup(w);
}

void RunScheduledBackup(shell::Windows& w) {
  Program& p = w.p;
  forms::frmMain& f = w.main.get();
  p.ScheduleWatch = kWatchRunning;
  const kit::WindowState state = f.windowStateV();
  if (state == kit::WindowState::Minimized)
    f.setWindowStateV(p.State.WindowMode == 0 ? kit::WindowState::Maximized : kit::WindowState::Normal);
  f.Refresh();
  f.activateWindow();
  f.Label1->hide();
  f.setCaption("Scheduled Backup");
  selectFirstPartition(p, f);
  tour::RunFilesBackup(w, ops::Form::Scheduled);
  p.ScheduleWatch = kWatchArmed;
  selectFirstPartition(p, f);
  f.Label1->show();
  f.setBusyPointer(false);
  f.setCloseCommandEnabled(true);
  f.setWindowStateV(state);
  ops::AdvanceSchedule(p);
  p.schedule.TaskbarCaptionShown = false;
  // The watch stays armed for the next period while the schedule is enabled: left idle, the
  // schedule would end silently after its first backup.
  p.ScheduleWatch = (p.State.ScheduleFlags & kScheduleEnabled) ? kWatchArmed : kWatchIdle;
  p.schedule.ScheduledBackupDone = true;
}

void ConnectScheduleClock(shell::Windows& w, forms::frmMain& f) {
  QObject::connect(f.Timer1, &kit::Timer::Tick, &f, [&w] { ScheduleTick(w); });
  auto* form = &f;
  QObject::connect(f.Time, &kit::TextBox::KeyDown, &f, [form](int key) {
    if (key == Qt::Key_X) form->Command3->setCaption("Tech");
  });
  QObject::connect(f.Date, &kit::TextBox::KeyDown, &f, [form](int key) {
    if (key == Qt::Key_X) form->Command3->setCaption("Compare");
  });
}

}  // namespace vexa::schedule
