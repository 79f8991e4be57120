// The demonstrations the tour hands over to. Each runs inside the hand-off of the control
// that started it, with the tour window closed; the hand-off moves the tour on afterwards.
// Their window steps (the main window's layouts, the integrity dialog, the messages, the panes
// and the selection list drawn again) come in order around the operations, which read the disk
// on the worker thread meanwhile.
#pragma once

#include "ops/files_backup.h"

namespace vexa::shell {
class Windows;
}

namespace vexa::tour {

// Page 1, Backup: verify, copy and integrity check of the first partition (C:) in the
// progress view; the warning message when the check failed; then the directory view, the
// selection list, the root read again and the panes.
void RunBackupDemo(shell::Windows& w);
// Page 3, Restore: the two messages, then the restore copy and the directory view as after a
// backup. False when the confirmation was answered No (or Abort): nothing was restored.
bool RunRestoreDemo(shell::Windows& w);
// Page 4, Files Backup: the manual files backup and its report.
void RunFilesBackupDemo(shell::Windows& w);
// The files backup in the form given: the path label hidden, the search, the selection list
// drawn again (manual form), the directory view read again when the main window is maximized,
// and the report's message (manual form).
void RunFilesBackup(shell::Windows& w, ops::Form form);
// Page 6, Next: the scheduled files backup one minute ahead; returns when its final message
// has been closed.
void RunAutomaticBackupDemo(shell::Windows& w);

}  // namespace vexa::tour
