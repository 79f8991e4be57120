#include "tour/demos.h"

#include "ops/backup.h"
#include "ops/files_backup.h"
#include "shell/windows.h"

namespace vexa::tour {

// The backup and the restore demonstrate on the first partition of the volume list (C:).
void RunBackupDemo(shell::Windows& w) { ops::BackupPartition(w.p, 0); }
bool RunRestoreDemo(shell::Windows& w) { return ops::RestorePartition(w.p, 0); }

// The manual files backup of C:, ending with its report.
void RunFilesBackupDemo(shell::Windows& w) { ops::FilesBackup(w.p); }

// The operation behind this lands with its subsystem; until then the demonstration is an
// empty step and the tour simply moves on.
void RunAutomaticBackupDemo(shell::Windows&) {}

}  // namespace vexa::tour
