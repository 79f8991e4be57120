// The demonstrations the tour hands over to. Each runs inside the hand-off of the control
// that started it, with the tour window closed; the hand-off moves the tour on afterwards.
#pragma once

namespace vexa::shell {
class Windows;
}

namespace vexa::tour {

// Page 1, Backup: verify, copy and integrity check of the first partition.
void RunBackupDemo(shell::Windows& w);
// Page 3, Restore: the two messages, then the restore copy. False when the confirmation was
// answered No (or Abort): nothing was restored.
bool RunRestoreDemo(shell::Windows& w);
// Page 4, Files Backup: the manual files backup and its report.
void RunFilesBackupDemo(shell::Windows& w);
// Page 6, Next: the scheduled files backup one minute ahead; returns when its final message
// has been closed.
void RunAutomaticBackupDemo(shell::Windows& w);

}  // namespace vexa::tour
