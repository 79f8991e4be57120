#include "ops/progress.h"

#include "model/program.h"

namespace vexa::ops {

CellPlace CellAt(int column, int row) { return {column * kCellPixels + 1, row * kCellPixels + 1}; }
std::string HoursMinutesSeconds(int64_t) { return "00:00:00"; }
void StartOperationClock(Program&) {}
void ComputeBlocks(Program&, uint16_t) {}
void DrawBlankMap(Program&) {}
void StartUnits(Program&) {}
void StepVerify(Program&) {}
void StepCopy(Program&) {}
void FinishVerifyMap(Program&) {}
void FinishCopyMap(Program&) {}
void UpdateProgressBar(Program&) {}
void UpdateElapsedTime(Program&) {}
void CountUsedClusters(Program&, const Partition&) {}
int32_t RoundedSeconds(uint32_t) { return 0; }
std::string EstimateText(int64_t) { return {}; }

}  // namespace vexa::ops
