/*
 * Runs the verify of one partition as a count on the progress map: the file system picks the unit,
 * clusters for FAT and tracks for NTFS, and the steps count units and paint cells without reading
 * the disk. VerifyPartition sets the clock and the current partition, which both workers read
 * back. Each worker sizes the blocks, draws the blank map, starts the units, steps and finishes,
 * in that order, then stores its duration as the next run's estimate.
 */
#include "ops/verify.h"

#include <algorithm>
#include <string>

#include "ops/operation.h"
#include "ops/progress.h"
#include "model/program.h"

namespace vexa::ops {

void VerifyPartition(Program& p, int partition) {
  if (!HasPartition(p, partition)) return;
  ProgressView& v = *p.progressView;
  StartOperationClock(p);
  v.setProgressCaption("Verify Status");
  v.setStatus(StatusLine::Estimate, EstimateText(BackupStateOf(p, partition).VerifySeconds),
              false);
  v.setStatus(StatusLine::Elapsed, "00:00:00", false);
  v.showStatusLines();
  p.progress.OperationStartTick = p.GetTickCount();
  v.setBusyPointer(true);

  // Set before the dispatch, since the workers take no partition argument. A volume of neither
  // kind gets no map and keeps its stored VerifySeconds.
  p.fs.dir.CurrentPartition = int16_t(partition);
  const Partition& part = p.currentPartition();
  if (ReadsFat(part))
    VerifyFatPartition(p);
  else if (ReadsNtfs(part))
    VerifyNtfsPartition(p);

  UpdateElapsedTime(p);
  v.setBusyPointer(false);
  // The FAT copies of the last directory load and the bad-cluster runs are let go (a folder
  // load reads the copies again).
  ReleaseFatCopies(p);
  ReleaseVector(p.ops.BadClusterRuns);
  p.ops.BadClusterRunCount = 0;
}

void VerifyFatPartition(Program& p) {
  ProgressView& v = *p.progressView;
  ProgressState& s = p.progress;
  const int partition = p.fs.dir.CurrentPartition;
  const Partition& part = p.currentPartition();
  p.ops.PhaseStartTick = p.GetTickCount();
  v.setStatus(StatusLine::UnitsCaption, "Clusters remaining on this partition equals", false);
  v.placeUnitsLeft(UnitsKind::Clusters);
  s.UnitCount = int32_t(std::min<uint64_t>(part.ClusterCount, uint64_t(INT32_MAX)));
  // Needed before the block line and the blank map, which show its results. With 100,000 clusters
  // and a capacity of 1,540 cells, a block is 65 clusters and 1,539 cells are drawn; the last
  // holds only 30, so FinishVerifyMap paints it.
  ComputeBlocks(p, part.FsType);
  v.setStatus(StatusLine::Task,
              "Verifying Logical drive " + LetterText(partition) + ":" +
                  " on a simulated backup disk",
              false);
  v.setStatus(StatusLine::Block, "Each Block equals " + std::to_string(s.BlockSize) + " clusters",
              false);
  v.setStatus(StatusLine::UnitsLeft, std::to_string(s.UnitCount), false);
  v.setStatus(StatusLine::Percent, "0%", false);
  v.clearBar();
  v.setStatus(StatusLine::Phase,
              IsFat32(part.FsType) ? "Verifying a FAT32 partition" : "Verifying a MSDOS partition",
              false);
  v.refreshMain();
  DrawBlankMap(p);
  StartUnits(p);
  StepVerifyUnits(p, s.UnitCount);
  FinishVerifyMap(p);
  // The unsigned tick difference survives a wrap of the counter; 2,500 ms is stored as 2, 3,500 ms
  // as 4.
  BackupStateOf(p, partition).VerifySeconds = RoundedSeconds(p.GetTickCount() - p.ops.PhaseStartTick);
}

void VerifyNtfsPartition(Program& p) {
  ProgressView& v = *p.progressView;
  ProgressState& s = p.progress;
  const int partition = p.fs.dir.CurrentPartition;
  const Partition& part = p.currentPartition();
  p.ops.PhaseStartTick = p.GetTickCount();
  v.setStatus(StatusLine::Task,
              "Verifying Logical drive " + LetterText(partition) + ":" +
                  " on a simulated backup disk",
              false);
  v.setStatus(StatusLine::UnitsCaption, "Tracks remaining on this partition equals", false);
  v.placeUnitsLeft(UnitsKind::Tracks);
  v.setStatus(StatusLine::UnitsLeft, "0", false);
  v.setStatus(StatusLine::Percent, "0%", false);
  v.clearBar();
  v.setStatus(StatusLine::Phase, "Verifying a NTFS partition", false);
  v.refreshMain();

  // The tracks of the partition less one. No cylinders or no heads would give -1: no tracks
  // then, and no blocks.
  const int64_t tracks = int64_t(part.Cylinders) * part.Heads - 1;
  s.UnitCount = int32_t(std::clamp<int64_t>(tracks, 0, INT32_MAX));
  const int64_t capacity = p.view.MapCapacity;
  if (s.UnitCount > 0 && capacity > 0) {
    // A plain ceiling, without the minimum of 8 that ComputeBlocks applies to NTFS: 1,599 tracks
    // on 1,540 cells give blocks of 2 and 800 cells, not blocks of 8 and 200.
    s.BlockSize = int32_t((int64_t(s.UnitCount) + capacity - 1) / capacity);
    s.BlockCount = int32_t((int64_t(s.UnitCount) + s.BlockSize - 1) / s.BlockSize);
  } else {
    s.BlockSize = 0;
    s.BlockCount = 0;
  }
  v.setStatus(StatusLine::Block, "Each Block equals " + std::to_string(s.BlockSize) + " tracks",
              false);
  v.setStatus(StatusLine::UnitsLeft, std::to_string(s.UnitCount), false);
  v.refreshMain();
  DrawBlankMap(p);
  StartUnits(p);
  // ComputeBlocks is not called here and StartUnits leaves this field alone, so without this line
  // the first cell would complete at a count left by an earlier operation.
  s.BlockUnitsLeft = s.BlockSize;
  StepVerifyUnits(p, s.UnitCount);
  FinishVerifyMap(p);
  BackupStateOf(p, partition).VerifySeconds = RoundedSeconds(p.GetTickCount() - p.ops.PhaseStartTick);
}

}  // namespace vexa::ops
