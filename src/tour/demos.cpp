#include "tour/demos.h"

#include <cmath>

#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "kit/kit.h"
#include "ops/backup.h"
#include "ops/files_backup.h"
#include "ops/integrity.h"
#include "ops/operation.h"
#include "ops/schedule_times.h"
#include "shell/layouts.h"
#include "shell/message.h"
#include "shell/windows.h"
#include "tour/tour.h"
#include "tour/tour_message.h"
#include "views/loads.h"
#include "views/panes.h"
#include "views/selection_list.h"
#include "views/text.h"

namespace vexa::tour {

namespace {

constexpr char kMainCaption[] = "VexaCopy Backup and Restore Strategy";
constexpr char kAutomaticCaption[] = "Automatic Backup Demonstration";

int messageTop(const Program& p) { return p.MajorVersion == 4 ? 5460 : 4740; }

// The demonstrations work on the first partition of the volume list (C:).
constexpr int kDemoPartition = 0;

// As a backup and a restore end: the directory view and the selection list, the selected
// partition's root read again and the panes drawn.
void backToTheDirectory(shell::Windows& w) {
  shell::ShowDirectoryLayout(w);
  views::DrawSelectionList(w.p, w.main.get());
  views::ReadSelectedPartition(w.p);
  views::DrawPanes(w.p, w.main.get());
}

}  // namespace

void RunBackupDemo(shell::Windows& w) {
  Program& p = w.p;
  if (!ops::HasPartition(p, kDemoPartition)) return;
  p.fs.OperationModeFlag = false;
  shell::ShowOperationLayout(w);
  kit::RunOffWindowThread([&p] { ops::BackupVerify(p, kDemoPartition); });
  shell::ShowOperationLayout(w);
  kit::RunOffWindowThread([&p] { ops::CopyPartition(p, kDemoPartition, ops::CopyDirection::Backup); });

  // The check in the integrity dialog, shown not modally (its activation runs) and closed
  // after it.
  forms::frmInt& dialog = w.integrity.get();
  dialog.Show();
  dialog.Refresh();
  kit::RunOffWindowThread([&p] { ops::CheckBackupIntegrity(p, kDemoPartition); });
  w.integrity.unload();
  if (p.ops.IntegrityFailures != 0)
    shell::ShowMessage(w, views::ProgramText(ops::IntegrityWarningText(p.ops.IntegrityResult)), 0);
  else if (IsUnreadKind(p.partition(kDemoPartition).Holds))
    // A volume the program does not read: the check's line says why nothing was checked.
    shell::ShowMessage(w, views::ProgramText(p.ops.IntegrityResult), 0);

  backToTheDirectory(w);
  ops::ReleaseWorkArrays(p);
}

bool RunRestoreDemo(shell::Windows& w) {
  Program& p = w.p;
  if (!ops::HasPartition(p, kDemoPartition)) return false;
  p.fs.OperationModeFlag = true;
  shell::ShowMessage(w,
                     views::ProgramText("In the real program, upon completiton of the Restore "
                                        "operation, the system would be restarted so that the "
                                        "operating system will detect the changes about to be "
                                        "made to the DOS drive. To resume the tour click on the "
                                        "Close button."),
                     0);
  const uint8_t answer = shell::ShowMessage(
      w,
      views::ProgramText(" Logical drive " + ops::LetterText(kDemoPartition) + ": is" +
                         " selected for restoration. Are you absolutely sure?"),
      2);
  // No (or Abort) means no: nothing is restored, and the tour stays where it was.
  if (answer != 0) return false;

  shell::ShowOperationLayout(w);
  kit::RunOffWindowThread([&p] { ops::CopyPartition(p, kDemoPartition, ops::CopyDirection::Restore); });
  backToTheDirectory(w);
  views::DrawSelectionList(p, w.main.get());
  ops::ReleaseWorkArrays(p);
  return true;
}

void RunFilesBackup(shell::Windows& w, ops::Form form) {
  Program& p = w.p;
  if (!ops::HasPartition(p, kDemoPartition)) return;
  forms::frmMain& m = w.main.get();
  m.Label1->hide();
  m.Refresh();
  kit::RunOffWindowThread([&p, form] { ops::FilesBackup(p, form); });
  if (form == ops::Form::Manual) views::DrawSelectionList(p, m);
  if (m.windowStateV() == kit::WindowState::Maximized) {
    kit::RunOffWindowThread([&p] { ops::ReloadDirectoryView(p); });
    views::DrawPanes(p, m);
  }
  if (form == ops::Form::Manual) shell::ShowMessage(w, views::ProgramText(p.ops.files.Report), 0);
}

// The manual files backup of C:, ending with its report.
void RunFilesBackupDemo(shell::Windows& w) { RunFilesBackup(w, ops::Form::Manual); }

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
