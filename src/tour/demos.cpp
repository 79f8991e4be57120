#include "tour/demos.h"

#include <cmath>

#include "forms/frmMain.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "kit/kit.h"
#include "ops/backup.h"
#include "ops/files_backup.h"
#include "ops/schedule_times.h"
#include "shell/layouts.h"
#include "shell/windows.h"
#include "tour/tour.h"
#include "tour/tour_message.h"
#include "views/text.h"

namespace vexa::tour {

namespace {

constexpr char kMainCaption[] = "VexaCopy Backup and Restore Strategy";
constexpr char kAutomaticCaption[] = "Automatic Backup Demonstration";

int messageTop(const Program& p) { return p.MajorVersion == 4 ? 5460 : 4740; }

}  // namespace

// The backup and the restore demonstrate on the first partition of the volume list (C:).
void RunBackupDemo(shell::Windows& w) { ops::BackupPartition(w.p, 0); }
bool RunRestoreDemo(shell::Windows& w) { return ops::RestorePartition(w.p, 0); }

// The manual files backup of C:, ending with its report.
void RunFilesBackupDemo(shell::Windows& w) { ops::FilesBackup(w.p, ops::Form::Manual); }

void RunAutomaticBackupDemo(shell::Windows& w) {
  Program& p = w.p;
  ScheduleState& s = p.schedule;
  w.tour.unload();
  // Enabled, files backup, hourly.
  p.State.ScheduleFlags = kScheduleEnabled | kScheduleFiles | kHourly;
  forms::frmMain& m = w.main.get();
  m.AUTOMATIC_ENABLE->setChecked(true);
  p.State.NextBackup = ops::StartOfNextMinute(p.Now());
  s.MinimizedCaption = ops::MinimizedCaptionOf(p.State.NextBackup, p.dateNames);
  m.setWindowStateV(kit::WindowState::Normal);
  shell::ShowCompactLayout(w);
  m.setCaption(kMainCaption);
  m.setWindowStateV(kit::WindowState::Minimized);

  forms::frmTourMess& waiting = w.tourMess.get();
  waiting.setCaption(kAutomaticCaption);
  waiting.setTopTw(messageTop(p));
  waiting.Show();
  w.shell.TourMessageState = 0;
  ShowTourMessage(w);
  // The user cannot close the message while the demonstration waits.
  waiting.setCloseCommandEnabled(false);

  s.TaskbarCaptionShown = false;
  s.DemonstrationWaiting = true;
  s.DemonstrationArmedTick = p.GetTickCount();
  const double dueMs = (p.State.NextBackup - p.Now()) * 86400000.0;
  s.DemonstrationDueMs = dueMs > 0 ? uint32_t(std::ceil(dueMs)) : 0;
  p.ScheduleWatch = kWatchArmed;
  s.ScheduledBackupDone = false;
  // The clock's ticks run the backup from the window events handled here. A main window
  // closed meanwhile ends the wait, and the program with it.
  while (!s.ScheduledBackupDone) {
    if (w.ended()) return;
    if (!w.main.loaded()) {
      s.DemonstrationWaiting = false;
      ExitTour(w);
      return;
    }
    kit::DoEvents();
  }
  s.DemonstrationWaiting = false;
  p.ScheduleWatch = kWatchArmed;

  // The final message in a window of its own, which the user closes.
  w.tourMess.unload();
  w.shell.TourMessageState = 2;
  w.tourMess->ShowModal();
  if (w.ended()) return;
  if (!w.main.loaded()) {
    ExitTour(w);
    return;
  }

  forms::frmMain& main = w.main.get();
  main.setWindowStateV(kit::WindowState::Normal);
  shell::ShowFullLayout(w);
  main.setCaption(kMainCaption);
  w.tour->Show();
}

}  // namespace vexa::tour
