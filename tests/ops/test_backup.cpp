// The partition backup and the restore: the copy bodies over FAT16 disks made by the tools and
// NTFS partitions built record by record, the warning after a failed check, and what the
// operations leave for the directory loads after them.
#include <gtest/gtest.h>

#include <algorithm>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/fat.h"
#include "ops/backup.h"
#include "ops/op_images.h"
#include "ops/progress.h"
#include "ops/recorders.h"

namespace vexa {
namespace {

using test::Recorded;
using namespace test::ops_img;
namespace ntfsb = test::ntfsb;

// Four cylinders of 512-byte clusters, one file of 40,000 clusters; then three free clusters are
// marked bad in both FATs.
class FatWithBadClusters : public ::testing::Test {
 protected:
  static constexpr uint32_t kSectors = 4 * 16065 - 63;
  static void SetUpTestSuite() {
    disk_ = new std::string(FatDisk("forty-thousand", kSectors, "-s 1 -r 512", test::FatRecipe("forty-thousand")));
    if (disk_->empty()) return;
    fsckUsed_ = FsckUsedClusters(*disk_, 63, kSectors);
    Program p;
    StartOn(p, *disk_);
    const Partition& part = p.partition(0);
    for (uint32_t fatCopy = 0; fatCopy < 2; ++fatCopy)
      for (uint32_t cluster : {50000u, 50001u, 50002u})
        Poke(*disk_, (uint64_t(part.Fat1Sector) + fatCopy * part.SectorsPerFat) * 512 + 2 * cluster,
             {0xF7, 0xFF});
  }
  static void TearDownTestSuite() { delete disk_; }
  void SetUp() override {
    ASSERT_FALSE(disk_->empty()) << "mkfs.fat, fdisk or mtools failed";
  }
  static std::string* disk_;
  static int64_t fsckUsed_;
};
std::string* FatWithBadClusters::disk_ = nullptr;
int64_t FatWithBadClusters::fsckUsed_ = -1;

TEST_F(FatWithBadClusters, TheBackupStepsOverTheUsedClustersAndNotTheBadOnes) {
  ASSERT_EQ(fsckUsed_, 40000);
  Recorded r;
  StartOn(r.p, *disk_);
  const double started = r.p.Now();
  test::BackupSteps(r.p);
  const Partition& part = r.p.partition(0);
  EXPECT_EQ(part.UsedClusters, uint32_t(fsckUsed_));
  EXPECT_EQ(r.p.progress.UnitCount, 40000);
  EXPECT_EQ(r.p.progress.BlockSize, 17);  // 40,000 / 2387 = 16.8
  EXPECT_EQ(r.p.progress.BlockCount, 2353);
  EXPECT_EQ(r.p.progress.StepCalls, 40000);
  EXPECT_EQ(r.view.cellsOf(MapCell::Backup).size(), 2353u);
  EXPECT_EQ(r.view.cellsOf(MapCell::Restore).size(), 0u);
  EXPECT_EQ(r.view.status[StatusLine::Task],
            "Backing up Logical drive C: on a simulated backup disk");
  EXPECT_EQ(r.view.status[StatusLine::Phase], "Backing up a MSDOS partition");
  EXPECT_EQ(r.view.status[StatusLine::Block], "Each Block equals 17 clusters");
  // The verify places the count, and the backup again after its own caption.
  EXPECT_EQ(r.view.unitsLeftPlaces, (std::vector<UnitsKind>{UnitsKind::Clusters, UnitsKind::Clusters}));
  EXPECT_EQ(r.view.caption, "Backup Status");
  EXPECT_EQ(r.p.Backups[0].LastBackup, started);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
  EXPECT_EQ(r.p.ops.IntegrityResult, " No Errors found");
  // The Close command is greyed while the copy's body runs, and given back before the check.
  const auto& s = r.view.steps;
  const auto at = [&](const char* step) { return std::find(s.begin(), s.end(), step) - s.begin(); };
  EXPECT_EQ(std::count(s.begin(), s.end(), "close off"), 1);
  EXPECT_EQ(std::count(s.begin(), s.end(), "close on"), 1);
  EXPECT_LT(at("caption Backup Status"), at("close off"));
  EXPECT_LT(at("close off"), at("close on"));
  // The check writes its result line and estimate, then puts the dialog in its check view.
  EXPECT_EQ(r.integrity.steps,
            (std::vector<std::string>{"result", "estimate", "check view", "progress line"}));
  // The root is loaded again on both sides; the work arrays are gone.
  EXPECT_GT(r.p.fs.dir.PairCount, 0);
  EXPECT_TRUE(r.p.fs.fat.Fat[0].Blocks.empty());
  EXPECT_EQ(r.p.io.openHandles(), 0u);
}

// A sector of BIG.BIN that cannot be read: the check fails, and the backup warns about drive C:.
TEST_F(FatWithBadClusters, AFailedCheckEndsTheBackupWithTheWarning) {
  Program probe;
  StartOn(probe, *disk_);
  const uint64_t badSector = probe.partition(0).DataSector + 1000;
  Recorded r;
  StartOn(r.p, *disk_);
  r.p.useOpener(FailingDrive(*disk_, std::set<uint64_t>{badSector}));
  test::BackupSteps(r.p);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 1);
  EXPECT_EQ(r.p.ops.IntegrityResult, " Bad clusters were detected on logical Backup drive C:");
  EXPECT_EQ(r.integrity.results.back(), r.p.ops.IntegrityResult);
  EXPECT_EQ(ops::IntegrityWarningText(r.p.ops.IntegrityResult),
            " Bad clusters were detected on logical Backup drive C:. Perform a Verify on the "
            "logical drives noted to check for futher drive degradation. Backup the logical "
            "drive(s) again to relocate around newly found bad clusters.");
  // The backup itself counts as done.
  EXPECT_NE(r.p.Backups[0].LastBackup, 0);
}

// FAT16 and FAT32 volumes whose every cluster is in use: the last one (ClusterCount + 1) is
// counted and stepped by the copy and read by the check, as fsck.fat counts it. The partitions
// fill their disks, and the last cluster ends on the device's last sector: that read is
// accepted.
TEST(FullFatVolume, TheLastClusterIsCopiedAndChecked) {
  struct Case {
    const char* name;
    uint32_t sectors;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"full-fat16", 2 * 16065 - 63, {"table=fdisk", "mkfs=-R 1 -a -f 2 -s 1"}},
      {"full-fat32", 5 * 16065 - 63, {"fat=32", "type=c", "table=fdisk", "mkfs=-s 1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("sectors=" + std::to_string(c.sectors));
    const std::string disk =
        test::FatDiskFromRecipe("ops-images", c.name, args, test::FatRecipe("full-volume"));
    ASSERT_FALSE(disk.empty()) << c.name;
    Program probe;
    StartOn(probe, disk);
    const Partition part = probe.partition(0);
    const int64_t used = FsckUsedClusters(disk, 63, c.sectors);
    ASSERT_EQ(used, int64_t(part.ClusterCount)) << c.name;

    Recorded r;
    StartOn(r.p, disk);
    auto opener = FailingDrive(disk, {});
    auto* seen = opener.get();
    r.p.useOpener(std::move(opener));
    test::BackupSteps(r.p);
    EXPECT_EQ(r.p.partition(0).UsedClusters, uint32_t(used)) << c.name;
    EXPECT_EQ(r.p.progress.StepCalls, used) << c.name;
    EXPECT_EQ(r.p.progress.UnitsDone, used) << c.name;
    EXPECT_EQ(r.p.ops.IntegrityFailures, 0) << c.name;
    // The last cluster's last sector is read.
    const uint64_t lastSector = part.DataSector +
                                uint64_t(part.ClusterCount) * part.ClusterSectors - 1;
    const std::string deviceBytes = test::run("stat -c %s " + test::ShellQuote(disk));
    EXPECT_EQ((lastSector + 1) * 512, uint64_t(std::stoull(deviceBytes))) << c.name;
    EXPECT_TRUE(std::any_of(seen->log.places.begin(), seen->log.places.end(), [&](const auto& rd) {
      return rd.first <= lastSector * 512 && rd.first + rd.second >= (lastSector + 1) * 512;
    })) << c.name;
    const uint64_t fats = 2 * uint64_t(part.SectorsPerFat) * 512;
    EXPECT_EQ(r.p.ops.CheckBytes, 1024 + 512 + fats + uint64_t(part.RootDirSectors) * 512 +
                                      uint64_t(used) * part.ClusterSectors * 512)
        << c.name;
  }
}

class SmallFat : public ::testing::Test {
 protected:
  void SetUp() override {
    disk = test::MakeFatDisk("ops-small", test::FatRecipe("ops-small"));
    ASSERT_FALSE(disk.empty()) << "mkfs.fat or mtools failed";
  }
  std::string disk;
};

TEST_F(SmallFat, TheRestoreCopiesInYellowAndStoresNoTimes) {
  Recorded r;
  StartOn(r.p, disk);
  r.p.Backups[0].BackupSeconds = 65;
  r.p.Backups[0].LastBackup = 1234.5;
  test::RestoreSteps(r.p);
  EXPECT_EQ(r.view.caption, "Restore Status");
  EXPECT_EQ(r.view.history[StatusLine::Estimate].front(), "Estimated time equals 00:01:05");
  EXPECT_EQ(r.view.status[StatusLine::Task],
            "Restoring Logical drive C: from  a simulated backup disk");
  EXPECT_EQ(r.view.status[StatusLine::Phase], "Restoring a MSDOS partition");
  EXPECT_FALSE(r.view.cellsOf(MapCell::Restore).empty());
  EXPECT_TRUE(r.view.cellsOf(MapCell::Backup).empty());
  // The restore stores no duration and no date, and checks nothing.
  EXPECT_EQ(r.p.Backups[0].BackupSeconds, 65);
  EXPECT_EQ(r.p.Backups[0].LastBackup, 1234.5);
  EXPECT_EQ(r.p.Backups[0].VerifySeconds, 0);
  EXPECT_TRUE(r.integrity.steps.empty());
  // The Close command is greyed while the body runs: from the progress view's set-up to the end.
  EXPECT_EQ(r.view.steps, (std::vector<std::string>{"hourglass", "caption Restore Status",
                                                    "show labels", "close off", "clear bar",
                                                    "refresh main", "clear map", "arrow",
                                                    "close on"}));
  EXPECT_GT(r.p.fs.dir.PairCount, 40);
}

// The backup's estimate is 00:00:00 before the first backup and the last backup's duration
// after it (each the verify's before it likewise).
TEST_F(SmallFat, TheBackupsEstimateIsTheLastBackupsDuration) {
  Recorded r;
  StartOn(r.p, disk);
  // Every reading of the ticks takes 100 ms: the copy reads them at each of its cells.
  r.p.useClock(std::make_unique<test::TickingClock>(platform::DateSerial(1997, 7, 14), 0, 100));
  test::BackupSteps(r.p);
  const int32_t verifyTook = r.p.Backups[0].VerifySeconds, backupTook = r.p.Backups[0].BackupSeconds;
  ASSERT_GT(backupTook, 0);
  test::BackupSteps(r.p);
  EXPECT_EQ(r.view.history[StatusLine::Estimate],
            (std::vector<std::string>{"Estimated time equals 00:00:00", "Estimated time equals 00:00:00",
                                      ops::EstimateText(verifyTook), ops::EstimateText(backupTook)}));
}

// After an operation let the FAT copies go, a folder spread over several clusters still loads
// whole: the folder load reads the copies it needs.
TEST_F(SmallFat, AFolderOpenedAfterABackupReadsItsFatAgain) {
  Program fresh;
  StartOn(fresh, disk);
  fs::LoadSelectedPartition(fresh);
  test::OpenSystemFolder(fresh, test::FindPair(fresh, "SUB"));
  ASSERT_GE(fresh.fs.dir.PairCount, 60);

  Recorded r;
  StartOn(r.p, disk);
  test::BackupSteps(r.p);
  ASSERT_TRUE(r.p.fs.fat.Fat[0].Blocks.empty());
  test::OpenSystemFolder(r.p, test::FindPair(r.p, "SUB"));
  ASSERT_EQ(r.p.fs.dir.PairCount, fresh.fs.dir.PairCount);
  for (int32_t i = 0; i < fresh.fs.dir.PairCount; ++i) {
    EXPECT_EQ(r.p.fs.dir.Pairs[size_t(i)].Name, fresh.fs.dir.Pairs[size_t(i)].Name);
    EXPECT_EQ(r.p.fs.dir.Pairs[size_t(i)].PairFlags, fresh.fs.dir.Pairs[size_t(i)].PairFlags);
  }

  // Copies another step read over the root load's (as the capacity summary does, or a
  // restore's copy) are not taken for the folder's either.
  Program q;
  StartOn(q, disk);
  fs::LoadSelectedPartition(q);
  ASSERT_NE(disk::OpenPhysicalDrive(q, 0), -1);
  Partition other = q.partition(0);
  other.Fat1Sector = other.RootDirSector;  // a FAT of other clusters
  fs::ReadFatCopy(q, Side::System, other, q.fs.fat.Fat[0].Entries);
  disk::CloseDrive(q);
  test::OpenSystemFolder(q, test::FindPair(q, "SUB"));
  EXPECT_EQ(q.fs.dir.PairCount, fresh.fs.dir.PairCount);
}

// A drive that cannot be opened: every count is 0, the map stays empty at 0%, and the check
// reports bad clusters.
TEST(Backup, AnUnreadableDriveEndsWithAnEmptyMapAndAFailedCheck) {
  Recorded r;
  Partition part;
  part.FsType = kFsFat16;
  part.DriveNumber = 1;
  part.PartitionFlags = kPartitionHasBackup;
  part.ClusterCount = 0;
  part.SectorsPerFat = 8;
  r.p.disk.VolumeList = {part, Partition{}};
  r.p.disk.PartitionCount = 1;
  r.p.Backups.assign(2, PartitionBackupState{});
  r.p.useOpener(std::make_unique<test::FactoryOpener>());
  test::BackupSteps(r.p);
  EXPECT_TRUE(r.view.cellsOf(MapCell::Backup).empty());
  EXPECT_EQ(r.view.status[StatusLine::Percent], "0%");
  EXPECT_EQ(r.p.partition(0).UsedClusters, 0u);
  EXPECT_EQ(r.p.ops.IntegrityFailures, 1);
}

// The NTFS body over a bitmap of 10,000 used clusters with a bad-cluster file of one gap of
// 5,000, a bad run of 2 and a final gap.
TEST(CopyNtfsPartition, BadClustersAreNeitherCountedNorStepped) {
  NtfsParts n(10000, 8192);
  n.putBitmap(std::vector<uint8_t>(1250, 0xFF));
  n.putBadClusters(RunList({GapRun(5000), BadRun(2, 5000), GapRun(4998)}));
  Recorded r;
  n.use(r.p);
  r.p.fs.OperationModeFlag = false;
  ops::CopyNtfsPartition(r.p, ops::CopyDirection::Backup);
  ASSERT_EQ(r.p.ops.BadClusterRunCount, 1);
  EXPECT_EQ(r.p.ops.BadClusterRuns[0].FirstCluster, 5000);
  EXPECT_EQ(r.p.ops.BadClusterRuns[0].Clusters, 2);
  EXPECT_EQ(r.p.progress.UsedClusterCount, 9998);
  EXPECT_EQ(r.p.progress.UnitsDone, 9998);
  // 1249 whole bytes in one step each; the byte of clusters 5000 to 5007 bit by bit, 5002 on.
  EXPECT_EQ(r.p.progress.StepCalls, 1249 + 6);
  EXPECT_EQ(r.p.progress.BlockSize, 8);
  EXPECT_EQ(r.p.progress.BlockCount, 1250);
  EXPECT_EQ(r.view.status[StatusLine::Task],
            "Backing up Logical drive C: on a simiulated backup disk");
  EXPECT_EQ(r.view.status[StatusLine::Phase], "Backing up a NTFS partition");
  EXPECT_EQ(r.p.io.openHandles(), 0u);

  // A file with no bad cluster (a single gap) gives no run, and every cluster is stepped.
  NtfsParts clean(10000, 8192);
  clean.putBitmap(std::vector<uint8_t>(1250, 0xFF));
  clean.putBadClusters(RunList({GapRun(10000)}));
  Recorded c;
  clean.use(c.p);
  ops::CopyNtfsPartition(c.p, ops::CopyDirection::Backup);
  EXPECT_EQ(c.p.ops.BadClusterRunCount, 0);
  EXPECT_EQ(c.p.progress.UnitsDone, 10000);
  EXPECT_EQ(c.p.progress.StepCalls, 1250);
}

// Clusters that end 1 bit or 7 bits into the bitmap's last byte, which is full: of that byte
// only the bits below the count stand for clusters, stepped one by one.
TEST(CopyNtfsPartition, OnlyClustersBelowTheCountAreStepped) {
  for (uint32_t lastBits : {1u, 7u}) {
    const uint32_t clusters = 1000000 + lastBits;
    std::vector<uint8_t> bits(125001, 0);
    bits[0] = 0xFF;
    bits[125000] = 0xFF;
    NtfsParts n(clusters, 4096 + 400);
    n.putBitmap(bits);
    n.putBadClusters(RunList({GapRun(clusters)}));
    Recorded r;
    n.use(r.p);
    r.p.fs.OperationModeFlag = true;
    ops::CopyNtfsPartition(r.p, ops::CopyDirection::Restore);
    EXPECT_EQ(r.p.progress.UsedClusterCount, int32_t(8 + lastBits)) << lastBits;
    EXPECT_EQ(r.p.progress.StepCalls, int64_t(1 + lastBits)) << lastBits;
    EXPECT_EQ(r.p.progress.UnitsDone, int32_t(8 + lastBits)) << lastBits;
    EXPECT_EQ(r.view.status[StatusLine::Task],
              "Restoring Logical drive C: from a simiulated backup disk");
    // In blocks of 8: one cell from the step of eight, the second from the steps of one and
    // the finish.
    EXPECT_EQ(r.view.cellsOf(MapCell::Restore).size(), 2u) << lastBits;
    // A restore stores no duration and no date.
    EXPECT_EQ(r.p.Backups[0].LastBackup, 0);
  }
}

// The bitmap's and the bad-cluster file's extension records are found through the maps of the
// partition being backed up, even when another partition was shown last.
TEST(CopyNtfsPartition, ExtensionRecordsThroughThePartitionsOwnMap) {
  NtfsParts n(4096, 40000);
  // C:'s MFT in two pieces: records 0 to 15 at sector 64, records 16 on at sector 1000.
  ntfsb::Record r0;
  r0.add(ntfsb::nonResident(0x80, ntfsb::encodeRuns({{32, 64}, {32, 1000}})));
  n.putRecord(0, r0.finish());
  ntfsb::Record r6;
  r6.add(ntfsb::attributeList({{0x10, 6}, {0x80, 20}}));
  n.putRecord(6, r6.finish());
  ntfsb::Record r20;
  r20.add(ntfsb::nonResident(0x80, ntfsb::encodeRuns({{1, NtfsParts::kBitmapAt}})));
  n.disk.put(NtfsParts::kStart + 1000 + (20 - 16) * 2, r20.finish());
  std::vector<uint8_t> bits(512, 0);
  std::fill(bits.begin(), bits.begin() + 64, 0xFF);
  n.disk.put(NtfsParts::kStart + NtfsParts::kBitmapAt, bits);
  ntfsb::Record r8;
  r8.add(ntfsb::attributeList({{0x80, 21}}));
  n.putRecord(8, r8.finish());
  ntfsb::Record r21;
  r21.add(ntfsb::nonResident(0x80, RunList({GapRun(100), BadRun(4, 100), GapRun(3992)}),
                             ntfsb::u16("$Bad")));
  n.disk.put(NtfsParts::kStart + 1000 + (21 - 16) * 2, r21.finish());
  // D: on the same drive, with an MFT of one piece elsewhere.
  Partition d = n.part;
  d.StartSector = NtfsParts::kStart + 20000;
  d.MftSector = 200;
  ntfsb::Record d0;
  d0.add(ntfsb::nonResident(0x80, ntfsb::encodeRuns({{128, 200}})));
  n.disk.put(d.StartSector + 200, d0.finish());

  for (bool dShownFirst : {false, true}) {
    Recorded r;
    n.use(r.p);
    r.p.disk.VolumeList = {n.part, d, Partition{}};
    r.p.disk.PartitionCount = 2;
    r.p.Backups.assign(3, PartitionBackupState{});
    if (dShownFirst) {
      r.p.State.SelectedPartition = 1;
      fs::LoadSelectedPartition(r.p);
    }
    r.p.fs.dir.CurrentPartition = 0;
    ops::CopyNtfsPartition(r.p, ops::CopyDirection::Backup);
    EXPECT_EQ(r.p.ops.BadClusterRunCount, 1) << dShownFirst;
    EXPECT_EQ(r.p.progress.UsedClusterCount, 512 - 4) << dShownFirst;
  }
}

// A volume whose file system the program does not read, behind a type-7 entry (exFAT, an
// encrypted volume: make-system-disks.sh): the backup steps over nothing and its integrity
// check says in the dialog's result line that the volume cannot be read; it counts no bad
// clusters. (The demonstration shows that line as its message: the tour's tests.)
TEST(BackupPartition, AVolumeItDoesNotReadIsSaidSoNotDamaged) {
  if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
  const struct {
    int index;
    const char* said;
  } cases[] = {{1, " Logical Backup drive D: cannot be read: exFAT format not supported"},
               {2, " Logical Backup drive E: cannot be read: Encrypted format not supported"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.said);
    Recorded r;
    StartOn(r.p, test::fixture("type7.img"));
    ASSERT_EQ(r.p.disk.PartitionCount, 3);
    test::BackupSteps(r.p, k.index);
    EXPECT_EQ(r.p.ops.IntegrityFailures, 0);
    EXPECT_EQ(r.p.ops.IntegrityResult, k.said);
    ASSERT_FALSE(r.integrity.results.empty());
    EXPECT_EQ(r.integrity.results.back(), k.said);
    EXPECT_EQ(r.p.progress.UnitCount, 0);
    EXPECT_EQ(r.view.cellsOf(MapCell::Backup).size(), 0u);
  }
}

// The inspector's counts: the verify's units and blocks, and the copy's steps over the used
// clusters.
TEST(CountBackup, TheVerifysAndTheCopysCounts) {
  NtfsParts n(10000, 8192);
  n.putBitmap(std::vector<uint8_t>(1250, 0xFF));
  n.putBadClusters(RunList({GapRun(5000), BadRun(2, 5000), GapRun(4998)}));
  n.part.Cylinders = 1000;
  n.part.Heads = 64;
  Program p;
  n.use(p);
  const ops::BackupCounts c = ops::CountBackup(p, 0);
  EXPECT_EQ(c.FsType, kFsNtfs);
  EXPECT_EQ(c.UnitCount, 9998);
  EXPECT_EQ(c.BlockSize, 8);
  EXPECT_EQ(c.BlockCount, 1250);
  EXPECT_EQ(c.Steps, 1255);
  EXPECT_EQ(c.UsedClusters, 9998);
  EXPECT_EQ(c.BadClusterRuns, 1);
  EXPECT_EQ(c.VerifyUnits, 63999);
  EXPECT_EQ(c.VerifyBlockSize, 27);
  EXPECT_EQ(c.VerifyBlockCount, 2371);
}

}  // namespace
}  // namespace vexa
