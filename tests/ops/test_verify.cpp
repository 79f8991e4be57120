// The verify: every cluster of a FAT16 partition, every track of an NTFS one, on the map in
// green, with its texts and its duration. It reads nothing, so a volume-list record is enough.
#include <gtest/gtest.h>

#include <algorithm>

#include "ops/recorders.h"
#include "ops/verify.h"

namespace vexa {
namespace {

using test::Recorded;
using Cell = test::RecordingProgressView::Cell;

void FirstPartition(Program& p, const Partition& part) {
  p.disk.VolumeList = {part, Partition{}};
  p.disk.PartitionCount = 1;
  p.Backups.assign(2, PartitionBackupState{});
}

Partition Fat(uint32_t clusters) {
  Partition part;
  part.FsType = kFsFat16;
  part.DriveNumber = 1;
  part.ClusterCount = clusters;
  return part;
}

Partition Ntfs(int32_t cylinders, uint16_t heads) {
  Partition part;
  part.FsType = kFsNtfs;
  part.DriveNumber = 1;
  part.Cylinders = cylinders;
  part.Heads = heads;
  return part;
}

TEST(VerifyPartition, AFatPartitionOf65000Clusters) {
  Recorded r;
  FirstPartition(r.p, Fat(65000));
  ops::VerifyPartition(r.p);
  auto& v = r.view;
  EXPECT_EQ(v.steps.front(), "caption Verify Status");
  EXPECT_EQ(v.caption, "Verify Status");
  EXPECT_EQ(v.status[StatusLine::Task], "Verifying Logical drive C: on a simulated backup disk");
  EXPECT_EQ(v.status[StatusLine::Block], "Each Block equals 28 clusters");
  EXPECT_EQ(v.status[StatusLine::UnitsCaption], "Clusters remaining on this partition equals");
  EXPECT_EQ(v.status[StatusLine::Estimate], "Estimated time equals 00:00:00");
  EXPECT_EQ(v.status[StatusLine::Phase], "Verifying a MSDOS partition");
  EXPECT_EQ(v.unitsLeftPlaces, std::vector<UnitsKind>{UnitsKind::Clusters});
  EXPECT_EQ(r.p.progress.BlockCount, 2322);
  EXPECT_EQ(v.cellsOf(MapCell::Blank).size(), 2322u);
  const auto green = v.cellsOf(MapCell::Verify);
  ASSERT_EQ(green.size(), 2322u);
  EXPECT_EQ(green.back(), (Cell{11 * 8 + 1, 30 * 8 + 1, MapCell::Verify}));
  // Down from 65000 in steps of 28 to 12, then 0.
  const auto& left = v.history[StatusLine::UnitsLeft];
  ASSERT_GE(left.size(), 4u);
  EXPECT_EQ(left[0], "65000");
  EXPECT_EQ(left[1], "64972");
  EXPECT_EQ(left[left.size() - 2], "12");
  EXPECT_EQ(left.back(), "0");
  EXPECT_EQ(v.status[StatusLine::Percent], "100%");
  EXPECT_EQ(v.steps.back(), "arrow");
  EXPECT_EQ(r.p.fs.dir.CurrentPartition, 0);
}

// Blocks are the ceiling of the tracks (cylinders x heads - 1) over the map's 2387 cells: a
// last block that holds the rest, or, when the tracks fill the cells exactly, a full one.
TEST(VerifyPartition, AnNtfsPartitionInBlocksOfTracks) {
  struct Case {
    int32_t cylinders;
    uint16_t heads;
    int32_t tracks, blockSize, cells;
    const char* lastBlockTracks;  // the last count of tracks left above 0
  };
  const Case cases[] = {
      {1000, 64, 63999, 27, 2371, "9"},    // 63,999 / 2387 = 26.8
      {1380, 64, 88319, 37, 2387, "37"},   // 88,319 = 2387 x 37
  };
  for (const Case& c : cases) {
    Recorded r;
    FirstPartition(r.p, Ntfs(c.cylinders, c.heads));
    ASSERT_EQ(r.p.view.MapCapacity, 2387);
    ops::VerifyPartition(r.p);
    auto& v = r.view;
    EXPECT_EQ(r.p.progress.UnitCount, c.tracks) << c.cylinders;
    EXPECT_EQ(r.p.progress.BlockSize, c.blockSize) << c.cylinders;
    EXPECT_EQ(v.status[StatusLine::Block],
              "Each Block equals " + std::to_string(c.blockSize) + " tracks")
        << c.cylinders;
    EXPECT_EQ(v.status[StatusLine::UnitsCaption], "Tracks remaining on this partition equals");
    EXPECT_EQ(v.status[StatusLine::Phase], "Verifying a NTFS partition");
    EXPECT_EQ(v.unitsLeftPlaces, std::vector<UnitsKind>{UnitsKind::Tracks});
    EXPECT_EQ(v.cellsOf(MapCell::Blank).size(), size_t(c.cells)) << c.cylinders;
    EXPECT_EQ(v.cellsOf(MapCell::Verify).size(), size_t(c.cells)) << c.cylinders;
    const auto& left = v.history[StatusLine::UnitsLeft];
    const auto lastAbove0 =
        std::find_if(left.rbegin(), left.rend(), [](const std::string& t) { return t != "0"; });
    ASSERT_NE(lastAbove0, left.rend());
    EXPECT_EQ(*lastAbove0, c.lastBlockTracks) << c.cylinders;
    EXPECT_EQ(left.back(), "0");
    EXPECT_EQ(v.status[StatusLine::Percent], "100%") << c.cylinders;
  }
}

// A partition of no units (a drive that could not be read counts none; an NTFS verify of no
// heads would count -1): an empty map, 0%, and the verify ends.
TEST(VerifyPartition, NoUnitsGiveAnEmptyMapAndZeroPercent) {
  for (const Partition& part : {Fat(0), Ntfs(0, 255), Ntfs(100, 0)}) {
    Recorded r;
    FirstPartition(r.p, part);
    ops::VerifyPartition(r.p);
    EXPECT_TRUE(r.view.cells.empty()) << part.FsType;
    EXPECT_EQ(r.view.status[StatusLine::Percent], "0%") << part.FsType;
    EXPECT_EQ(r.view.status[StatusLine::UnitsLeft], "0") << part.FsType;
    for (const std::string& s : r.view.history[StatusLine::UnitsLeft]) EXPECT_NE(s, "-1");
    EXPECT_TRUE(r.view.barSlices.empty());
  }
}

TEST(VerifyPartition, AFat12PartitionShowsTheInitialPanelAndAnEmptyMap) {
  Recorded r;
  Partition part = Fat(4000);
  part.FsType = kFsFat12;
  FirstPartition(r.p, part);
  ops::VerifyPartition(r.p);
  EXPECT_EQ(r.view.caption, "Verify Status");
  EXPECT_TRUE(r.view.cells.empty());
  EXPECT_EQ(r.view.status.count(StatusLine::Task), 0u);
  EXPECT_EQ(r.view.status[StatusLine::Elapsed], "00:00:00");
}

// The estimate is 00:00:00 on the first verify and the last verify's duration after it.
TEST(VerifyPartition, TheEstimateIsTheLastDuration) {
  Recorded r;
  // Every reading of the ticks takes a millisecond: the verify reads them at each of its
  // 2322 cells.
  r.p.useClock(std::make_unique<test::TickingClock>(platform::DateSerial(1997, 7, 14), 0, 1));
  FirstPartition(r.p, Fat(65000));
  ops::VerifyPartition(r.p);
  EXPECT_EQ(r.view.history[StatusLine::Estimate].front(), "Estimated time equals 00:00:00");
  const int32_t took = r.p.Backups[0].VerifySeconds;
  EXPECT_EQ(took, 2);
  ops::VerifyPartition(r.p);
  EXPECT_EQ(r.view.history[StatusLine::Estimate].back(), "Estimated time equals 00:00:02");
}

TEST(VerifyPartition, ReleasesTheFatCopiesAndTheBadClusterRuns) {
  Recorded r;
  FirstPartition(r.p, Fat(100));
  r.p.fs.fat.Fat[0].Entries = 300;
  r.p.fs.fat.Fat[0].Blocks.resize(2);
  r.p.fs.fat.FatPartition = {0, 0};
  r.p.ops.BadClusterRuns = {{5, 2}};
  r.p.ops.BadClusterRunCount = 1;
  ops::VerifyPartition(r.p);
  EXPECT_TRUE(r.p.fs.fat.Fat[0].Blocks.empty());
  EXPECT_EQ(r.p.fs.fat.Fat[0].Entries, 0u);
  EXPECT_EQ(r.p.fs.fat.FatPartition[0], -1);
  EXPECT_EQ(r.p.ops.BadClusterRunCount, 0);
}

}  // namespace
}  // namespace vexa
