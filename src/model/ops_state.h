// The values of an operation while it runs and after: the progress map's block arithmetic and
// the operation clock, the phase clock, the bad-cluster runs and the integrity check's
// outcome. Names, widths and meanings are the data model's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

struct ProgressState {
  int32_t UnitCount = 0;       // units the operation steps over: clusters, or tracks
  int32_t BlockSize = 0;       // units per cell
  int32_t BlockCount = 0;      // cells of the blank map
  int32_t BlockUnitsLeft = 0;  // units still missing before the current cell is complete
  int32_t UnitsRemaining = 0;  // Status5
  int32_t UnitsDone = 0;
  int32_t UnitsTotal = 0;      // the units that make 100 percent
  int16_t BarPosition = 0;     // 0 .. 304
  int32_t StepUnits = 1;       // units of one StepCopy: 1 or 8
  int16_t MapColumn = 0;       // the cell the next completed block fills
  int16_t MapRow = 0;
  uint32_t OperationStartTick = 0;
  int16_t ElapsedSeconds = 0;  // whole seconds shown; -1 before the integrity check's first
  int16_t ElapsedHours = 0;
  int16_t ElapsedMinutes = 0;
  int16_t ElapsedRest = 0;     // the seconds of the minute
  int16_t ShownDay = 0;        // the day and minute last written into the Date and Time boxes
  int16_t ShownMinute = 0;
  int32_t UsedClusterCount = 0;  // CountUsedClusters' result
  int64_t StepCalls = 0;       // StepCopy calls since the last blank map (the inspector's Steps)
};

// One run of bad clusters of an NTFS partition.
struct BadClusterRun {
  int32_t FirstCluster = 0;
  int32_t Clusters = 0;
};

struct OperationState {
  uint32_t PhaseStartTick = 0;  // the start of a verify, copy or check body
  double BackupStartTime = 0;   // becomes the partition's LastBackup
  std::vector<BadClusterRun> BadClusterRuns;  // storage kept; BadClusterRunCount in use
  int32_t BadClusterRunCount = 0;
  std::vector<uint8_t> BadClusterBitmap;  // laid out like VolumeBitmap
  int16_t IntegrityFailures = 0;
  std::string IntegrityResult;
  std::vector<uint8_t> CheckBitmap;
  std::vector<uint8_t> CheckBuffer;  // the one buffer the check reads clusters into
  // What the last integrity check read, for the inspector and the benchmarks.
  uint64_t CheckReads = 0;
  uint64_t CheckBytes = 0;
};

}  // namespace vexa
