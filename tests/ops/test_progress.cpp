// The progress map's arithmetic: blocks, cells, the bar, the remaining count and the clock.
#include <gtest/gtest.h>

#include <climits>

#include "ops/progress.h"
#include "ops/recorders.h"

namespace vexa {
namespace {

using test::Recorded;
using Cell = test::RecordingProgressView::Cell;

// The map has 77 columns, so the capacity follows from the rows: 31 rows give 2387 cells and 34
// give 2618. Both fields have to change together, because the block size is worked out from the
// capacity while the cells are placed by row.
void UseRows(Program& p, int rows) {
  p.view.MapRows = int16_t(rows);
  p.view.MapCapacity = rows * 77;
}

// The block size is the units divided by the map's capacity, rounded up, and the block count is
// the units divided by that size, rounded up again. For 65,000 units on 2387 cells that is 28
// units a block, then 2321.4, so 2322 blocks. Rounding up both times keeps the count within the
// map. Zero or negative units give no blocks at all.
TEST(ComputeBlocks, TheBlockRuleForFatAndNtfs) {
  struct Case {
    int32_t units;
    uint16_t fsType;
    int rows;
    int32_t blockSize, blockCount;
  };
  // For NTFS eight is a minimum, not a multiple: 10,000 units would need blocks of 5 and get 8,
  // while 20,000 keep their 9. INT32_MAX is one more than 2387 x 899,658, so that single unit
  // pushes the size up to 899,659; arithmetic that loses the last digit fails here.
  const Case cases[] = {
      {65000, kFsFat16, 31, 28, 2322},   // 65,000 / 2387 = 27.2
      {2387, kFsFat16, 31, 1, 2387},     // the map precisely full
      {2388, kFsFat16, 31, 2, 1194},
      {2618, kFsFat16Small, 34, 1, 2618},
      {1, kFsFat16, 31, 1, 1},
      {10000, kFsNtfs, 31, 8, 1250},     // not 5: an NTFS block holds a step of eight
      {20000, kFsNtfs, 31, 9, 2223},     // 20,000 / 2387 = 8.4
      {100000, kFsNtfs, 31, 42, 2381},
      {3, kFsNtfs, 31, 8, 1},
      {INT32_MAX, kFsFat16, 31, 899659, 2387},
      {0, kFsFat16, 31, 0, 0},           // an unreadable drive counts nothing
      {-1, kFsNtfs, 31, 0, 0},
  };
  for (const Case& c : cases) {
    Recorded r;
    UseRows(r.p, c.rows);
    r.p.progress.UnitCount = c.units;
    ops::ComputeBlocks(r.p, c.fsType);
    EXPECT_EQ(r.p.progress.BlockSize, c.blockSize) << c.units;
    EXPECT_EQ(r.p.progress.BlockCount, c.blockCount) << c.units;
    // The countdown to the next completed cell starts at a whole block.
    EXPECT_EQ(r.p.progress.BlockUnitsLeft, c.blockSize) << c.units;
    EXPECT_LE(r.p.progress.BlockCount, r.p.view.MapCapacity) << c.units;
  }
}

TEST(DrawBlankMap, CellsRowByRowWithTheLastWhereTheBlocksEnd) {
  struct Case {
    int32_t units;
    int rows;
    int lastColumn, lastRow;
  };
  // The last cell comes from the block count: 65,000 units make 2322 blocks, which is 30 full rows
  // of 77 and 12 cells more, hence column 11 of row 30. 77 blocks precisely fill row 0, and the
  // 78th opens row 1.
  const Case cases[] = {{65000, 31, 11, 30}, {2387, 31, 76, 30}, {2618, 34, 76, 33}, {77, 31, 76, 0},
                        {78, 31, 0, 1}};
  for (const Case& c : cases) {
    Recorded r;
    UseRows(r.p, c.rows);
    r.p.progress.UnitCount = c.units;
    // A leftover column from an earlier pass: drawing has to start at the first cell regardless,
    // and leave the position at 0,0 for the steps that follow.
    r.p.progress.MapColumn = 5;
    ops::ComputeBlocks(r.p, kFsFat16);
    ops::DrawBlankMap(r.p);
    const auto& cells = r.view.cells;
    ASSERT_EQ(int(cells.size()), r.p.progress.BlockCount) << c.units;
    EXPECT_EQ(cells.front(), (Cell{1, 1, MapCell::Blank})) << c.units;
    // Cells are 8 pixels apart with an offset of 1, so column 11 is drawn at x = 89.
    EXPECT_EQ(cells.back(), (Cell{c.lastColumn * 8 + 1, c.lastRow * 8 + 1, MapCell::Blank}))
        << c.units;
    EXPECT_EQ(r.view.mapRefreshes, 1) << c.units;
    EXPECT_EQ(r.p.progress.MapColumn, 0);
    EXPECT_EQ(r.p.progress.MapRow, 0);
  }
}

// 100 units in blocks of 30: three cells while stepping, the fourth from the finish.
TEST(StepVerify, FullCellsWhileSteppingAndThePartialOneAtTheFinish) {
  Recorded r;
  ProgressState& s = r.p.progress;
  s.UnitCount = 100;
  s.BlockSize = 30;
  s.BlockCount = 4;
  s.BlockUnitsLeft = 30;
  ops::DrawBlankMap(r.p);
  ops::StartUnits(r.p);
  // Drops the blank cells just drawn, so that what is recorded from here on comes from the steps
  // and the finish.
  r.view.cells.clear();
  for (int i = 0; i < 100; ++i) ops::StepVerify(r.p);
  EXPECT_EQ(r.view.cellsOf(MapCell::Verify),
            (std::vector<Cell>{{1, 1, MapCell::Verify}, {9, 1, MapCell::Verify}, {17, 1, MapCell::Verify}}));
  // The remaining count is written when a cell completes, at 30, 60 and 90 units, and not at every
  // step. The last 10 units therefore leave "10" showing until the finish writes "0".
  EXPECT_EQ(r.view.history[StatusLine::UnitsLeft], (std::vector<std::string>{"70", "40", "10"}));
  EXPECT_EQ(r.view.countsChanges, 3);  // the counts move on at every completed cell
  ops::FinishVerifyMap(r.p);
  EXPECT_EQ(r.view.cellsOf(MapCell::Verify).size(), 4u);
  EXPECT_EQ(r.view.cells.back(), (Cell{25, 1, MapCell::Verify}));
  EXPECT_EQ(r.view.status[StatusLine::UnitsLeft], "0");
  EXPECT_EQ(r.view.status[StatusLine::Percent], "100%");
  EXPECT_EQ(s.MapColumn, 3);  // the finish does not move the cell position
}

// 90 units in blocks of 30 complete the third cell on the last step, so the finish has no
// remainder to draw. A finish that always drew a cell would paint a fourth, past the block count.
TEST(FinishCopyMap, AWholeNumberOfBlocksLeavesNoPartialCell) {
  Recorded r;
  r.p.progress.UnitCount = 90;
  r.p.progress.BlockSize = 30;
  r.p.progress.BlockCount = 3;
  r.p.progress.BlockUnitsLeft = 30;
  ops::StartUnits(r.p);
  r.p.progress.StepUnits = 1;
  for (int i = 0; i < 90; ++i) ops::StepCopy(r.p, ops::CopyDirection::Backup);
  ASSERT_EQ(r.view.cells.size(), 3u);
  ops::FinishCopyMap(r.p, ops::CopyDirection::Backup);
  EXPECT_EQ(r.view.cells.size(), 3u);
  EXPECT_EQ(r.p.progress.StepCalls, 90);
}

// Three of the eight units end the current block and the other five go into the next block of 8,
// leaving 3 to go. Resetting the countdown to a full block instead would lose those five and make
// the map lag behind the units done.
TEST(StepCopy, AStepOfEightWithThreeLeftCompletesTheCellAndCarriesFive) {
  for (bool restoring : {false, true}) {
    Recorded r;
    ProgressState& s = r.p.progress;
    const auto direction = restoring ? ops::CopyDirection::Restore : ops::CopyDirection::Backup;
    s.UnitCount = 64;
    s.UnitsTotal = 64;
    s.BlockSize = 8;
    s.BlockUnitsLeft = 3;
    s.StepUnits = 8;
    ops::StepCopy(r.p, direction);
    EXPECT_EQ(s.BlockUnitsLeft, 3);
    EXPECT_EQ(s.UnitsDone, 8);
    ASSERT_EQ(r.view.cells.size(), 1u);
    EXPECT_EQ(r.view.cells[0].cell, restoring ? MapCell::Restore : MapCell::Backup);
    // A single unit now takes the countdown from 3 to 2 and draws nothing, which shows the carried
    // units really count towards the second cell.
    s.StepUnits = 1;
    ops::StepCopy(r.p, direction);
    EXPECT_EQ(s.BlockUnitsLeft, 2);
    EXPECT_EQ(r.view.cells.size(), 1u);
  }
}

// Many units at once do what as many single steps do: the same cells, counts and clock reads.
TEST(StepVerifyUnits, AsManySingleSteps) {
  struct Case {
    int32_t units, blockSize, first, second;  // two batches
  };
  // The batches split at the awkward places: one unit short of a block (29 of 30), precisely on
  // its end (30), after the first unit of a long run, and with blocks of one unit, where 2000
  // stops partway along a row. A second batch of 0 must change nothing, and a block size of 0
  // stands for a map without blocks.
  const Case cases[] = {{100, 30, 100, 0}, {100, 30, 29, 71}, {100, 30, 30, 70}, {65000, 28, 1, 64999},
                        {7, 0, 3, 4}, {2387, 1, 2000, 387}};
  for (const Case& c : cases) {
    Recorded one, many;
    for (Recorded* r : {&one, &many}) {
      // Both sides get identical clocks that move on as they are read, so a batch that read the
      // clock less often would end on a different tick count and could show other elapsed times.
      r->p.useClock(std::make_unique<test::TickingClock>(platform::DateSerial(2024, 1, 1), 0, 7));
      ProgressState& s = r->p.progress;
      s.UnitCount = c.units;
      s.BlockSize = c.blockSize;
      // Rounds up, so 100 units in blocks of 30 make 4 blocks; the condition avoids dividing by a
      // block size of 0.
      s.BlockCount = c.blockSize ? (c.units + c.blockSize - 1) / c.blockSize : 0;
      s.BlockUnitsLeft = c.blockSize;
      ops::StartOperationClock(r->p);
      ops::StartUnits(r->p);
    }
    for (int32_t i = 0; i < c.first + c.second; ++i) ops::StepVerify(one.p);
    ops::StepVerifyUnits(many.p, c.first);
    ops::StepVerifyUnits(many.p, c.second);
    EXPECT_EQ(many.view.cells, one.view.cells) << c.units << "/" << c.blockSize;
    EXPECT_EQ(many.view.history, one.view.history) << c.units << "/" << c.blockSize;
    EXPECT_EQ(many.view.barSlices, one.view.barSlices);
    EXPECT_EQ(many.p.progress.UnitsDone, one.p.progress.UnitsDone);
    EXPECT_EQ(many.p.progress.BlockUnitsLeft, one.p.progress.BlockUnitsLeft);
    EXPECT_EQ(many.p.GetTickCount(), one.p.GetTickCount());  // as many clock reads
  }
}

// The cell after column 76 is column 0 of the next row.
TEST(StepVerify, RowsWrapAfterColumn76) {
  Recorded r;
  r.p.progress.UnitCount = 80;
  ops::ComputeBlocks(r.p, kFsFat16);  // blocks of 1
  ops::StartUnits(r.p);
  for (int i = 0; i < 79; ++i) ops::StepVerify(r.p);
  ASSERT_EQ(r.view.cells.size(), 79u);
  EXPECT_EQ(r.view.cells[76], (Cell{76 * 8 + 1, 1, MapCell::Verify}));
  EXPECT_EQ(r.view.cells[77], (Cell{1, 9, MapCell::Verify}));
  EXPECT_EQ(r.view.cells[78], (Cell{9, 9, MapCell::Verify}));
}

// The bar is 304 pixels wide, and its position is 304 x done / total, rounded to the nearest pixel
// with halves going to the even one. The percent is cut off, not rounded, and is rewritten only
// when the pixel changes. That is why INT32_MAX of INT32_MAX still reads "99%": the bar had
// already reached 304 one unit earlier.
TEST(UpdateProgressBar, NearestPixelHalfToEvenAndThePercentOnlyWithTheBar) {
  struct Step {
    int32_t done;
    int bar;              // BarPosition after the call
    const char* percent;  // the percent line after the call ("" when never written)
    int slices;           // bar slices painted so far
  };
  struct Case {
    int32_t total;
    std::vector<Step> steps;
  };
  // The slice totals include the old position each time: 0 to 3 is 4 slices, and 3 to 152 adds
  // 150, giving 154.
  const Case cases[] = {
      // 1000 units: 9 is 2.74 pixels, 10 is 3.04: the pixel stays, and so does "0%", though
      // 1% is reached.
      {1000, {{1, 0, "", 0}, {9, 3, "0%", 4}, {10, 3, "0%", 4}, {500, 152, "50%", 154}}},
      // 608 units: 1 is half a pixel (to 0), 3 one and a half (to 2), 5 two and a half (to 2).
      {608, {{1, 0, "", 0}, {3, 2, "0%", 3}, {5, 2, "0%", 3}, {7, 4, "1%", 6}}},
      // The largest counts: 304 x 2^31 does not fit 32 bits.
      {INT32_MAX, {{INT32_MAX / 2, 152, "49%", 153}, {INT32_MAX - 1, 304, "99%", 306},
                   {INT32_MAX, 304, "99%", 306}}},
  };
  for (const Case& c : cases) {
    Recorded r;
    ProgressState& s = r.p.progress;
    s.UnitCount = c.total;
    ops::StartUnits(r.p);
    for (const Step& st : c.steps) {
      s.UnitsDone = st.done;
      ops::UpdateProgressBar(r.p);
      EXPECT_EQ(s.BarPosition, st.bar) << c.total << " " << st.done;
      EXPECT_EQ(r.view.status[StatusLine::Percent], st.percent) << c.total << " " << st.done;
      EXPECT_EQ(int(r.view.barSlices.size()), st.slices) << c.total << " " << st.done;
    }
  }
}

// With 304 units a unit is one pixel. The second paint begins at the old position, so slice 3 is
// painted twice.
TEST(UpdateProgressBar, TheSlicesRunFromTheLastPositionToTheNewOne) {
  Recorded r;
  r.p.progress.UnitCount = 304;
  ops::StartUnits(r.p);
  r.p.progress.UnitsDone = 3;
  ops::UpdateProgressBar(r.p);
  r.p.progress.UnitsDone = 5;
  ops::UpdateProgressBar(r.p);
  EXPECT_EQ(r.view.barSlices, (std::vector<int>{0, 1, 2, 3, 3, 4, 5}));
  EXPECT_EQ(r.view.barPaints, 2);
}

// The elapsed line follows each update, but the time box is written only when the minute changes
// and the date box only when the day does.
TEST(UpdateElapsedTime, HoursMinutesSecondsAndTheClockBoxes) {
  Recorded r(platform::DateSerial(1997, 7, 14) + platform::TimeSerial(23, 58, 30), 5000);
  ops::StartOperationClock(r.p);
  EXPECT_EQ(r.view.status[StatusLine::Elapsed], "00:00:00");
  r.clock->advance(20);  // 23:58:50: the same minute
  ops::UpdateElapsedTime(r.p);
  EXPECT_EQ(r.view.status[StatusLine::Elapsed], "00:00:20");
  EXPECT_TRUE(r.view.timeBox.empty());
  EXPECT_TRUE(r.view.dateBox.empty());
  r.clock->advance(20);  // 23:59:10
  ops::UpdateElapsedTime(r.p);
  EXPECT_EQ(r.view.timeBox, (std::vector<std::string>{" 11:59 pm"}));
  EXPECT_TRUE(r.view.dateBox.empty());
  // The 40 seconds already advanced are taken off, so the total is 3:02:05. From 23:58:30 that
  // ends at 3:00:35 on July 15.
  r.clock->advance(3 * 3600 + 2 * 60 + 5 - 40);  // 3:02:05 in all, the next day
  ops::UpdateElapsedTime(r.p);
  EXPECT_EQ(r.view.status[StatusLine::Elapsed], "03:02:05");
  EXPECT_EQ(r.p.progress.ElapsedHours, 3);
  EXPECT_EQ(r.p.progress.ElapsedMinutes, 2);
  EXPECT_EQ(r.p.progress.ElapsedRest, 5);
  EXPECT_EQ(r.view.dateBox, (std::vector<std::string>{" Tuesday, July 15, 1997"}));
  EXPECT_EQ(r.view.timeBox.back(), " 3:00 am");
}

TEST(UpdateElapsedTime, ATickCountThatWrapsAndAnOperationBeyondTheSixteenBitFields) {
  // The tick count starts 4096 ms before it wraps to 0, so the 10 seconds that follow cross the
  // wrap; the elapsed time must come from an unsigned difference.
  Recorded r(platform::DateSerial(2024, 1, 1), 0xFFFFF000u);
  ops::StartOperationClock(r.p);
  r.clock->advance(10);
  ops::UpdateElapsedTime(r.p);
  EXPECT_EQ(r.view.status[StatusLine::Elapsed], "00:00:10");
  r.clock->advance(40000);
  ops::UpdateElapsedTime(r.p);
  EXPECT_EQ(r.view.status[StatusLine::Elapsed], "11:06:50");
  // 40,010 seconds do not fit the field, which stops at 32,767, while the text still shows the
  // full 11:06:50. The text therefore cannot be derived from this field.
  EXPECT_EQ(r.p.progress.ElapsedSeconds, 32767);
}

TEST(Durations, RoundedSecondsAndTheirText) {
  // Halves go to the even second: 500 ms gives 0, 1500 and 2500 both give 2, and 3500 gives 4.
  const std::pair<uint32_t, int32_t> rounded[] = {
      {0, 0}, {499, 0}, {500, 0}, {501, 1}, {1500, 2}, {2500, 2}, {3500, 4}, {UINT32_MAX, 4294967}};
  for (auto [ms, s] : rounded) EXPECT_EQ(ops::RoundedSeconds(ms), s) << ms;
  EXPECT_EQ(ops::HoursMinutesSeconds(0), "00:00:00");
  EXPECT_EQ(ops::HoursMinutesSeconds(3 * 3600 + 2 * 60 + 5), "03:02:05");
  // Hours do not roll over into days and may take more than two digits.
  EXPECT_EQ(ops::HoursMinutesSeconds(100 * 3600 + 7), "100:00:07");
  EXPECT_EQ(ops::EstimateText(187), "Estimated time equals 00:03:07");
}

TEST(CountUsedClusters, BitsFromTheClusterCountOnAreNotCounted) {
  Recorded r;
  // All 24 bits are set but the volume has 19 clusters: two whole bytes and three bits of the
  // third count, and the last five are padding.
  r.p.disk.VolumeBitmap = {0xFF, 0xFF, 0xFF};
  Partition part;
  part.ClusterCount = 19;
  ops::CountUsedClusters(r.p, part);
  EXPECT_EQ(r.p.progress.UsedClusterCount, 19);
}

}  // namespace
}  // namespace vexa
