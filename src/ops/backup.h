// The partition backup and the restore on the simulated backup disk: the used clusters of a
// FAT16 or NTFS partition stepped over on the progress map, in blue for a backup and yellow
// for a restore. The backup still clears OperationModeFlag and the restore sets it, but the
// bodies take their direction as an argument. Nothing is written anywhere; no cluster data is
// read.
#pragma once

#include <cstdint>
#include <string>

#include "ops/progress.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

// The backup of the partition at `partition` (the tour's is 0, C:): the verify, the copy, the
// integrity check and, when it failed, the warning message (for a volume whose file system
// the program does not read, the check's line that it cannot be read); then the directory view, the
// selection list, the reload of the selected partition and the panes. The tour's page and
// window are the caller's, after the return.
void BackupPartition(Program& p, int partition = 0);

// The restore's two messages, then the restore body. No or Abort on the confirmation cancel
// it: false, and nothing of the body has run. Yes or the message's Close command go on: true
// once the body, the directory view and the reload have run.
bool RestorePartition(Program& p, int partition = 0);

// The bodies, on CurrentPartition, in the direction given. A backup stores BackupSeconds and
// LastBackup.
void CopyFatPartition(Program& p, CopyDirection direction);
void CopyNtfsPartition(Program& p, CopyDirection direction);

// What the backup's verify and copy count for a partition, without windows and without the
// integrity check or the reload (the inspector's "backup" and the fuzz targets).
struct BackupCounts {
  uint16_t FsType = 0;
  int32_t UnitCount = 0, BlockSize = 0, BlockCount = 0;
  int64_t Steps = 0;         // StepCopy calls
  int64_t UsedClusters = 0;  // the units the copy stepped over
  int32_t BadClusterRuns = 0;
  int32_t VerifyUnits = 0, VerifyBlockSize = 0, VerifyBlockCount = 0;
};
BackupCounts CountBackup(Program& p, int partition);

// The message after a backup whose integrity check failed, from the check's result line.
std::string IntegrityWarningText(const std::string& result);

// Releases the operation's work arrays (the FAT copies, the volume bitmap, the bad-cluster
// runs and bitmap, the check bitmap).
void ReleaseWorkArrays(Program& p);

}  // namespace vexa::ops
