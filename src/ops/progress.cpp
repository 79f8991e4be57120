#include "ops/progress.h"

#include <algorithm>
#include <cstdio>

#include "fs/bitmap.h"
#include "model/program.h"
#include "platform/dates.h"

namespace vexa::ops {

namespace {

// The quotient of two non-negative counts to the nearest whole number, a half to the even one.
int64_t RoundHalfEven(int64_t num, int64_t den) {
  const int64_t q = num / den, r = num % den;
  if (2 * r > den || (2 * r == den && (q & 1))) return q + 1;
  return q;
}

MapCell CopyCell(CopyDirection direction) {
  return direction == CopyDirection::Restore ? MapCell::Restore : MapCell::Backup;
}

// The cell at (MapColumn, MapRow) painted; a cell outside the map (more blocks completed than
// drawn, which no operation does) is not.
void PaintCurrentCell(Program& p, MapCell cell) {
  ProgressState& s = p.progress;
  if (s.MapRow < 0 || s.MapRow >= p.view.MapRows || s.MapColumn < 0 || s.MapColumn >= kMapColumns)
    return;
  const CellPlace at = CellAt(s.MapColumn, s.MapRow);
  p.progressView->paintCell(at.x, at.y, cell);
  p.progressView->refreshMap();
}

void CompleteCell(Program& p, MapCell cell) {
  ProgressState& s = p.progress;
  PaintCurrentCell(p, cell);
  s.UnitsRemaining -= s.BlockSize;
  UpdateProgressBar(p);
  p.progressView->setStatus(StatusLine::UnitsLeft, std::to_string(s.UnitsRemaining), true);
  UpdateElapsedTime(p);
  if (s.MapColumn == kMapColumns - 1) {
    s.MapColumn = 0;
    ++s.MapRow;
  } else {
    ++s.MapColumn;
  }
  p.progressView->countsChanged();
}

void FinishMap(Program& p, MapCell cell) {
  ProgressState& s = p.progress;
  if (s.BlockUnitsLeft != 0 && s.BlockUnitsLeft != s.BlockSize) PaintCurrentCell(p, cell);
  p.progressView->setStatus(StatusLine::UnitsLeft, "0", true);
  UpdateElapsedTime(p);
  UpdateProgressBar(p);
  // An operation of no units (a drive that could not be read) stays at its "0%".
  if (s.UnitsTotal > 0) p.progressView->setStatus(StatusLine::Percent, "100%", false);
}

}  // namespace

CellPlace CellAt(int column, int row) {
  return {column * kCellPixels + 1, row * kCellPixels + 1};
}

std::string HoursMinutesSeconds(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
  return buf;
}

void StartOperationClock(Program& p) {
  ProgressState& s = p.progress;
  const platform::DateParts now = platform::SplitDate(p.Now());
  s.ShownMinute = int16_t(now.minute);
  s.ShownDay = int16_t(now.day);
  s.OperationStartTick = p.GetTickCount();
  p.progressView->setStatus(StatusLine::Elapsed, "00:00:00", false);
}

void ComputeBlocks(Program& p, uint16_t fsType) {
  ProgressState& s = p.progress;
  const int64_t units = s.UnitCount;
  const int64_t capacity = p.view.MapCapacity;
  // No units (an unreadable drive counts none; an NTFS verify of no tracks counts -1): no
  // blocks, and the steps and the finish paint nothing.
  if (units <= 0 || capacity <= 0) {
    s.BlockSize = 0;
    s.BlockCount = 0;
    s.BlockUnitsLeft = 0;
    return;
  }
  int64_t size = units / capacity;
  if (fsType == kFsNtfs && size < 8)
    size = 8;
  else if (units % capacity != 0)
    ++size;
  s.BlockSize = int32_t(size);
  s.BlockCount = int32_t((units + size - 1) / size);
  s.BlockUnitsLeft = s.BlockSize;
}

void DrawBlankMap(Program& p) {
  ProgressState& s = p.progress;
  ProgressView& v = *p.progressView;
  v.clearMap();
  int drawn = 0;
  for (int r = 0; r < p.view.MapRows && drawn < s.BlockCount; ++r) {
    for (int c = 0; c < kMapColumns && drawn < s.BlockCount; ++c, ++drawn) {
      const CellPlace at = CellAt(c, r);
      v.paintCell(at.x, at.y, MapCell::Blank);
    }
  }
  s.MapColumn = 0;
  s.MapRow = 0;
  v.refreshMap();
}

void StartUnits(Program& p) {
  ProgressState& s = p.progress;
  s.UnitsRemaining = s.UnitCount;
  s.UnitsTotal = s.UnitCount;
  s.UnitsDone = 0;
  s.BarPosition = 0;
  s.StepCalls = 0;
}

void StepVerify(Program& p) {
  ProgressState& s = p.progress;
  ++s.UnitsDone;
  if (s.BlockSize <= 0) return;
  --s.BlockUnitsLeft;
  if (s.BlockUnitsLeft != 0) return;
  s.BlockUnitsLeft = s.BlockSize;
  CompleteCell(p, MapCell::Verify);
}

void StepVerifyUnits(Program& p, int64_t units) {
  ProgressState& s = p.progress;
  while (units > 0) {
    // Up to the unit that completes the current cell, counted without a step each.
    const int64_t before = s.BlockSize > 0 ? std::min<int64_t>(units, s.BlockUnitsLeft - 1) : units;
    if (before > 0) {
      s.UnitsDone = int32_t(s.UnitsDone + before);
      if (s.BlockSize > 0) s.BlockUnitsLeft = int32_t(s.BlockUnitsLeft - before);
      units -= before;
    }
    if (units == 0) break;
    StepVerify(p);
    --units;
  }
}

void StepCopy(Program& p, CopyDirection direction) {
  ProgressState& s = p.progress;
  ++s.StepCalls;
  s.UnitsDone += s.StepUnits;
  if (s.BlockSize <= 0) return;
  if (s.StepUnits < s.BlockUnitsLeft) {
    s.BlockUnitsLeft -= s.StepUnits;
    return;
  }
  // The units beyond the completed block count towards the next one.
  s.BlockUnitsLeft = s.BlockSize + s.BlockUnitsLeft - s.StepUnits;
  CompleteCell(p, CopyCell(direction));
}

void FinishVerifyMap(Program& p) { FinishMap(p, MapCell::Verify); }

void FinishCopyMap(Program& p, CopyDirection direction) { FinishMap(p, CopyCell(direction)); }

void UpdateProgressBar(Program& p) {
  ProgressState& s = p.progress;
  if (s.UnitsTotal <= 0) return;
  // 64-bit products: no 32-bit count overflows them.
  const int64_t done = std::clamp<int64_t>(s.UnitsDone, 0, s.UnitsTotal);
  const int64_t x = RoundHalfEven(done * kBarLastX, s.UnitsTotal);
  if (x == s.BarPosition) return;
  p.progressView->setStatus(StatusLine::Percent,
                            std::to_string(done * 100 / s.UnitsTotal) + "%", false);
  p.progressView->paintBar(s.BarPosition, int(x));
  s.BarPosition = int16_t(x);
}

void UpdateElapsedTime(Program& p) {
  ProgressState& s = p.progress;
  // Unsigned difference: right across a wrap of the tick count.
  const uint32_t seconds = (p.GetTickCount() - s.OperationStartTick) / 1000;
  // The 16-bit fields stop at their largest; the text shows the whole count.
  s.ElapsedSeconds = int16_t(std::min<uint32_t>(seconds, 32767));
  s.ElapsedHours = int16_t(std::min<uint32_t>(seconds / 3600, 32767));
  s.ElapsedMinutes = int16_t(seconds % 3600 / 60);
  s.ElapsedRest = int16_t(seconds % 60);
  p.progressView->setStatus(StatusLine::Elapsed, HoursMinutesSeconds(seconds), true);

  const double now = p.Now();
  const platform::DateParts parts = platform::SplitDate(now);
  if (parts.day != s.ShownDay) {
    p.progressView->setDateBox(platform::FormatDate(now, " dddd, mmmm dd, yyyy", p.dateNames));
    s.ShownDay = int16_t(parts.day);
  }
  if (parts.minute != s.ShownMinute) {
    p.progressView->setTimeBox(platform::FormatDate(now, " h:mm am/pm", p.dateNames));
    s.ShownMinute = int16_t(parts.minute);
  }
}

void CountUsedClusters(Program& p, const Partition& part) {
  p.progress.UsedClusterCount =
      int32_t(std::min<uint32_t>(fs::CountUsedClusters(p.disk.VolumeBitmap, part.ClusterCount),
                                 uint32_t(INT32_MAX)));
}

int32_t RoundedSeconds(uint32_t milliseconds) {
  return int32_t(RoundHalfEven(int64_t(milliseconds), 1000));
}

std::string EstimateText(int64_t seconds) {
  return "Estimated time equals " + HoursMinutesSeconds(seconds);
}

}  // namespace vexa::ops
