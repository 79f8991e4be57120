// Stands in for the files backup until its walk lands: only the scheduled form's recording.
#include "model/program.h"
#include "ops/files_backup.h"
#include "ops/operation.h"

namespace vexa::ops {

void FilesBackup(Program& p) {
  if (p.ScheduleWatch != kWatchRunning || !HasPartition(p, 0)) return;
  BackupStateOf(p, 0).LastBackup = p.Now();
}

}  // namespace vexa::ops
