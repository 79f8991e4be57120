// The progress map's arithmetic: blocks of units, one cell a block, the bar, the remaining
// count, the percentage and the elapsed time, drawn through the program's ProgressView. The
// operations set the unit count and call these in the order of an operation:
//   StartOperationClock; UnitCount = n; ComputeBlocks; (the percent line "0%", ClearBar, refresh);
//   DrawBlankMap; StartUnits; StepVerify or StepCopy per unit or group; Finish*Map.
#pragma once

#include <cstdint>
#include <string>

#include "model/disk_state.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

constexpr int kMapColumns = 77;
constexpr int kCellPixels = 8;
constexpr int kBarLastX = 304;  // a full bar is 305 pixels wide

// The top left pixel of the cell in `column` and `row` (computed once, for painting and tests).
struct CellPlace {
  int x = 0, y = 0;
};
CellPlace CellAt(int column, int row);

// Seconds as hours, minutes and seconds, each of two digits ("03:02:05").
std::string HoursMinutesSeconds(int64_t seconds);

// ShownMinute and ShownDay from the present time, OperationStartTick from the ticks, the
// elapsed line "00:00:00".
void StartOperationClock(Program& p);
// BlockSize, BlockCount and BlockUnitsLeft from UnitCount and the file-system type: FAT the
// ceiling of UnitCount / MapCapacity, NTFS the larger of 8 and that. A unit count of 0 or below
// gives no blocks (an empty map).
void ComputeBlocks(Program& p, uint16_t fsType);
// Clears the map, draws BlockCount blank cells, MapColumn and MapRow 0, refreshes the map once.
void DrawBlankMap(Program& p);
// UnitsRemaining and UnitsTotal from UnitCount; UnitsDone, BarPosition and StepCalls 0.
void StartUnits(Program& p);
// One unit verified.
void StepVerify(Program& p);
// `units` units verified, as that many StepVerify calls would do them: the work is per
// completed cell, not per unit (a partition of millions of tracks).
void StepVerifyUnits(Program& p, int64_t units);
// Which way a copy runs: onto the backup disk or back from it (the cells' colour).
enum class CopyDirection { Backup, Restore };
// StepUnits units backed up or restored.
void StepCopy(Program& p, CopyDirection direction);
void FinishVerifyMap(Program& p);
void FinishCopyMap(Program& p, CopyDirection direction);
// Brings the bar and the percent line up to UnitsDone, only when the bar's pixel moves.
void UpdateProgressBar(Program& p);
// The elapsed line from the ticks since OperationStartTick; the Date and Time boxes when the day or
// the minute changed.
void UpdateElapsedTime(Program& p);
// UsedClusterCount: the set bits of VolumeBitmap whose cluster is below the partition's
// ClusterCount.
void CountUsedClusters(Program& p, const Partition& part);

// Milliseconds as whole seconds, to the nearest (a half to the even neighbour): the stored
// durations of the verify, the copy and the integrity check.
int32_t RoundedSeconds(uint32_t milliseconds);
// "Estimated time equals " and the seconds as hh:mm:ss.
std::string EstimateText(int64_t seconds);

}  // namespace vexa::ops
