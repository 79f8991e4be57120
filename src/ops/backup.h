// The partition backup and the restore on the simulated backup disk: the used clusters of a
// FAT16 or NTFS partition stepped over on the progress map, in blue for a backup and yellow
// for a restore. The bodies take their direction as an argument (the demonstrations clear
// OperationModeFlag for a backup and set it for a restore). Nothing is written anywhere; no
// cluster data is read.
#pragma once

#include <cstdint>
#include <string>

#include "ops/progress.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

// A backup is BackupVerify, CopyPartition and CheckBackupIntegrity; a restore is
// CopyPartition. The windows around them (the progress view brought up before each, the
// integrity dialog, the messages, the directory view after) are the demonstration's. A volume
// whose file system the program does not read is not read by any of them.

// The backup's verify of the partition at `partition` (the tour's is 0, C:), into the progress
// view that the caller has brought up; then the copy's caption of the clusters left.
void BackupVerify(Program& p, int partition = 0);

// The copy of the partition at `partition` in the direction given, into the progress view
// that the caller has brought up again: its caption, estimate and status lines, the body, and
// the main window's Close command greyed while the body runs.
void CopyPartition(Program& p, int partition, CopyDirection direction);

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
