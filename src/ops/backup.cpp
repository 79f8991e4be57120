/*
 * Steps over the used clusters of a FAT or NTFS partition on the progress map, as a backup or a
 * restore, and can count the same steps without the status captions. CopyPartition sets up the
 * clock, captions and pointer, and RunCopyBody makes the partition current and picks the body by
 * file system. Each body puts its used clusters into UnitCount, lays out the map from it, calls
 * StepCopy for each step and ends with FinishCopyMap. Progress, work arrays and drive handles are
 * shared through Program, so operations must not overlap.
 */
#include "ops/backup.h"

#include <algorithm>

#include "disk/sector_io.h"
#include "fs/bitmap.h"
#include "fs/fat.h"
#include "fs/fat_layout.h"
#include "fs/ntfs.h"
#include "model/program.h"
#include "ops/bad_clusters.h"
#include "ops/operation.h"
#include "ops/progress.h"
#include "ops/verify.h"

namespace vexa::ops {

namespace {

bool Restoring(CopyDirection direction) { return direction == CopyDirection::Restore; }

// The bodies and StoreBackupTimes take the partition from CurrentPartition, so it is set before
// either runs. A partition that is neither readable FAT nor readable NTFS passes through without a
// step.
void RunCopyBody(Program& p, int partition, CopyDirection direction) {
  p.fs.dir.CurrentPartition = int16_t(partition);
  const Partition& part = p.currentPartition();
  if (ReadsFat(part))
    CopyFatPartition(p, direction);
  else if (ReadsNtfs(part))
    CopyNtfsPartition(p, direction);
}

// Durations and dates are a backup's only.
void StoreBackupTimes(Program& p, CopyDirection direction) {
  // A restore leaves the last backup's duration and date alone; CopyPartition reads that duration
  // for its next estimate.
  if (Restoring(direction)) return;
  PartitionBackupState& b = BackupStateOf(p, p.fs.dir.CurrentPartition);
  // PhaseStartTick is set at the top of each body, so the duration includes reading and counting
  // the clusters, not just the steps. LastBackup gets the time the backup began, not the time it
  // ended.
  b.BackupSeconds = RoundedSeconds(p.GetTickCount() - p.ops.PhaseStartTick);
  b.LastBackup = p.ops.BackupStartTime;
}

// Only the tail for the given direction is used. Partition 0 in a FAT backup gives "Backing up
// Logical drive C: on a simulated backup disk".
std::string CopyText(const Program& p, CopyDirection direction, const char* onBackup,
                     const char* fromBackup) {
  const std::string letter = LetterText(p.fs.dir.CurrentPartition);
  return Restoring(direction) ? "Restoring Logical drive " + letter + ":" + fromBackup
                      : "Backing up Logical drive " + letter + ":" + onBackup;
}

void ShowBlocks(Program& p) {
  p.progressView->setStatus(StatusLine::Block,
                            "Each Block equals " + std::to_string(p.progress.BlockSize) +
                                " clusters",
                            false);
}

}  // namespace

void BackupVerify(Program& p, int partition) {
  if (!HasPartition(p, partition)) return;
  VerifyPartition(p, partition);
  ProgressView& v = *p.progressView;
  // CopyPartition sets no units caption of its own, so the verify's is replaced here for the copy
  // that follows.
  v.setStatus(StatusLine::UnitsCaption, "Clusters remaining on this partition equals", false);
  v.placeUnitsLeft(UnitsKind::Clusters);
}

void CopyPartition(Program& p, int partition, CopyDirection direction) {
  if (!HasPartition(p, partition)) return;
  ProgressView& v = *p.progressView;
  v.setBusyPointer(true);
  StartOperationClock(p);
  v.setProgressCaption(Restoring(direction) ? "Restore Status" : "Backup Status");
  // The restore keeps no duration of its own: the last backup's is the nearest measure of a
  // copy of the same clusters.
  v.setStatus(StatusLine::Estimate, EstimateText(BackupStateOf(p, partition).BackupSeconds),
              false);
  v.setStatus(StatusLine::Elapsed, "00:00:00", false);
  v.showStatusLines();
  p.progress.OperationStartTick = p.GetTickCount();
  v.setMainCloseEnabled(false);
  // Taken before the body runs, because StoreBackupTimes copies it into LastBackup at the body's
  // end.
  if (!Restoring(direction)) p.ops.BackupStartTime = p.Now();
  RunCopyBody(p, partition, direction);
  // Undoes the hourglass and the greyed Close command; a return added between them and here would
  // leave both in place.
  v.setBusyPointer(false);
  v.setMainCloseEnabled(true);
}

void CopyFatPartition(Program& p, CopyDirection direction) {
  ProgressView& v = *p.progressView;
  ProgressState& s = p.progress;
  Partition& part = p.currentPartition();
  FatState& f = p.fs.fat;
  p.ops.PhaseStartTick = p.GetTickCount();
  // A drive that cannot be opened reads as zeros: no used cluster, an empty map.
  disk::OpenPhysicalDrive(p, int(part.DriveNumber) - 1, Side::System);
  const bool wide = IsFat32(part.FsType);
  if (wide) {
    fs::ReadFat32Copy(p, Side::System, part, fs::Fat32CopyEntries(part));
    f.FatEntryCount = int32_t(fs::FatCopyEntries(p, Side::System));
  } else {
    // A FAT16 sector of 512 bytes holds 256 two-byte entries, so 250 sectors give 64,000 entries.
    f.FatEntryCount = int32_t(part.SectorsPerFat) * 256;
    fs::ReadFatCopy(p, Side::System, part, size_t(f.FatEntryCount) + 1);
  }
  // Only the entries of clusters the data area has: those in the slack of the FAT's last
  // sector stand for none.
  const uint32_t used = fs::CountUsedClusters(p, Side::System, part.ClusterCount);
  part.UsedClusters = used;

  v.setStatus(StatusLine::Task,
              CopyText(p, direction, " on a simulated backup disk",
                       " from  a simulated backup disk"),
              false);
  const char* kind = wide ? "FAT32" : "MSDOS";
  v.setStatus(StatusLine::Phase,
              std::string(Restoring(direction) ? "Restoring a " : "Backing up a ") + kind +
                  " partition",
              false);
  v.setStatus(StatusLine::UnitsLeft, std::to_string(used), false);
  v.setStatus(StatusLine::Percent, "0%", false);
  v.clearBar();
  v.refreshMain();

  // UnitCount is a signed 32-bit number, so a larger count is capped rather than turning negative.
  // It must be set before ComputeBlocks, which sizes the map's blocks for it.
  s.UnitCount = int32_t(std::min<uint32_t>(used, uint32_t(INT32_MAX)));
  ComputeBlocks(p, part.FsType);
  ShowBlocks(p);
  DrawBlankMap(p);
  StartUnits(p);
  // Each callback below stands for one cluster, while the NTFS body can leave StepUnits at 8.
  s.StepUnits = 1;
  // The used clusters as the count found them, the FAT read again piece by piece.
  fs::ForEachUsedCluster(p, Side::System, part.ClusterCount,
                         [&](uint64_t) { StepCopy(p, direction); });
  FinishCopyMap(p, direction);
  StoreBackupTimes(p, direction);
  disk::CloseDrive(p, Side::System);
}

void CopyNtfsPartition(Program& p, CopyDirection direction) {
  ProgressView& v = *p.progressView;
  ProgressState& s = p.progress;
  DiskState& d = p.disk;
  Partition& part = p.currentPartition();
  d.SectorsPerCluster = part.ClusterSectors;
  d.SectorsPerRecord = int32_t(part.RecordSectors);
  p.ops.PhaseStartTick = p.GetTickCount();

  v.setStatus(StatusLine::Task,
              CopyText(p, direction, " on a simiulated backup disk",
                       " from a simiulated backup disk"),
              false);
  v.setStatus(StatusLine::Phase,
              Restoring(direction) ? "Restoring a NTFS partition" : "Backing up a NTFS partition",
              false);
  // A first figure from the partition's stored count; it is replaced once the bitmap has been read
  // and counted.
  v.setStatus(StatusLine::UnitsLeft, std::to_string(part.UsedClusters), false);
  v.setStatus(StatusLine::Percent, "0%", false);
  v.clearBar();
  v.refreshMain();

  // DriveNumber counts from 1 and the open calls from 0, so drive 1 is opened as 0.
  const int drive = int(part.DriveNumber) - 1;
  disk::OpenPhysicalDrive(p, drive, Side::System);
  disk::OpenBackupSide(p, drive);
  // Extension records are found through each side's map: this partition's, not the one
  // shown last.
  fs::UseOwnMftMap(p, Side::System, part);
  fs::UseOwnMftMap(p, Side::Backup, part);
  fs::LoadVolumeBitmap(p, part);
  // Both sides' runs pass through the same BadClusterRuns, so each side's are applied before the
  // next read. The system side's bad clusters lose their bits in VolumeBitmap and are not stepped
  // over; the backup side's go into BadClusterBitmap, which only keeps their bytes off the
  // eight-cluster step. The count comes last, to see the bitmap as the loop will.
  ReadBadClusters(p, Side::System, part);
  ClearBadClusterBits(p);
  ReadBadClusters(p, Side::Backup, part);
  MarkBadClusterBits(p);
  CountUsedClusters(p, part);
  v.setStatus(StatusLine::Phase,
              Restoring(direction) ? "Restoring a NTFS partition" : "Backing up a NTFS partition",
              true);

  s.UnitCount = p.progress.UsedClusterCount;
  ComputeBlocks(p, kFsNtfs);
  ShowBlocks(p);
  v.setStatus(StatusLine::UnitsLeft, std::to_string(s.UnitCount), false);
  v.refreshMain();
  DrawBlankMap(p);
  StartUnits(p);

  // Whole bytes of eight used, good clusters go in one step; mixed bytes and those at the
  // partition's end bit by bit. Bytes past the bitmap read hold no used cluster.
  const std::vector<uint8_t>& bitmap = d.VolumeBitmap;
  const std::vector<uint8_t>& bad = p.ops.BadClusterBitmap;
  const uint64_t clusters = part.ClusterCount;
  // With 20 clusters this is 2, so bytes 0 to 2 are looked at. With 16 it is also 2, and the range
  // checks below reject that extra byte's bits.
  const uint64_t lastByte = clusters / 8;
  const uint64_t bytes = std::min<uint64_t>(lastByte + 1, bitmap.size());
  for (uint64_t i = 0; i < bytes; ++i) {
    const uint8_t b = bitmap[size_t(i)];
    if (b == 0) continue;
    const uint8_t badByte = i < bad.size() ? bad[size_t(i)] : 0;
    // With 20 clusters, byte 1 ends at cluster 15 and can go whole; byte 2 would end at 23, so
    // only its bits for 16 to 19 are stepped.
    if (b == 0xFF && badByte == 0 && i * 8 + 7 < clusters) {
      s.StepUnits = 8;
      StepCopy(p, direction);
      continue;
    }
    s.StepUnits = 1;
    for (unsigned k = 0; k < 8; ++k)
      if (i * 8 + k < clusters && (b >> k) & 1) StepCopy(p, direction);
  }
  FinishCopyMap(p, direction);
  StoreBackupTimes(p, direction);
  disk::CloseDrive(p, Side::System);
}

BackupCounts CountBackup(Program& p, int partition) {
  BackupCounts c;
  if (!HasPartition(p, partition)) return c;
  p.fs.OperationModeFlag = false;
  VerifyPartition(p, partition);
  // Saved now, because the verify and the copy both count in p.progress, which is cleared below.
  c.VerifyUnits = p.progress.UnitCount;
  c.VerifyBlockSize = p.progress.BlockSize;
  c.VerifyBlockCount = p.progress.BlockCount;
  // Whatever the copy body does not reach (a type it does not copy) counts nothing.
  p.progress = ProgressState{};
  // The FAT body reads no bad-cluster runs, so an earlier count would otherwise be reported as its
  // own.
  p.ops.BadClusterRunCount = 0;
  p.ops.BackupStartTime = p.Now();
  RunCopyBody(p, partition, CopyDirection::Backup);
  c.FsType = p.partition(partition).FsType;
  c.UnitCount = p.progress.UnitCount;
  c.BlockSize = p.progress.BlockSize;
  c.BlockCount = p.progress.BlockCount;
  // Steps can be fewer than units: bitmap bytes 0xFF and 0x03 without bad clusters make 3 steps
  // and 10 units.
  c.Steps = p.progress.StepCalls;
  c.UsedClusters = p.progress.UnitsDone;
  c.BadClusterRuns = p.ops.BadClusterRunCount;
  // Comes after the counts are copied, since it sets BadClusterRunCount to 0.
  ReleaseWorkArrays(p);
  return c;
}

std::string IntegrityWarningText(const std::string& result) {
  return result +
         ". Perform a Verify on the logical drives noted to check for futher drive "
         "degradation. Backup the logical drive(s) again to relocate around newly found bad "
         "clusters.";
}

void ReleaseWorkArrays(Program& p) {
  ReleaseFatCopies(p);
  ReleaseVector(p.disk.VolumeBitmap);
  ReleaseVector(p.ops.BadClusterBitmap);
  ReleaseVector(p.ops.BadClusterRuns);
  // Reset together with its array, because ClearBadClusterBits goes through the first
  // BadClusterRunCount runs and an old count would reach past the emptied array.
  p.ops.BadClusterRunCount = 0;
  ReleaseVector(p.ops.CheckBitmap);
  ReleaseVector(p.ops.CheckBuffer);
}

}  // namespace vexa::ops
