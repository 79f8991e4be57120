#include "tour/demos.h"

#include "ops/backup.h"
#include "shell/windows.h"

namespace vexa::tour {

// The backup and the restore demonstrate on the first partition of the volume list (C:).
void RunBackupDemo(shell::Windows& w) { ops::BackupPartition(w.p, 0); }
bool RunRestoreDemo(shell::Windows& w) { return ops::RestorePartition(w.p, 0); }

// The operations behind these land with their subsystems; until then each demonstration
// is an empty step and the tour simply moves on.
void RunFilesBackupDemo(shell::Windows&) {}
void RunAutomaticBackupDemo(shell::Windows&) {}

}  // namespace vexa::tour
